#pragma once

#include <wx/string.h>

#include <memory>

class wxFileDialog;
class wxWindow;

namespace GUI
{

/// "Please choose an image file to open" (translated on first use).
wxString getOpenImagePrompt();

/// The open-image wildcard: description and patterns of every image format
/// the program reads, the common formats first (translated on first use).
wxString getOpenImageWildcard();

/// `wildcard` with every letter of its patterns matched in either case
/// ("*.jpg" -> "*.[jJ][pP][gG]"); descriptions are kept. GTK's file chooser
/// matches patterns case-sensitively, so "PHOTO.JPG" would not be listed.
wxString makePatternsCaseInsensitive(const wxString& wildcard);

/// A new open dialog (one file) over `parent`: the prompt, no default folder
/// or file, the open-image wildcard with its first entry selected, name
/// "filedlg". The caller owns it.
std::unique_ptr<wxFileDialog> createOpenImageFileDialog(wxWindow* parent);

} // namespace GUI
