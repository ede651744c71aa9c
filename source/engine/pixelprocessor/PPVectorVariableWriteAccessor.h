/*
 * Declares the write side of access to a vector variable: an accessor that holds the variable and,
 * through its base, an optional swizzle and array index. Code generation, cloning and swizzling
 * start from this state, and replaceVariable can exchange the variable between such steps.
 */
#pragma once

#include "engine/pixelprocessor/PPVectorWriteAccessor.h"

namespace ProcessingEngine
{
class PPVectorVariable;

/// Write accessor of a vector variable, optionally swizzled and indexed.
class PPVectorVariableWriteAccessor : public PPVectorWriteAccessor
{
public:
    PPVectorVariableWriteAccessor(PixelProcessor* owner, const std::shared_ptr<PPVectorVariable>& variable,
                                  const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    PPVectorVariableWriteAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                  const std::shared_ptr<PPVectorVariable>& variable,
                                  const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPVectorVariableWriteAccessor() override = default;

    /// `PixelProcessorImpl::generateVariableWrite`, or
    /// `PixelProcessorImpl::generateSwizzledVariableWrite` with a swizzle.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;

    std::shared_ptr<PPDataObject> getDataObject() const override;
    void replaceVariable(const std::shared_ptr<PPVariable>& variable) override;

    // The swizzle counts over the variable's elements, not over those this accessor currently
    // shows.
    std::shared_ptr<PPVectorWriteAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    // The reference is to the member itself, so it shows the new variable after replaceVariable.
    const std::shared_ptr<PPVectorVariable>& getVariable() const { return variable; }

    const char* getClassName() const override { return "ProcessingEngine::PPVectorVariableWriteAccessor"; }

private:
    std::shared_ptr<PPVectorVariable> variable;
};
} // namespace ProcessingEngine
