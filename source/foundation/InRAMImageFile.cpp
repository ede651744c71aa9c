/*
 * Answers what kind of image a FreeImage memory stream holds, judging by its bytes. A query for
 * the extension takes the first entry of the extension list, and the list and the MIME type both
 * rest on a fresh format detection, with nothing cached. An unknown format or a null string from
 * FreeImage becomes an empty string.
 */
#include "foundation/InRAMImageFile.h"

#include "foundation/Exception.h"

#include <FreeImage.h>

namespace ProcessingEngine
{
InRAMImageFile::InRAMImageFile() : memory(FreeImage_OpenMemory(nullptr, 0))
{
    // Throwing here keeps the destructor from running, so it closes only a stream that was opened.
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
    // Detection reads from the current position, which writing leaves at the end of the data.
    FreeImage_SeekMemory(memory, 0, SEEK_SET);
    const FREE_IMAGE_FORMAT fif = FreeImage_GetFileTypeFromMemory(memory, 0);
    if (fif != FIF_PBM && fif != FIF_PGM && fif != FIF_PPM && fif != FIF_PBMRAW && fif != FIF_PGMRAW &&
        fif != FIF_PPMRAW) {
        return fif;
    }
    // FreeImage's bitmap reader accepts every member of the PNM family, so a
    // pixmap would be reported as a bitmap ("pbm"): the magic number tells
    // which member the content is.
    char magic[2] = {0, 0};
    FreeImage_SeekMemory(memory, 0, SEEK_SET);
    const unsigned read = FreeImage_ReadMemory(magic, 1, 2, memory);
    FreeImage_SeekMemory(memory, 0, SEEK_SET);
    if (read != 2 || magic[0] != 'P') {
        return fif;
    }
    // A stream starting with "P6" gives FIF_PPMRAW here even if the reader above reported FIF_PBM.
    switch (magic[1]) {
    case '1':
        return FIF_PBM;
    case '2':
        return FIF_PGM;
    case '3':
        return FIF_PPM;
    case '4':
        return FIF_PBMRAW;
    case '5':
        return FIF_PGMRAW;
    case '6':
        return FIF_PPMRAW;
    default:
        return fif;
    }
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
    // Without a comma, find gives npos and substr takes the whole list; an empty list stays empty.
    return list.substr(0, list.find(','));
}
} // namespace ProcessingEngine
