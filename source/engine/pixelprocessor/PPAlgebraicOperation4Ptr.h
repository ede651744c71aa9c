#pragma once

#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPMatrix.h"
#include "engine/pixelprocessor/PPSharedPtr.h"
#include "engine/pixelprocessor/PPVector.h"

namespace ProcessingEngine
{
/// Handle of an operation whose result is a 4-element vector (the colour
/// filter's matrix-times-vector product); the building-handle rules are in
/// PPScalarConstantPtr.h.
class PPAlgebraicOperation4Ptr : public PPSharedPtr<PPAlgebraicOperation>, public PPVectorNum<4>
{
public:
    explicit PPAlgebraicOperation4Ptr(const std::shared_ptr<PPAlgebraicOperation>& operation);
    PPAlgebraicOperation4Ptr(const PPAlgebraicOperation4Ptr&) = default;
    ~PPAlgebraicOperation4Ptr() override = default;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override;
    /// Always refused: `PPE_COMPILATION_FAILED` "Swizzling algebraic operation
    /// results directly is not allowed.".
    std::shared_ptr<PPDataAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    PPAlgebraicOperation4Ptr& operator=(const PPAlgebraicOperation4Ptr&) = delete;
};

/// The matrix product of a 4 x 4 matrix handle and a 4-element vector handle,
/// made in the matrix's program: the matrix read accessor is made first, then
/// the vector's.
PPAlgebraicOperation4Ptr operator*(const PPMatrix4& matrix, const PPVectorNum<4>& vector);
} // namespace ProcessingEngine
