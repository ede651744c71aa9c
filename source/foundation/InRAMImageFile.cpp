#include "foundation/InRAMImageFile.h"

#include "foundation/Exception.h"

#include <FreeImage.h>

namespace ProcessingEngine
{
InRAMImageFile::InRAMImageFile() : memory(FreeImage_OpenMemory(nullptr, 0))
{
    if (!memory) {
        throw Exception(ET_OUT_OF_MEMORY, "");
    }
}

InRAMImageFile::~InRAMImageFile()
{
    FreeImage_CloseMemory(memory);
}

int InRAMImageFile::detectFormat() const
{
    FreeImage_SeekMemory(memory, 0, SEEK_SET);
    return FreeImage_GetFileTypeFromMemory(memory, 0);
}

std::string InRAMImageFile::getMIMEType() const
{
    const int fif = detectFormat();
    const char* type = fif == FIF_UNKNOWN ? nullptr : FreeImage_GetFIFMimeType(static_cast<FREE_IMAGE_FORMAT>(fif));
    return type ? std::string(type) : std::string();
}

std::string InRAMImageFile::getExtensionList() const
{
    const int fif = detectFormat();
    const char* list =
        fif == FIF_UNKNOWN ? nullptr : FreeImage_GetFIFExtensionList(static_cast<FREE_IMAGE_FORMAT>(fif));
    return list ? std::string(list) : std::string();
}

std::string InRAMImageFile::getExtension() const
{
    const std::string list = getExtensionList();
    return list.substr(0, list.find(','));
}
} // namespace ProcessingEngine
