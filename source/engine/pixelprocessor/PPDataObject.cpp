/*
 * Builds the common part of a data object, guarding the std::string name against a null pointer.
 */
#include "engine/pixelprocessor/PPDataObject.h"

namespace ProcessingEngine
{
PPDataObject::PPDataObject(const char* declaredName, PixelProcessor* owner)
    : PPObject(owner), declaredName(declaredName ? declaredName : "")
{}
} // namespace ProcessingEngine
