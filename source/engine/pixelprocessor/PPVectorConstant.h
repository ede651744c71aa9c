#pragma once

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPVectorReadAccessor.h"

namespace ProcessingEngine
{
/// A vector constant of 1 to 4 stored elements, optionally seen through a
/// swizzle (the visible length is then the swizzle's). The generator prints
/// the whole stored vector and then the swizzle. One visible element makes it
/// report itself as a scalar.
class PPVectorConstant : public PPConstant, public PPVectorReadAccessor
{
public:
    /// `length` elements of `elementType` in the constant representation.
    /// A length above 4 throws `PPE_UNKNOWN_ERROR` "Cannot create a vector
    /// constant of length greater than 4", below 1 "Cannot create a vector
    /// constant of length less than 1"; an element type outside 1 to 4
    /// "Invalid variable sub-element type passed to
    /// ProcessingEngine::PPVectorConstant::PPVectorConstant".
    PPVectorConstant(int elementType, const void* values, int length, PixelProcessor* owner);
    /// As above, visible through `swizzle`, which is checked first against
    /// `length` ("Swizzle indices exceed the vector length").
    PPVectorConstant(int elementType, const void* values, int length, const PPSwizzle& swizzle, PixelProcessor* owner);
    PPVectorConstant(const bool* values, int length, PixelProcessor* owner);
    PPVectorConstant(const int* values, int length, PixelProcessor* owner);
    PPVectorConstant(const float* values, int length, PixelProcessor* owner);
    PPVectorConstant(const double* values, int length, PixelProcessor* owner);
    /// Copy form: same element type, visible length, swizzle, stored length
    /// and bytes, owned by `owner`.
    PPVectorConstant(PixelProcessor* owner, const PPVectorConstant& source);
    ~PPVectorConstant() override = default;

    /// A vector of `length` zeros (false, 0, 0.0f or 0.0).
    static std::shared_ptr<PPVectorConstant> createZero(int elementType, int length, PixelProcessor* owner);

    /// `PixelProcessorImpl::generateConstantRead`, or
    /// `PixelProcessorImpl::generateSwizzledConstantRead` with a swizzle.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;

    /// A new constant over this one's stored elements seen through `swizzle`,
    /// which is checked against this constant's visible length. A constant
    /// that is itself a selection of a longer vector is refused with
    /// `PPE_UNKNOWN_ERROR` "Corrupt vector constant data"; a derived class
    /// without its own swizzle maker gets the "not overridden" `Exception`.
    std::shared_ptr<PPVectorReadAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    /// The number of elements held (the length before any swizzle).
    virtual int getStoredLength() const { return storedLength; }

    const char* getClassName() const override { return "ProcessingEngine::PPVectorConstant"; }

private:
    /// Passkey of the swizzle form, which only `createSwizzleAccessor` uses.
    struct SwizzleOf
    {
        explicit SwizzleOf() = default;
    };

public:
    PPVectorConstant(SwizzleOf, const PPVectorConstant& source, const PPSwizzle& swizzle);

private:
    int storedLength;
};
} // namespace ProcessingEngine
