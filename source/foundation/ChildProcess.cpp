#include "foundation/ChildProcess.h"

#include "foundation/Exception.h"
#include "foundation/TimeLeft.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ProcessingEngine
{
namespace
{
/// Frees a posix_spawn attribute or file-action set on every way out.
struct SpawnSetup
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

[[noreturn]] void throwStartFailure(int error)
{
    throw Exception(ET_UNKNOWN,
                    "ProcessingEngine::ChildProcess: cannot start the program: " + std::string(std::strerror(error)));
}
} // namespace

ChildProcess::ChildProcess(const std::string& executable, const std::vector<std::string>& arguments, int input,
                           int output)
{
    SpawnSetup setup;
    // The descriptors are first copied above both, so that an input or output
    // that happens to be 0 or 1 is not replaced by the other's dup2.
    const int inputCopy = std::max(input, output) + 1;
    const int outputCopy = inputCopy + 1;
    int error = posix_spawn_file_actions_adddup2(&setup.actions, input, inputCopy);
    error = error ? error : posix_spawn_file_actions_adddup2(&setup.actions, output, outputCopy);
    error = error ? error : posix_spawn_file_actions_adddup2(&setup.actions, inputCopy, STDIN_FILENO);
    error = error ? error : posix_spawn_file_actions_adddup2(&setup.actions, outputCopy, STDOUT_FILENO);
    error = error ? error : posix_spawn_file_actions_addopen(&setup.actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Descriptors opened without close-on-exec (by libraries, or by threads
    // racing this spawn) must not reach the child either.
    error = error ? error : posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
    // Signal handling of this process (blocked signals, handlers set to
    // ignore) is not the child's.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    error = error ? error : posix_spawnattr_setsigmask(&setup.attributes, &none);
    error = error ? error : posix_spawnattr_setsigdefault(&setup.attributes, &all);
    error = error ? error : posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (error) {
        throwStartFailure(error);
    }
    std::vector<std::string> words;
    words.reserve(arguments.size() + 1);
    words.push_back(executable);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    error = posix_spawn(&pid, executable.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (error) {
        pid = -1;
        throwStartFailure(error);
    }
    try {
        reaper = std::thread([this] { reap(); });
    } catch (...) {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        throwStartFailure(EAGAIN);
    }
}

ChildProcess::~ChildProcess()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!ended) {
            ::kill(pid, SIGKILL);
        }
    }
    reaper.join();
}

void ChildProcess::reap()
{
    // Waits for the end without reaping, so that the process id stays the
    // child's (a zombie's) until `ended` says otherwise: a kill under the
    // lock can never reach another process that got the id since.
    siginfo_t info;
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> lock(mutex);
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    ended = true;
    endedChanged.notify_all();
}

bool ChildProcess::hasEnded()
{
    std::lock_guard<std::mutex> lock(mutex);
    return ended;
}

std::uint64_t ChildProcess::inputOutputBytes() const
{
    // The pid is the child's (a zombie's at worst) until `ended` is set.
    std::FILE* io = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r");
    if (!io) {
        return 0;
    }
    std::uint64_t total = 0;
    char line[128];
    while (std::fgets(line, sizeof line, io)) {
        unsigned long long value = 0;
        if (std::sscanf(line, "rchar: %llu", &value) == 1 || std::sscanf(line, "wchar: %llu", &value) == 1) {
            total += value;
        }
    }
    std::fclose(io);
    return total;
}

ChildProcess::Ending ChildProcess::wait(std::chrono::steady_clock::duration stallLimit,
                                        const std::atomic<bool>* cancelled, std::atomic<std::uint64_t>* delivered,
                                        const Clock& clock)
{
    Ending ending;
    const auto read = [&clock] { return clock ? clock() : std::chrono::steady_clock::now(); };
    std::unique_lock<std::mutex> lock(mutex);
    std::uint64_t seen = ended ? 0 : inputOutputBytes();
    auto lastDelivery = read();
    while (!ended) {
        const auto now = read();
        const std::uint64_t bytes = inputOutputBytes();
        if (bytes != seen) {
            seen = bytes;
            lastDelivery = now;
            if (delivered) {
                ++*delivered;
            }
        }
        // Rounded up: with 0.4 ms left the child still has its 0.4 ms.
        const std::int64_t left = TimeLeft::wholeMilliseconds(lastDelivery + stallLimit, now);
        const bool cancelNow = cancelled && cancelled->load();
        if (left <= 0 || cancelNow) {
            ::kill(pid, SIGKILL);
            ending.timedOut = !cancelNow;
            ending.cancelled = cancelNow;
            endedChanged.wait(lock, [this] { return ended; });
            break;
        }
        // A cancel is a flag, not an event: looked at every 20 ms; the
        // child's counts at least every 200 ms.
        const std::int64_t slice = cancelled ? 20 : 200;
        endedChanged.wait_for(lock, std::chrono::milliseconds(std::min(left, slice)));
    }
    ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    ending.exited = !ending.timedOut && !ending.cancelled && WIFEXITED(status);
    ending.exitCode = ending.exited ? WEXITSTATUS(status) : -1;
    ending.peakResidentBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    ending.systemSeconds =
        static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    ending.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6 +
                        ending.systemSeconds;
    return ending;
}
} // namespace ProcessingEngine
