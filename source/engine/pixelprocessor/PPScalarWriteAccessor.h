#pragma once

#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PPScalar.h"

namespace ProcessingEngine
{
class PPScalarVariable;

/// Write accessor of a scalar variable, with an optional array index. Only a
/// source that reports `PPDT_SCALAR` may be assigned (a one-element swizzle of
/// a vector does).
class PPScalarWriteAccessor : public PPDataWriteAccessor, public PPScalar
{
public:
    PPScalarWriteAccessor(PixelProcessor* owner, const std::shared_ptr<PPScalarVariable>& variable,
                          const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPScalarWriteAccessor() override = default;

    /// `PixelProcessorImpl::generateVariableWrite`.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;

    int getDataType() const override;
    int getNumElements() const override { return 1; }
    int getElementType() const override;
    std::shared_ptr<PPDataObject> getDataObject() const override;
    void replaceVariable(const std::shared_ptr<PPVariable>& variable) override;

    bool canAssignFrom(const PPDataReadAccessor& source) const override;

    const std::shared_ptr<PPScalarVariable>& getVariable() const { return variable; }

    const char* getClassName() const override { return "ProcessingEngine::PPScalarWriteAccessor"; }

private:
    std::shared_ptr<PPScalarVariable> variable;
};
} // namespace ProcessingEngine
