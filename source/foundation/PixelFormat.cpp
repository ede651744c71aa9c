/*
 * Maps pixel format and component type values to their enumerators' names, one switch each,
 * returning string literals that the caller must not free.
 */
#include "foundation/PixelFormat.h"

namespace ProcessingEngine
{

const char* pixelFormatName(PixelFormat format)
{
    // Without a default label, compilers that check enum switches can warn when a new enumerator
    // lacks its case.
    switch (format) {
    case PF_UNKNOWN:
        return "PF_UNKNOWN";
    case PF_RGB:
        return "PF_RGB";
    case PF_RGBA:
        return "PF_RGBA";
    case PF_GRAYSCALE:
        return "PF_GRAYSCALE";
    case PF_BGR:
        return "PF_BGR";
    case PF_BGRA:
        return "PF_BGRA";
    }
    return "Unknown";
}

const char* pixelElementTypeName(PixelElementType type)
{
    switch (type) {
    case PET_UNKNOWN:
        return "PET_UNKNOWN";
    case PET_INT8:
        return "PET_INT8";
    case PET_UINT8:
        return "PET_UINT8";
    case PET_INT16:
        return "PET_INT16";
    case PET_UINT16:
        return "PET_UINT16";
    case PET_INT32:
        return "PET_INT32";
    case PET_UINT32:
        return "PET_UINT32";
    case PET_FLOAT:
        return "PET_FLOAT";
    case PET_DOUBLE:
        return "PET_DOUBLE";
    }
    // Reached by values in gaps too: 0x1407 lies between PET_FLOAT (0x1406) and PET_DOUBLE
    // (0x140A).
    return "Unknown";
}

} // namespace ProcessingEngine
