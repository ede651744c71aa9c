#pragma once

#include <wx/string.h>

class wxFileConfig;

/// The user's files the program reads as it starts, and what it says about
/// one it could not read. A settings or layout file that cannot be read is
/// set aside (`GUI::SetAsideFile`), so that the program starts with the
/// defaults, once, instead of meeting the same error at every start. GUI
/// thread only.
class StartFiles
{
public:
    /// Opens the settings file `path` as the toolkit's file configuration
    /// (the caller owns it). When the configuration cannot read every line of
    /// the file, the file is set aside, made readable by its user only (it
    /// may hold the upload key), and the configuration starts empty; `note`
    /// then receives what to tell the user (`setAsideNote`). A file that
    /// cannot be moved is used as far as it could be read, and so told.
    /// Reading errors are not logged.
    static wxFileConfig* openSettings(const wxString& path, wxString* note);

    /// The paragraph telling that `file` (the settings or, with `layout`, the
    /// default layout file) could not be read, where it was kept (`copy`),
    /// or why it could not be moved (`reason`, when `copy` is empty).
    static wxString setAsideNote(const wxString& file, const wxString& copy, const wxString& reason, bool layout);
};
