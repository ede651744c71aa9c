#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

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
/// Owns the child: a child still running when the object goes is killed and
/// reaped. Not for use from several threads at once.
class ChildProcess
{
public:
    /// How the child ended.
    struct Ending
    {
        /// It returned from main or called exit; `exitCode` is then its code.
        bool exited = false;
        int exitCode = -1;
        /// It ran past the deadline and was killed.
        bool timedOut = false;
        /// The wait was cancelled and the child killed.
        bool cancelled = false;
        /// Its largest resident size, as the kernel accounted it.
        std::uint64_t peakResidentBytes = 0;
        /// The processor time it took, user and system.
        double cpuSeconds = 0.0;
    };

    /// Starts `executable` with `arguments` (its argv[1] onwards) and this
    /// process's environment. Throws `Exception` (`ET_UNKNOWN`, the system's
    /// reason in the details) when it cannot be started.
    ChildProcess(const std::string& executable, const std::vector<std::string>& arguments, int input, int output);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// Waits for the child to end, killing it at `deadline`, or as soon as
    /// `cancelled` (may be null; read from any thread) turns true, which is
    /// noticed within about 20 ms. Call once.
    Ending wait(std::chrono::steady_clock::time_point deadline, const std::atomic<bool>* cancelled = nullptr);

private:
    pid_t pid = -1;
    int pidFd = -1;
};
} // namespace ProcessingEngine
