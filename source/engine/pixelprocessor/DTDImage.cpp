/*
 * Treats image sockets as compatible by dynamic type, so null is incompatible and subclasses
 * match.
 */
#include "engine/pixelprocessor/DTDImage.h"

namespace ProcessingEngine
{
bool DTDImage::isCompatible(const DataTypeDescriptor* other) const
{
    return dynamic_cast<const DTDImage*>(other) != nullptr;
}

std::string DTDImage::getName(int) const
{
    return "Image";
}
} // namespace ProcessingEngine
