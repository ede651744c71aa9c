#include "app/StartFiles.h"

#include "GUI/common/SetAsideFile.h"
#include "GUI/common/UserFolders.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <memory>

namespace
{

/// Notes whether anything was logged as an error, and shows nothing.
class ErrorCatcher : public wxLog
{
public:
    bool failed = false;

protected:
    void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override
    {
        if (level <= wxLOG_Error)
            failed = true;
    }
};

wxFileConfig* makeConfig(const wxString& path)
{
    return new wxFileConfig(GUI::UserFolders::kProductName, GUI::UserFolders::kMakerName, path, wxEmptyString,
                            wxCONFIG_USE_LOCAL_FILE);
}

} // namespace

wxFileConfig* StartFiles::openSettings(const wxString& path, wxString* note)
{
    // An unreadable file (another owner's) is no corrupt one: the toolkit
    // says so as before, and nothing is moved.
    if (!wxFileName::FileExists(path) || !wxFileName::IsFileReadable(path))
        return makeConfig(path);

    // The configuration reports each line it cannot read as a log error,
    // which the program would show as the raw parser's text.
    ErrorCatcher catcher;
    wxLog* const previous = wxLog::SetActiveTarget(&catcher);
    std::unique_ptr<wxFileConfig> config(makeConfig(path));
    wxLog::SetActiveTarget(previous);
    if (!catcher.failed)
        return config.release();

    // Gone before the file moves: nothing it holds may be written back.
    config.reset();
    std::string reason;
    const wxString copy = wxString::FromUTF8(GUI::SetAsideFile::setAside(path.utf8_string(), &reason));
    *note = setAsideNote(path, copy, wxString::FromUTF8(reason), false);
    if (copy.empty()) {
        wxLogNull quiet;
        return makeConfig(path);
    }
    wxFileName(copy).SetPermissions(wxPOSIX_USER_READ | wxPOSIX_USER_WRITE);
    return makeConfig(path);
}

wxString StartFiles::setAsideNote(const wxString& file, const wxString& copy, const wxString& reason, bool layout)
{
    if (copy.empty())
        return wxString::Format(layout ? _("The layout file \"%s\" could not be read, nor set aside (%s). Lumaret "
                                           "starts with the default layout.")
                                       : _("The settings file \"%s\" could not be read, nor set aside (%s). Lumaret "
                                           "starts with what could be read of it."),
                                file, reason);
    return wxString::Format(layout ? _("The layout file \"%s\" could not be read. It was kept beside it as \"%s\", "
                                       "and Lumaret starts with the default layout.")
                                   : _("The settings file \"%s\" could not be read. It was kept beside it as \"%s\", "
                                       "and Lumaret starts with the default settings."),
                            file, wxFileName(copy).GetFullName());
}
