#pragma once

#include "engine/pixelprocessor/PPVectorReadAccessor.h"

namespace ProcessingEngine
{
class PPDataTypeDescriptor;

/// Read accessor of an input socket: the 4-element float sample of the
/// input image at the current pixel, at a constant pixel offset from it, at an
/// absolute position, or at a coordinate computed by another accessor (held as
/// operand 0; the offsets then play no part). Never indexed.
class PPInputAccessor : public PPVectorReadAccessor
{
public:
    PPInputAccessor(PixelProcessor* owner, const std::shared_ptr<PPDataTypeDescriptor>& descriptor);
    PPInputAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                    const std::shared_ptr<PPDataTypeDescriptor>& descriptor);
    /// A read at a constant offset (relative) or position (absolute).
    PPInputAccessor(const PPSwizzle& swizzle, PixelProcessor* owner, int horizontalOffset, int verticalOffset,
                    bool absolute, const std::shared_ptr<PPDataTypeDescriptor>& descriptor);
    /// A read at a computed coordinate.
    PPInputAccessor(const PPSwizzle& swizzle, PixelProcessor* owner, bool absolute,
                    const std::shared_ptr<PPDataTypeDescriptor>& descriptor,
                    const std::shared_ptr<PPDataReadAccessor>& coordinate);
    ~PPInputAccessor() override = default;

    /// One of `PixelProcessorImpl::generateInputRead`,
    /// `generateSwizzledInputRead` (with a coordinate) or
    /// `generateInputReadAtOffset`, `generateSwizzledInputReadAtOffset`
    /// (without one, also at offset 0, 0), by the swizzle.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    /// Same descriptor, absolute flag and coordinate node (or offsets), with
    /// the new swizzle over the four sample elements.
    std::shared_ptr<PPVectorReadAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    const std::shared_ptr<PPDataTypeDescriptor>& getDescriptor() const { return descriptor; }
    int getHorizontalOffset() const { return horizontalOffset; }
    int getVerticalOffset() const { return verticalOffset; }
    bool isAbsolute() const { return absolute; }
    /// The coordinate operand, or empty.
    std::shared_ptr<PPDataReadAccessor> getCoordinate() const;

    const char* getClassName() const override { return "ProcessingEngine::PPInputAccessor"; }

private:
    std::shared_ptr<PPDataTypeDescriptor> descriptor;
    int horizontalOffset = 0;
    int verticalOffset = 0;
    bool absolute = false;
};
} // namespace ProcessingEngine
