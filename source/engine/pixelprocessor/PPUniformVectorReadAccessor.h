#pragma once

#include "engine/pixelprocessor/PPUniformAccessor.h"
#include "engine/pixelprocessor/PPVectorReadAccessor.h"

namespace ProcessingEngine
{
/// Read accessor of a vector uniform parameter, optionally swizzled (checked
/// against the component count) and indexed. A parameter of another data type
/// is refused with `PPE_UNKNOWN_ERROR` "Attempted to treat a non-vector
/// uniform parameter as a vector".
class PPUniformVectorReadAccessor : public PPVectorReadAccessor, public PPUniformAccessor
{
public:
    PPUniformVectorReadAccessor(const std::shared_ptr<PPUniformParameter>& parameter, PixelProcessor* owner,
                                const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    /// One element `elementIndex`.
    PPUniformVectorReadAccessor(int elementIndex, PixelProcessor* owner,
                                const std::shared_ptr<PPUniformParameter>& parameter,
                                const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    PPUniformVectorReadAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                const std::shared_ptr<PPUniformParameter>& parameter,
                                const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPUniformVectorReadAccessor() override = default;

    /// `PixelProcessorImpl::generateUniformRead`, or
    /// `generateSwizzledUniformRead` with a swizzle.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    std::shared_ptr<PPUniformParameter> getUniformParameter() const override { return parameter; }

    /// Same parameter and array index, the new swizzle over the parameter's
    /// components (no run-time class test).
    std::shared_ptr<PPVectorReadAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    const char* getClassName() const override { return "ProcessingEngine::PPUniformVectorReadAccessor"; }
};
} // namespace ProcessingEngine
