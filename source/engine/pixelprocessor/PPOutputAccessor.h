#pragma once

#include "engine/pixelprocessor/PPVectorWriteAccessor.h"

namespace ProcessingEngine
{
class PPDataTypeDescriptor;

/// Write accessor of an output socket: the target of the assignments that
/// set the output pixel. Never indexed.
class PPOutputAccessor : public PPVectorWriteAccessor
{
public:
    PPOutputAccessor(PixelProcessor* owner, const std::shared_ptr<PPDataTypeDescriptor>& descriptor);
    PPOutputAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                     const std::shared_ptr<PPDataTypeDescriptor>& descriptor);
    ~PPOutputAccessor() override = default;

    /// `PixelProcessorImpl::generateOutputWrite`, or
    /// `generateSwizzledOutputWrite` with a swizzle.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    std::shared_ptr<PPVectorWriteAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    const std::shared_ptr<PPDataTypeDescriptor>& getDescriptor() const { return descriptor; }

    const char* getClassName() const override { return "ProcessingEngine::PPOutputAccessor"; }

private:
    std::shared_ptr<PPDataTypeDescriptor> descriptor;
};
} // namespace ProcessingEngine
