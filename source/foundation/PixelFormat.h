#pragma once

namespace ProcessingEngine
{

/// Layout of the components of one pixel. The values are the OpenGL format
/// enumerators, so they are passed to OpenGL unchanged.
enum PixelFormat : int
{
    PF_UNKNOWN = 0,
    PF_RGB = 0x1907,       ///< GL_RGB
    PF_RGBA = 0x1908,      ///< GL_RGBA
    PF_GRAYSCALE = 0x1909, ///< GL_LUMINANCE
    PF_BGR = 0x80E0,       ///< GL_BGR
    PF_BGRA = 0x80E1       ///< GL_BGRA
};

/// Type of one component of a pixel, valued as the OpenGL type enumerators.
enum PixelElementType : int
{
    PET_UNKNOWN = 0,
    PET_INT8 = 0x1400,   ///< GL_BYTE
    PET_UINT8 = 0x1401,  ///< GL_UNSIGNED_BYTE
    PET_INT16 = 0x1402,  ///< GL_SHORT
    PET_UINT16 = 0x1403, ///< GL_UNSIGNED_SHORT
    PET_INT32 = 0x1404,  ///< GL_INT
    PET_UINT32 = 0x1405, ///< GL_UNSIGNED_INT
    PET_FLOAT = 0x1406,  ///< GL_FLOAT
    PET_DOUBLE = 0x140A  ///< GL_DOUBLE
};

/// Where the pixels of an image live.
enum ImageLocation : int
{
    IL_CPU = 1, ///< main memory
    IL_GPU = 2  ///< the graphics card
};

/// The enumerator's own name ("PF_RGB"), or "Unknown" for any other value.
/// Used to compose messages.
const char* pixelFormatName(PixelFormat format);

/// The enumerator's own name ("PET_FLOAT"), or "Unknown" for any other value.
const char* pixelElementTypeName(PixelElementType type);

} // namespace ProcessingEngine
