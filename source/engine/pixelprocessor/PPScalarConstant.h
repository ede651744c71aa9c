#pragma once

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPScalar.h"

namespace ProcessingEngine
{
/// A scalar constant of any element type; the data size is 1, 4, 4 or 8
/// bytes by element type.
class PPScalarConstant : public PPConstant, public PPScalar
{
public:
    PPScalarConstant(bool value, PixelProcessor* owner);
    PPScalarConstant(int value, PixelProcessor* owner);
    PPScalarConstant(float value, PixelProcessor* owner);
    PPScalarConstant(double value, PixelProcessor* owner);
    /// The value at `value` read in the constant representation of
    /// `elementType`; an element type outside 1 to 4 throws
    /// `PPE_UNKNOWN_ERROR`.
    PPScalarConstant(int elementType, const void* value, PixelProcessor* owner);
    /// Copy form: same element type and value, owned by `owner`.
    PPScalarConstant(PixelProcessor* owner, const PPScalarConstant& source);
    ~PPScalarConstant() override = default;

    /// `PixelProcessorImpl::generateConstantRead`.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;

    int getDataType() const override;
    int getNumElements() const override { return 1; }
    int getElementType() const override { return elementType; }

    /// Refused with `PPE_COMPILATION_FAILED` "Cannot write to a constant".
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;

    const char* getClassName() const override { return "ProcessingEngine::PPScalarConstant"; }
};
} // namespace ProcessingEngine
