/*
 * Wraps an algebraic operation with a four-element result as a vector handle, so that a
 * matrix-times-vector product can be used as a 4-element vector in turn. The accessor and program
 * queries forward to the wrapped operation, while swizzling is refused.
 */
#include "engine/pixelprocessor/PPAlgebraicOperation4Ptr.h"

#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
// Tests the pointer inside the initializer list: PPSharedPtr is the first base, so a null
// operation throws here before the second base's argument calls getElementType() on it.
const std::shared_ptr<PPAlgebraicOperation>& checked(const std::shared_ptr<PPAlgebraicOperation>& operation)
{
    if (!operation)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPAlgebraicOperation4Ptr");
    return operation;
}
} // namespace

PPAlgebraicOperation4Ptr::PPAlgebraicOperation4Ptr(const std::shared_ptr<PPAlgebraicOperation>& operation)
    : PPSharedPtr<PPAlgebraicOperation>(checked(operation)), PPVectorNum<4>(operation->getElementType())
{}

std::shared_ptr<PPDataReadAccessor> PPAlgebraicOperation4Ptr::createReadAccessor() const
{
    // The arrow reaches the wrapped operation; a plain call would recurse into this override.
    return (*this)->createReadAccessor();
}

std::shared_ptr<PPDataWriteAccessor> PPAlgebraicOperation4Ptr::createWriteAccessor() const
{
    return (*this)->createWriteAccessor();
}

PixelProcessor* PPAlgebraicOperation4Ptr::getPixelProcessor() const
{
    return (*this)->getPixelProcessor();
}

std::shared_ptr<PPDataAccessor> PPAlgebraicOperation4Ptr::createSwizzleAccessor(const PPSwizzle&) const
{
    throw PixelProcessorException(PPE_COMPILATION_FAILED,
                                  "Swizzling algebraic operation results directly is not allowed.");
}

PPAlgebraicOperation4Ptr operator*(const PPMatrix4& matrix, const PPVectorNum<4>& vector)
{
    PixelProcessor* program = matrix.getPixelProcessor();
    // Separate locals fix the creation order, which C++ leaves open between the arguments of one
    // call.
    auto matrixRead = matrix.createReadAccessor();
    auto vectorRead = vector.createReadAccessor();
    return PPAlgebraicOperation4Ptr(
        std::make_shared<PPAlgebraicOperation>(PPOP_MATRIX_MULTIPLY, program, matrixRead, vectorRead));
}
} // namespace ProcessingEngine
