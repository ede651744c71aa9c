/*
 * Validates the accessor given to a vector handle and returns its element type, so one call can
 * serve as both check and value.
 */
#include "engine/pixelprocessor/PPSharedPtr.h"

#include "engine/pixelprocessor/PPDataAccessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

#include <string>

namespace ProcessingEngine
{
int checkedHandleElementType(const std::shared_ptr<PPDataAccessor>& accessor, int count, const char* handleName)
{
    if (!accessor)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, std::string("A NULL pointer was passed to ") + handleName);
    // Compares visible elements: with `count` 3, a swizzle showing two elements throws.
    if (accessor->getNumElements() != count)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, std::string("Invalid swizzle indices in ") + handleName +
                                                             ", end up with a vector of the wrong size.");
    return accessor->getElementType();
}
} // namespace ProcessingEngine
