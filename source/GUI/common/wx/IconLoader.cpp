/*
 * Finds and loads the program's pictures in two ways. loadIcon searches the size folders, rescales
 * if needed and throws on failure; the loadData functions take a fixed path, log a warning and
 * return an invalid object or a placeholder. The icons directory and the list of sizes are filled
 * on first use and kept until resetIconCache clears them.
 */
#include "GUI/common/wx/IconLoader.h"

#include "GUI/common/wx/DataDirectory.h"
#include "foundation/FileLoadException.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace GUI
{

namespace
{
wxString gIconsDirectory;
std::vector<unsigned> gIconSizes; // ascending

// Appends without clearing, so it may run only while gIconSizes is empty. A directory that is
// missing or cannot be opened leaves the list empty, which loadIcon turns into its exception.
void scanIconSizes()
{
    const wxString directory = getIconsDirectory();
    if (!wxDir::Exists(directory))
        return;
    wxDir dir(directory);
    if (!dir.IsOpened())
        return;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_DIRS); more; more = dir.GetNext(&name)) {
        const unsigned size = parseIconSizeDirName(name);
        if (size != 0)
            gIconSizes.push_back(size);
    }
    // loadIcon's binary search needs ascending order.
    std::sort(gIconSizes.begin(), gIconSizes.end());
}

wxString candidatePath(unsigned size, const wxString& fileName)
{
    return getIconsDirectory() + wxFileName::GetPathSeparator() + wxString::Format("%ux%u", size, size) +
           wxFileName::GetPathSeparator() + fileName;
}
} // namespace

wxString getIconsDirectory()
{
    // getDataDirectory reads the environment anew each time, but the result is frozen here; a
    // later change shows only after resetIconCache.
    if (gIconsDirectory.empty())
        gIconsDirectory = getDataDirectory() + wxFileName::GetPathSeparator() + "icons";
    return gIconsDirectory;
}

unsigned parseIconSizeDirName(const wxString& name)
{
    const size_t length = name.length();
    // Two equal halves around one "x" make an odd length: "22x22" has 5 characters and its middle
    // at index 2.
    if (length < 3 || length % 2 == 0)
        return 0;
    const size_t middle = length / 2;
    if (name[middle] != 'x')
        return 0;
    long first = 0;
    long second = 0;
    if (!name.Left(middle).ToLong(&first, 10) || !name.Mid(middle + 1).ToLong(&second, 10))
        return 0;
    // The range is checked before the cast: "-1x-1" parses as two equal numbers and would
    // otherwise wrap to a huge size.
    if (first != second || first < 1 || static_cast<unsigned long>(first) > std::numeric_limits<unsigned>::max())
        return 0;
    return static_cast<unsigned>(first);
}

wxImage loadIcon(unsigned size, const wxString& fileName)
{
    if (gIconSizes.empty())
        scanIconSizes();
    if (gIconSizes.empty())
        throw FileLoadException(FileLoadException::NOT_FOUND, "Could not find a valid icons directory");

    // With folders 16, 22 and 32, a request for 20 tries 22, then 32, while a request for 48 tries
    // 32, 22, 16. An icon is thus enlarged only when no folder is big enough.
    const auto firstAtLeast = std::lower_bound(gIconSizes.begin(), gIconSizes.end(), size);
    std::vector<unsigned> order;
    if (firstAtLeast != gIconSizes.end())
        order.assign(firstAtLeast, gIconSizes.end());
    else
        order.assign(gIconSizes.rbegin(), gIconSizes.rend());

    for (unsigned folderSize : order) {
        const wxString path = candidatePath(folderSize, fileName);
        if (!wxFileName::FileExists(path))
            continue;
        wxImage image;
        {
            // The exception below is the report; no log message box besides.
            wxLogNull quiet;
            image.LoadFile(path, wxBITMAP_TYPE_ANY);
        }
        // A file that exists but cannot be read ends the search; the remaining folders are not
        // tried.
        if (!image.IsOk())
            throw FileLoadException(FileLoadException::UNKNOWN, ("Could not load " + path).ToStdString(wxConvUTF8));
        // The folder's size decides, not the picture's own dimensions: a file from the exact
        // folder is returned as it is, and one from another folder is forced to a square.
        if (folderSize != size)
            image.Rescale(static_cast<int>(size), static_cast<int>(size), wxIMAGE_QUALITY_HIGH);
        return image;
    }
    throw FileLoadException(FileLoadException::NOT_FOUND,
                            ("Could not find image file: " + fileName + " at any resolution").ToStdString(wxConvUTF8));
}

namespace
{
void reportMissingPicture(const wxString& path)
{
    wxLogWarning("Could not load the picture %s", path);
}
} // namespace

wxImage loadDataImage(const wxString& relativePath)
{
    const wxString path = getDataFilePath(relativePath);
    wxImage image;
    // The order matters: loading is tried only on a file that exists. On failure a fresh invalid
    // image is returned, not the one the load worked on.
    if (!wxFileName::FileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_ANY) || !image.IsOk()) {
        reportMissingPicture(path);
        return wxImage();
    }
    return image;
}

wxBitmap loadDataBitmap(const wxString& relativePath, const wxSize& placeholder)
{
    const wxImage image = loadDataImage(relativePath);
    if (image.IsOk())
        return wxBitmap(image);
    // wxDefaultSize is -1 by -1, so the default argument ends here.
    if (placeholder.GetWidth() <= 0 || placeholder.GetHeight() <= 0)
        return wxBitmap();
    wxImage blank(placeholder, true);
    // A new wxImage has no alpha channel, and SetAlpha needs one. InitAlpha makes it opaque, hence
    // the loop that clears each pixel.
    blank.InitAlpha();
    for (int y = 0; y < blank.GetHeight(); ++y)
        for (int x = 0; x < blank.GetWidth(); ++x)
            blank.SetAlpha(x, y, wxIMAGE_ALPHA_TRANSPARENT);
    return wxBitmap(blank);
}

wxAnimation loadDataAnimation(const wxString& relativePath)
{
    const wxString path = getDataFilePath(relativePath);
    wxAnimation animation;
    if (!wxFileName::FileExists(path) || !animation.LoadFile(path, wxANIMATION_TYPE_ANY) || !animation.IsOk()) {
        reportMissingPicture(path);
        return wxAnimation();
    }
    return animation;
}

// Both go together, since the sizes were listed from the directory kept beside them.
void resetIconCache()
{
    gIconsDirectory.clear();
    gIconSizes.clear();
}

} // namespace GUI
