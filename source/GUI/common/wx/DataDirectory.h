#pragma once

#include <wx/string.h>

namespace GUI
{

/// The folder that holds the program's data files (icons, cursors, pictures,
/// animations, documentation): the environment variable WX_LUMARET_DATA_DIR
/// when it is set and not empty (scripts and tests point it at the
/// repository), else the toolkit's standard data directory
/// (wxStandardPaths::GetDataDir, which needs the application object). Without
/// an application object and without the variable, the current directory.
/// Read anew on every call. GUI thread only.
wxString getDataDirectory();

/// The data directory, the platform's path separator and `relativePath`, a
/// path written with forward slashes such as "icons/22x22/fileopen.png".
wxString getDataFilePath(const wxString& relativePath);

} // namespace GUI
