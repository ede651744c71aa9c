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
    /// The largest settings file that is read at all: far above any real one
    /// (a few hundred bytes), and the same bound as a layout file's.
    static const unsigned long kMaxSettingsBytes;

    /// Opens the settings file `path` as the toolkit's file configuration
    /// (the caller owns it), making its folder (readable by its user only)
    /// when it is missing. Nothing it does is logged; `note` receives what to
    /// tell the user, once, when the settings are not as they should be:
    ///
    /// - A folder in which no file can be made (tried, not asked: root may
    ///   write everywhere but on a read-only or a system folder): the
    ///   configuration holds what could be read of the file there and never
    ///   writes, and the note names the folder and says that settings will
    ///   not be kept.
    /// - A file that is not a regular file (a folder, a device, a link to
    ///   one), one larger than `kMaxSettingsBytes`, or one whose lines the
    ///   configuration cannot read: it is set aside, kept readable by its
    ///   user only (it may hold the upload key), the configuration starts
    ///   empty, and the note says so (`setAsideNote`). A file that cannot be
    ///   moved is used as far as it could be read, and so told.
    /// - A regular file that cannot be opened or read (its mode or owner
    ///   keeps the user out): it is left as it is, the configuration starts
    ///   empty and never writes, and the note gives the system's reason and
    ///   says that settings will not be kept.
    ///
    /// A settings file the program writes is readable by its user only, and
    /// one that is there is made so.
    static wxFileConfig* openSettings(const wxString& path, wxString* note);

    /// The paragraph telling that `file` (the settings or, with `layout`, the
    /// default layout file) could not be read, where it was kept (`copy`),
    /// or why it could not be moved (`reason`, when `copy` is empty).
    static wxString setAsideNote(const wxString& file, const wxString& copy, const wxString& reason, bool layout);
};
