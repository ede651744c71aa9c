#include "GUI/common/wx/DataDirectory.h"

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>

namespace GUI
{

wxString getDataDirectory()
{
    // wxStandardPaths honours this variable too, but only when the application
    // is named "Lumaret" and only as read at its first call; reading it here
    // serves test programs and tools under any name.
    wxString fromEnvironment;
    if (wxGetEnv("WX_LUMARET_DATA_DIR", &fromEnvironment) && !fromEnvironment.empty())
        return fromEnvironment;
    if (wxTheApp)
        return wxStandardPaths::Get().GetDataDir();
    return wxGetCwd();
}

wxString getDataFilePath(const wxString& relativePath)
{
    wxString path = getDataDirectory();
    path += wxFileName::GetPathSeparator();
    path += relativePath;
    return path;
}

} // namespace GUI
