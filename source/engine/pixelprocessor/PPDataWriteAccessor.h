#pragma once

#include "engine/pixelprocessor/PPData.h"
#include "engine/pixelprocessor/PPDataAccessor.h"

namespace ProcessingEngine
{
/// An assignable target node.
class PPDataWriteAccessor : public PPDataAccessor, public virtual PPData
{
public:
    PPDataWriteAccessor(PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPDataWriteAccessor() override = default;

    /// True when `source` may be assigned to this target. Element types are
    /// never compared.
    virtual bool canAssignFrom(const PPDataReadAccessor& source) const = 0;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override { return PPObject::getPixelProcessor(); }

    const char* getClassName() const override { return "ProcessingEngine::PPDataWriteAccessor"; }
};
} // namespace ProcessingEngine
