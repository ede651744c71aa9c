#pragma once

#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPScalar.h"

namespace ProcessingEngine
{
class PPScalarVariable;

/// Read accessor of a scalar variable, with an optional array index.
class PPScalarReadAccessor : public PPDataReadAccessor, public PPScalar
{
public:
    /// The element type is the variable's.
    PPScalarReadAccessor(PixelProcessor* owner, const std::shared_ptr<PPScalarVariable>& variable,
                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPScalarReadAccessor() override = default;

    /// `PixelProcessorImpl::generateVariableRead`.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    int getDataType() const override;
    int getNumElements() const override { return 1; }
    /// Asked of the variable.
    int getElementType() const override;
    std::shared_ptr<PPDataObject> getDataObject() const override;
    /// Accepts a `PPScalarVariable` of the same element type and array length,
    /// else `PPE_UNKNOWN_ERROR` "Attempted to replace a variable with one of a
    /// different type".
    void replaceVariable(const std::shared_ptr<PPVariable>& variable) override;

    /// A new write accessor of the same variable and array index.
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;

    const std::shared_ptr<PPScalarVariable>& getVariable() const { return variable; }

    const char* getClassName() const override { return "ProcessingEngine::PPScalarReadAccessor"; }

private:
    std::shared_ptr<PPScalarVariable> variable;
};
} // namespace ProcessingEngine
