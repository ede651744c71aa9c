#include "app/StartFiles.h"

#include "GUI/common/SetAsideFile.h"
#include "GUI/common/UserFolders.h"

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/sstream.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

const unsigned long StartFiles::kMaxSettingsBytes = 256 * 1024;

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
    auto* config = new wxFileConfig(GUI::UserFolders::kProductName, GUI::UserFolders::kMakerName, path, wxEmptyString,
                                    wxCONFIG_USE_LOCAL_FILE);
    // The settings hold the upload key: a file it makes is its user's alone.
    config->SetUmask(0077);
    return config;
}

/// A configuration of `text` that has no file: it is never written.
wxFileConfig* makeUnkeptConfig(const std::string& text)
{
    wxStringInputStream stream(wxString::FromUTF8(text));
    return new wxFileConfig(stream);
}

/// Makes `folder` (UTF-8) and its missing parents, each readable by its user
/// only; 0 or the system's error number.
int makeFolder(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos)
            break;
    }
    struct stat info = {};
    if (::stat(folder.c_str(), &info) != 0)
        return errno;
    return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

/// What lies at the settings file's name.
enum class FileKind
{
    Missing,
    Readable, // a regular file (or a link to one) within the size bound
    Unreadable,
    Odd // not a regular file, or too large to be a settings file
};

FileKind kindOf(const std::string& path)
{
    struct stat info = {};
    if (::lstat(path.c_str(), &info) != 0)
        return FileKind::Missing;
    // A link is followed; one that leads nowhere is left to the toolkit, as
    // a missing file.
    if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0)
        return FileKind::Missing;
    if (!S_ISREG(info.st_mode) || static_cast<unsigned long long>(info.st_size) > StartFiles::kMaxSettingsBytes)
        return FileKind::Odd;
    return ::access(path.c_str(), R_OK) == 0 ? FileKind::Readable : FileKind::Unreadable;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text;
    text.reserve(StartFiles::kMaxSettingsBytes);
    std::istreambuf_iterator<char> from(in);
    const std::istreambuf_iterator<char> end;
    for (; from != end && text.size() <= StartFiles::kMaxSettingsBytes; ++from)
        text.push_back(*from);
    return text;
}

/// Whether the configuration reads every line of `text`.
bool readsWhole(const std::string& text)
{
    ErrorCatcher catcher;
    wxLog* const previous = wxLog::SetActiveTarget(&catcher);
    std::unique_ptr<wxFileConfig> config(makeUnkeptConfig(text));
    wxLog::SetActiveTarget(previous);
    return !catcher.failed;
}

} // namespace

wxFileConfig* StartFiles::openSettings(const wxString& path, wxString* note)
{
    const std::string file = path.utf8_string();
    const std::string folder = wxFileName(path).GetPath().utf8_string();

    // Without a folder it can write to, the program keeps what it can read
    // and writes nothing: the toolkit would say at every write, and again at
    // every end, that the file cannot be made.
    int folderError = makeFolder(folder);
    if (folderError == 0 && ::access(folder.c_str(), W_OK | X_OK) != 0)
        folderError = errno;
    if (folderError != 0) {
        const FileKind kind = kindOf(file);
        const std::string text = kind == FileKind::Readable ? readText(file) : std::string();
        const bool kept = kind == FileKind::Readable && readsWhole(text);
        *note = wxString::Format(kept ? _("The settings folder \"%s\" cannot be written (%s). Lumaret works with "
                                          "the settings it found there, and changes to them will not be kept.")
                                      : _("The settings folder \"%s\" cannot be written (%s). Lumaret works with "
                                          "the default settings, and changes to them will not be kept."),
                                 wxString::FromUTF8(folder), wxString::FromUTF8(std::strerror(folderError)));
        return makeUnkeptConfig(kept ? text : std::string());
    }

    const FileKind kind = kindOf(file);
    // A file of another owner is no corrupt one: the toolkit says so as
    // before, and nothing is moved.
    if (kind == FileKind::Missing || kind == FileKind::Unreadable) {
        wxLogNull quiet;
        return makeConfig(path);
    }
    if (kind == FileKind::Readable && readsWhole(readText(file))) {
        // It may have been written with a wider mode before.
        ::chmod(file.c_str(), 0600);
        wxLogNull quiet;
        return makeConfig(path);
    }

    // A folder, a device, a file too large to be settings, or lines the
    // configuration cannot read: kept aside for the user, and the program
    // starts afresh. Nothing of it is read: a device may never end.
    std::string reason;
    const std::string copy = GUI::SetAsideFile::setAside(file, &reason);
    *note = setAsideNote(path, wxString::FromUTF8(copy), wxString::FromUTF8(reason), false);
    if (copy.empty()) {
        // It stays in the way: read what can be read of a regular file, and
        // never write over what is there.
        wxLogNull quiet;
        return makeUnkeptConfig(kind == FileKind::Readable ? readText(file) : std::string());
    }
    struct stat info = {};
    if (::lstat(copy.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::chmod(copy.c_str(), 0600);
    wxLogNull quiet;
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
