/*
 * Supplies what write accessors with a swizzle have in common: the visible length, the data type
 * and the rule for which sources fit.
 */
#include "engine/pixelprocessor/PPVectorWriteAccessor.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
PPVectorWriteAccessor::PPVectorWriteAccessor(int elementType, PixelProcessor* owner, int vectorLength,
                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataWriteAccessor(owner, arrayIndex), PPVector(vectorLength, elementType)
{}

// The stored length is the number of elements the swizzle shows: {0,1,2} on a four-element vector
// gives 3.
PPVectorWriteAccessor::PPVectorWriteAccessor(const PPSwizzle& swizzle, int elementType, int vectorLength,
                                             PixelProcessor* owner,
                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataWriteAccessor(owner, arrayIndex), PPVector(checkedVisibleCount(swizzle, vectorLength), elementType),
      swizzle(swizzle)
{}

int PPVectorWriteAccessor::getDataType() const
{
    return accessorDataType();
}

bool PPVectorWriteAccessor::canAssignFrom(const PPDataReadAccessor& source) const
{
    // Differing types leave one allowed case, a scalar source, so a vector cannot go into a scalar
    // target. Two vectors need equal counts: 3 into 3 passes, 4 into 3 fails.
    const int sourceType = source.getDataType();
    if (sourceType != getDataType())
        return sourceType == PPDT_SCALAR;
    if (sourceType == PPDT_SCALAR)
        return true;
    return source.getNumElements() == getNumElements();
}

std::shared_ptr<PPVectorWriteAccessor> PPVectorWriteAccessor::createSwizzleAccessor(const PPSwizzle&) const
{
    // No return follows because the helper leaves by throwing.
    throwSwizzleNotOverridden(
        "Method ProcessingEngine::PPVectorWriteAccessor::createSwizzleAccessor was not overridden by child class",
        getClassName());
}
} // namespace ProcessingEngine
