#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

namespace ProcessingEngine
{
/// A helper program of Lumaret's running as a child process, given nothing of
/// this process's but two descriptors: `input` becomes its standard input,
/// `output` its standard output, its standard error is /dev/null and every
/// other descriptor is closed in it, whether or not it was opened
/// close-on-exec. The child is started with posix_spawn, so none of this
/// process's code runs in it: starting one is safe from any thread of a
/// threaded program, and costs the same however large this process is.
///
/// Owns the child, and a thread of its own that reaps it the moment it ends,
/// whether or not anyone waits for it then (a child that dies unwaited never
/// lingers as a zombie). A child still running when the object goes is
/// killed and reaped. Not for use from several threads at once.
class ChildProcess
{
public:
    /// How the child ended.
    struct Ending
    {
        /// It returned from main or called exit; `exitCode` is then its code.
        bool exited = false;
        int exitCode = -1;
        /// The signal that ended it (0 when it exited): a crash, or a kill by
        /// another program or the system.
        int signal = 0;
        /// It ran past the deadline and was killed.
        bool timedOut = false;
        /// The wait was cancelled and the child killed.
        bool cancelled = false;
        /// Its largest resident size, as the kernel accounted it: never less
        /// than this process's own largest size when the child was started
        /// (the kernel counts the memory the two share until the child's
        /// program starts as the child's).
        std::uint64_t peakResidentBytes = 0;
        /// The processor time it took, user and system, and the part of it
        /// spent in the system (in its system calls).
        double cpuSeconds = 0.0;
        double systemSeconds = 0.0;
    };

    /// Reads the time against which `wait` measures its limit; empty means
    /// `std::chrono::steady_clock::now`.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    /// Starts `executable` with `arguments` (its argv[1] onwards) and this
    /// process's environment. Throws `Exception` (`ET_UNKNOWN`, the system's
    /// reason in the details) when it cannot be started.
    ChildProcess(const std::string& executable, const std::vector<std::string>& arguments, int input, int output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Waits for the child to end. It is killed once it has gone
    /// `stallLimit` by `clock` without input or output (not a byte read or
    /// written, as the kernel counts them for it; a child that works on what
    /// it read without writing counts as stalled too), never sooner: the
    /// time left is waited in whole milliseconds rounded up, and the counts
    /// are looked at again before the kill. It is killed as soon as
    /// `cancelled` (may be null; read from any thread) turns true, which is
    /// noticed within about 20 ms. `delivered` (may be null) is raised each
    /// time its input and output are seen to have grown. Where the system
    /// shows no counts for it, the limit runs from the wait's start. Call
    /// once.
    Ending wait(std::chrono::steady_clock::duration stallLimit, const std::atomic<bool>* cancelled = nullptr,
                std::atomic<std::uint64_t>* delivered = nullptr, const Clock& clock = Clock());

    /// Whether the child has ended (it is reaped by then).
    bool hasEnded();

private:
    void reap();
    /// The bytes the child has read and written so far (/proc/PID/io); 0
    /// where the system does not tell. Under `mutex`, before `ended`.
    std::uint64_t inputOutputBytes() const;

    pid_t pid = -1;
    std::mutex mutex;
    std::condition_variable endedChanged;
    /// Under `mutex`: set by the reaping thread once the child is reaped,
    /// with how it ended; until then `pid` names the child.
    bool ended = false;
    int status = 0;
    struct rusage usage
    {};
    std::thread reaper;
};
} // namespace ProcessingEngine
