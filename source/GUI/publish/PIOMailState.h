#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace GUI
{

/// What e-mail publishing keeps between sendings: the name of the launcher
/// that opens the user's mail client with a file attached ("xdg-email",
/// found on PATH), the launchers still running, and the private folders that
/// hold the attachments.
///
/// A launcher returns before (or while) the mail client reads the file, so
/// an attachment stays in its folder (made with mkdtemp, readable by the user
/// only) until this object is destroyed, at the program's end; the
/// destructor removes the files and folders it made. Launchers are never
/// waited for: `collectEnded` looks for those that have ended without
/// blocking. GUI thread only.
class PIOMailState
{
public:
    explicit PIOMailState(std::string launcher = "xdg-email");
    ~PIOMailState();

    PIOMailState(const PIOMailState&) = delete;
    PIOMailState& operator=(const PIOMailState&) = delete;

    const std::string& getLauncher() const { return launcher; }

    /// Makes a new private folder for one attachment under `temporaryFolder`
    /// and returns its path, or an empty text when that fails.
    std::string makeAttachmentFolder(const std::string& temporaryFolder);
    /// Remembers a file to remove at the end.
    void keepFile(const std::string& path);
    /// Removes `path` and, when empty then, its folder now (a sending that
    /// failed).
    void discardFile(const std::string& path);

    /// Starts the launcher with "--attach" and `path` as separate arguments
    /// (never through a shell). 0 when it started, else 100 (no launcher).
    int launch(const std::string& path);

    /// The result codes of the launchers that have ended since the last
    /// call (`mapMailLauncherStatus`), in no particular order; never blocks.
    std::vector<int> collectEnded();
    bool hasRunningLaunchers() const { return !running.empty(); }

private:
    std::string launcher;
    std::vector<pid_t> running;
    std::vector<std::string> files;
    std::vector<std::string> folders;
};

/// The result code of a launcher that ended with the wait status `status`:
/// exit 0 is 0 (the mail client took the file); exit 3 (a required tool is
/// missing) 101; exit 2 or 5 (the file could not be found or read) 107; any
/// other exit n is 200 + n, and a launcher killed by signal s 328 + s.
int mapMailLauncherStatus(int status);

} // namespace GUI
