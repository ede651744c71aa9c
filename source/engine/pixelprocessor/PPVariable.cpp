/*
 * Hands a variable's name and owning program to its data object base.
 */
#include "engine/pixelprocessor/PPVariable.h"

namespace ProcessingEngine
{
PPVariable::PPVariable(const char* declaredName, PixelProcessor* owner) : PPDataObject(declaredName, owner) {}
} // namespace ProcessingEngine
