#pragma once

#include "engine/pixelprocessor/PPData.h"
#include "engine/pixelprocessor/PPDataAccessor.h"

namespace ProcessingEngine
{
/// A value-producing node: every expression of the language. Inherited
/// virtually where a class is both a constant and a vector or matrix read
/// accessor, so that such a node has one operation part (one name, one
/// operand list); every concrete read accessor therefore constructs this base
/// itself.
class PPDataReadAccessor : public PPDataAccessor, public virtual PPData
{
public:
    PPDataReadAccessor(PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPDataReadAccessor() override = default;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override { return PPObject::getPixelProcessor(); }

    const char* getClassName() const override { return "ProcessingEngine::PPDataReadAccessor"; }
};
} // namespace ProcessingEngine
