#pragma once

#include <wx/animate.h>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

// Icons from the size folders of the data folder: "icons/16x16",
// "icons/22x22", ... GUI thread only; nothing here is locked.
namespace GUI
{

/// The data folder, the path separator and "icons"; built on first use and
/// kept.
wxString getIconsDirectory();

/// N for a folder name "NxN" (odd length of at least 3, "x" exactly in the
/// middle, both halves the same base-10 integer of at least 1; "022x022"
/// counts as 22), else 0 ("64x48", "022x22", "x", "icons").
unsigned parseIconSizeDirName(const wxString& name);

/// The icon `fileName` at `size` x `size` pixels. The size folders are listed
/// on the first call that finds one and kept. The search starts at the
/// smallest folder at least `size` and goes up; when every folder is smaller
/// it starts at the largest and goes down. A file found at another size is
/// rescaled with high quality.
/// Throws FileLoadException: "File not found" with "Could not find a valid
/// icons directory" (code 0; the next call scans again), or with "Could not
/// find image file: <name> at any resolution" (code 0); "An unknown error
/// occurred during loading a file" with "Could not load <path>" (code 3).
wxImage loadIcon(unsigned size, const wxString& fileName);

/// A picture of the data folder by its path there ("icons/22x22/help.png",
/// "images/printservice-emblem.png"), any image type: the picture, or an
/// invalid image when there is none. Every picture the program shows from
/// the data folder comes through here or `loadIcon`, so a missing or
/// unreadable one is reported one way: a warning "Could not load the picture
/// <path>" in the log (the toolkit may add its own reason), and the caller
/// goes on without the picture.
wxImage loadDataImage(const wxString& relativePath);

/// `loadDataImage` as a bitmap. Without the picture: an invalid bitmap, or,
/// when `placeholder` is a size, a fully transparent bitmap of that size (for
/// toolbars and buttons, which must not get an invalid bitmap).
wxBitmap loadDataBitmap(const wxString& relativePath, const wxSize& placeholder = wxDefaultSize);

/// An animation of the data folder ("animations/throbber-105x106.gif"),
/// reported as `loadDataImage` reports: an invalid animation without it.
wxAnimation loadDataAnimation(const wxString& relativePath);

/// Forgets the icons directory and the size folders, so the next call finds
/// them again (for a changed data folder; tests use it).
void resetIconCache();

} // namespace GUI
