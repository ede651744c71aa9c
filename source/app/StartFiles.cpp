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
#include <memory>
#include <string>

#include <fcntl.h>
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
    Odd       // not a regular file, or too large to be a settings file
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
    return FileKind::Readable;
}

/// The text of the regular file `path`, at most one byte past the bound; 0
/// in `error`, or the system's error number when it could not be opened or
/// read (a mode or an owner that keeps the user out: permission bits do not
/// keep root out, so only the read itself tells).
std::string readText(const std::string& path, int* error)
{
    *error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = errno;
        return std::string();
    }
    std::string text;
    char block[16384];
    while (text.size() <= StartFiles::kMaxSettingsBytes) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            *error = errno;
        if (got <= 0)
            break;
        text.append(block, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (text.size() > StartFiles::kMaxSettingsBytes + 1)
        text.resize(StartFiles::kMaxSettingsBytes + 1);
    return text;
}

/// 0 when a file can be made in `folder` (UTF-8), as writing the settings
/// does (a new file beside the old, then renamed over it); else the system's
/// error number. Made and removed at once: asking for permission instead
/// would answer yes to root for a folder no one can write (a read-only or a
/// system folder).
int folderWriteError(const std::string& folder)
{
    std::string probe = folder + "/.Lumaret.conf-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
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
    if (folderError == 0)
        folderError = folderWriteError(folder);
    if (folderError != 0) {
        const FileKind kind = kindOf(file);
        int readError = 0;
        const std::string text = kind == FileKind::Readable ? readText(file, &readError) : std::string();
        const bool kept = kind == FileKind::Readable && readError == 0 && readsWhole(text);
        *note = wxString::Format(kept ? _("The settings folder \"%s\" cannot be written (%s). Lumaret works with "
                                          "the settings it found there, and changes to them will not be kept.")
                                      : _("The settings folder \"%s\" cannot be written (%s). Lumaret works with "
                                          "the default settings, and changes to them will not be kept."),
                                 wxString::FromUTF8(folder), wxString::FromUTF8(std::strerror(folderError)));
        return makeUnkeptConfig(kept ? text : std::string());
    }

    const FileKind kind = kindOf(file);
    if (kind == FileKind::Missing) {
        wxLogNull quiet;
        return makeConfig(path);
    }
    int readError = 0;
    const std::string text = kind == FileKind::Readable ? readText(file, &readError) : std::string();
    // A file of another owner, or one its user may not read, is no corrupt
    // one: nothing is moved, and nothing is written over what could not be
    // read (the toolkit would not write it either). The user hears that the
    // settings are the defaults and that changes will not be kept.
    if (readError != 0) {
        *note = wxString::Format(_("The settings file \"%s\" cannot be read (%s). Lumaret works with the default "
                                   "settings, and changes to them will not be kept."),
                                 path, wxString::FromUTF8(std::strerror(readError)));
        return makeUnkeptConfig(std::string());
    }
    if (kind == FileKind::Readable && readsWhole(text)) {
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
        return makeUnkeptConfig(kind == FileKind::Readable ? text : std::string());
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
