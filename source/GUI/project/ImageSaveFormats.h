#pragma once

#include <string>
#include <vector>

namespace GUI
{

/// The file formats the image project saves to, in the order of the save
/// dialog's filter list (JPEG, index 4, is preselected).
///
/// How a save picks its format: an extension the user typed that one of the
/// formats lists decides (so "x.png" always receives PNG bytes, whatever
/// filter is selected); otherwise the selected filter decides and its first
/// extension is appended to the name.
class ImageSaveFormats
{
public:
    struct Format
    {
        const char* description;
        std::vector<const char*> extensions; ///< lower case, without the dot
        int freeImageFormat;                 ///< FreeImage's FREE_IMAGE_FORMAT
    };

    struct Target
    {
        std::string path; ///< the path to write, extension included
        int format;       ///< index into `formats()`
    };

    static constexpr int kJPEGIndex = 4;

    static const std::vector<Format>& formats();

    /// The dialog wildcard: description and pattern list alternating, joined
    /// by "|", the patterns of one entry joined by ";" ("*.bmp;*.dib;*.rle").
    static std::string wildcard();

    /// The index of the format whose extension list holds `extension` (any
    /// case, without the dot), or -1.
    static int findByExtension(const std::string& extension);

    /// The path and format of a save to `path` chosen with filter
    /// `filterIndex` (out of range counts as JPEG).
    static Target chooseTarget(const std::string& path, int filterIndex);
};

} // namespace GUI
