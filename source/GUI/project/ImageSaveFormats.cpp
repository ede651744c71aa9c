/*
 * Holds the table of formats a picture can be saved in and the lookups built on it. The position
 * in the table ties them together: wildcard lists the entries in that order, and findByExtension
 * and chooseTarget return or accept the same index. A typed extension found in the table outranks
 * the selected filter.
 */
#include "GUI/project/ImageSaveFormats.h"

#include <FreeImage.h>

#include <algorithm>
#include <cctype>

namespace GUI
{

// The table is built on the first call and shared by later ones. Moving an entry changes what a
// filter index means, and kJPEGIndex must be kept equal to the position of the JPEG entry.
const std::vector<ImageSaveFormats::Format>& ImageSaveFormats::formats()
{
    // The portable-map entries use FreeImage's binary writers: the ASCII
    // forms are several times larger for no gain.
    static const std::vector<Format> table = {
        {"BMP/DIB/RLE - Windows Bitmap", {"bmp", "dib", "rle"}, FIF_BMP},
        {"EXR - ILM OpenEXR", {"exr"}, FIF_EXR},
        {"GIF - Graphics Interchange Format", {"gif"}, FIF_GIF},
        {"HDR - High Dynamic Range", {"hdr"}, FIF_HDR},
        {"JPEG", {"jpg", "jpeg", "jif", "jpe"}, FIF_JPEG},
        {"JPEG 2000", {"jp2"}, FIF_JP2},
        {"PBM - Portable Bitmap", {"pbm"}, FIF_PBMRAW},
        {"PGM - Portable Greymap", {"pgm"}, FIF_PGMRAW},
        {"PNG - Portable Network Graphics", {"png"}, FIF_PNG},
        {"PPM - Portable Pixelmap", {"ppm"}, FIF_PPMRAW},
        {"TARGA - Truevisioni Targa", {"tga", "targa"}, FIF_TARGA},
        {"TIFF - Tagged Image Format", {"tif", "tiff"}, FIF_TIFF},
    };
    return table;
}

std::string ImageSaveFormats::wildcard()
{
    std::string result;
    for (const Format& format : formats()) {
        if (!result.empty())
            result += '|';
        result += format.description;
        result += '|';
        for (size_t i = 0; i < format.extensions.size(); ++i) {
            if (i)
                result += ';';
            result += "*.";
            result += format.extensions[i];
        }
    }
    return result;
}

int ImageSaveFormats::findByExtension(const std::string& extension)
{
    std::string lower = extension;
    // The cast to unsigned char matters: tolower is undefined for negative char values, which
    // bytes of a UTF-8 name can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto& table = formats();
    for (size_t i = 0; i < table.size(); ++i)
        for (const char* candidate : table[i].extensions)
            if (lower == candidate)
                return static_cast<int>(i);
    return -1;
}

ImageSaveFormats::Target ImageSaveFormats::chooseTarget(const std::string& path, int filterIndex)
{
    const auto& table = formats();
    // The extension is what follows the last dot of the file name, not of a
    // folder name ("/home/a.b/photo").
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A name that ends in a dot has no extension to look up. An unknown extension falls through
    // and stays part of the name: "photo.v2" with filter 8 becomes "photo.v2.png".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot + 1 < path.size()) {
        const int byName = findByExtension(path.substr(dot + 1));
        if (byName >= 0)
            return {path, byName};
    }
    if (filterIndex < 0 || filterIndex >= static_cast<int>(table.size()))
        filterIndex = kJPEGIndex;
    return {path + "." + table[filterIndex].extensions.front(), filterIndex};
}

} // namespace GUI
