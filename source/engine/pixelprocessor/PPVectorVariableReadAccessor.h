#pragma once

#include "engine/pixelprocessor/PPVectorReadAccessor.h"

namespace ProcessingEngine
{
class PPVectorVariable;

/// Read accessor of a vector variable, optionally swizzled and indexed. The
/// swizzle is checked against the variable's length.
class PPVectorVariableReadAccessor : public PPVectorReadAccessor
{
public:
    PPVectorVariableReadAccessor(PixelProcessor* owner, const std::shared_ptr<PPVectorVariable>& variable,
                                 const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    PPVectorVariableReadAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                 const std::shared_ptr<PPVectorVariable>& variable,
                                 const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPVectorVariableReadAccessor() override = default;

    /// `PixelProcessorImpl::generateVariableRead`, or
    /// `PixelProcessorImpl::generateSwizzledVariableRead` with a swizzle.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    std::shared_ptr<PPDataObject> getDataObject() const override;
    /// Accepts a `PPVectorVariable` of the same element type, length and
    /// array length, else `PPE_UNKNOWN_ERROR` "Attempted to replace a variable
    /// with one of a different type".
    void replaceVariable(const std::shared_ptr<PPVariable>& variable) override;

    /// Same variable and array index (shared), the new swizzle over the
    /// variable's elements.
    std::shared_ptr<PPVectorReadAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    /// A new write accessor of the same variable, swizzle and array index.
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;

    const std::shared_ptr<PPVectorVariable>& getVariable() const { return variable; }

    const char* getClassName() const override { return "ProcessingEngine::PPVectorVariableReadAccessor"; }

private:
    std::shared_ptr<PPVectorVariable> variable;
};
} // namespace ProcessingEngine
