/*
 * Makes private folders for attachments, starts the mail launcher on them and gathers the
 * launchers' results later. A folder is recorded as soon as it exists, a file only once keepFile
 * is called, and the destructor clears whatever is still recorded. launch records each child it
 * starts, and collectEnded has to be called from time to time to reap those that have ended and
 * turn their statuses into result codes.
 */
#include "GUI/publish/PIOMailState.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

extern char** environ;

namespace GUI
{

PIOMailState::PIOMailState(std::string theLauncher) : launcher(std::move(theLauncher)) {}

PIOMailState::~PIOMailState()
{
    // Files go first, because rmdir removes only empty folders.
    for (const std::string& file : files)
        ::unlink(file.c_str());
    for (const std::string& folder : folders)
        ::rmdir(folder.c_str());
}

std::string PIOMailState::makeAttachmentFolder(const std::string& temporaryFolder)
{
    std::string pattern = temporaryFolder;
    if (pattern.empty() || pattern.back() != '/')
        pattern += '/';
    pattern += "lumaret-mail-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer, which
    // afterwards holds the real name.
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700.
    if (!::mkdtemp(buffer.data()))
        return std::string();
    folders.emplace_back(buffer.data());
    return folders.back();
}

void PIOMailState::keepFile(const std::string& path)
{
    files.push_back(path);
}

void PIOMailState::discardFile(const std::string& path)
{
    ::unlink(path.c_str());
    // After a failed sending the path was never kept, and this then removes nothing.
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = path.substr(0, slash);
    const auto found = std::find(folders.begin(), folders.end(), folder);
    // The folder is forgotten only if rmdir worked; otherwise the destructor tries again.
    if (found != folders.end() && ::rmdir(folder.c_str()) == 0)
        folders.erase(found);
}

int PIOMailState::launch(const std::string& path)
{
    // The argument list takes pointers to non-const char, hence the writable copies. They must
    // live until the spawn call returns.
    std::vector<char> program(launcher.begin(), launcher.end());
    program.push_back('\0');
    std::vector<char> option{'-', '-', 'a', 't', 't', 'a', 'c', 'h', '\0'};
    std::vector<char> file(path.begin(), path.end());
    file.push_back('\0');
    char* const arguments[] = {program.data(), option.data(), file.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp reports a launcher that cannot be executed (not on PATH,
    // not executable) as its result, not as an exit status of the child.
    if (::posix_spawnp(&pid, program.data(), nullptr, nullptr, arguments, environ) != 0)
        return 100;
    running.push_back(pid);
    return 0;
}

std::vector<int> PIOMailState::collectEnded()
{
    std::vector<int> codes;
    for (auto it = running.begin(); it != running.end();) {
        int status = 0;
        const pid_t ended = ::waitpid(*it, &status, WNOHANG);
        // 0 means the child is still running, so it stays listed for the next call.
        if (ended == 0) {
            ++it;
            continue;
        }
        // ended == -1: the child is gone already (reaped elsewhere); nothing
        // can be told about it.
        if (ended == *it)
            codes.push_back(mapMailLauncherStatus(status));
        // erase returns the next element, so the iterator is not advanced here.
        it = running.erase(it);
    }
    return codes;
}

int mapMailLauncherStatus(int status)
{
    // A launcher killed by signal 9 gives 337.
    if (WIFSIGNALED(status))
        return 328 + WTERMSIG(status);
    // A status that is neither a signal nor a normal exit is treated as exit 1, which gives 201.
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    switch (exitCode) {
    case 0:
        return 0;
    case 3:
        return 101;
    case 2:
    case 5:
        return 107;
    default:
        return 200 + exitCode;
    }
}

} // namespace GUI
