/*
 * Gives each object its name from the owning program's counter, refusing a null owner first.
 */
#include "engine/pixelprocessor/PPObject.h"

#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
PixelProcessor* checkedOwner(PixelProcessor* owner)
{
    if (!owner)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPObject::PPObject");
    return owner;
}
} // namespace

// The null check sits in the initializer of `name`, the first dereference of `owner`; a counter at
// 7 yields "o7" and becomes 8.
PPObject::PPObject(PixelProcessor* owner)
    : name("o" + std::to_string(checkedOwner(owner)->objectCounter++)), owner(owner)
{}
} // namespace ProcessingEngine
