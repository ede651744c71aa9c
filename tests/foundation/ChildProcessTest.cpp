#include "foundation/ChildProcess.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
using namespace ProcessingEngine;

/// What the child wrote to a shared memory file given as its output.
std::string outputOf(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    off_t at = 0;
    while ((got = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return text;
}

TEST(ChildProcess, TheChildHasOnlyItsInputOutputAndErrorDescriptors)
{
    // A pipe opened without close-on-exec, as a library might: it must not
    // reach the child.
    int leaky[2];
    ASSERT_EQ(::pipe(leaky), 0);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = ::memfd_create("child-output", MFD_CLOEXEC);
    ASSERT_GE(output, 0);
    {
        // ls lists /proc/self/fd through a descriptor of its own (the
        // lowest free number, 3).
        ChildProcess child("/bin/ls", {"-l", "/proc/self/fd/"}, input, output);
        const ChildProcess::Ending ending = child.wait(std::chrono::seconds(30));
        EXPECT_TRUE(ending.exited);
        EXPECT_EQ(ending.exitCode, 0);
    }
    const std::string listing = outputOf(output);
    EXPECT_NE(listing.find(" 0 -> /dev/null"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" 1 -> /memfd:child-output"), std::string::npos) << listing;
    EXPECT_NE(listing.find(" 2 -> /dev/null"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("pipe:"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(" 4 -> "), std::string::npos) << listing;
    for (int fd : {leaky[0], leaky[1], input, output}) {
        ::close(fd);
    }
}

TEST(ChildProcess, AChildThatDeliversNothingForItsLimitIsKilled)
{
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ChildProcess child("/bin/sleep", {"20"}, input, output);
    const auto start = std::chrono::steady_clock::now();
    const ChildProcess::Ending ending = child.wait(std::chrono::milliseconds(200));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(ending.timedOut);
    EXPECT_FALSE(ending.exited);
    EXPECT_GE(seconds, 0.2);
    // Wide enough for a machine at load 30: the wait itself is one poll().
    EXPECT_LT(seconds, 30.0);
    ::close(input);
    ::close(output);
}

TEST(ChildProcess, AChildThatKeepsDeliveringIsNeverCutOffAndOneThatStopsIs)
{
    // Output every tenth of a second for a second and a half, against a
    // limit of 0.4 s: slow, never stalled. Then the same child stops
    // delivering: killed once the limit has passed since its last output.
    struct Row
    {
        const char* name;
        const char* script;
        bool killed;
    };
    const Row rows[] = {
        {"delivers to its end", "for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15; do echo x; sleep 0.1; done", false},
        {"delivers, then stalls", "for i in 1 2 3 4 5; do echo x; sleep 0.1; done; sleep 20", true},
    };
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<std::uint64_t> delivered{0};
        ChildProcess child("/bin/sh", {"-c", row.script}, input, output);
        const auto start = std::chrono::steady_clock::now();
        const ChildProcess::Ending ending = child.wait(std::chrono::milliseconds(400), nullptr, &delivered);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(ending.timedOut, row.killed);
        EXPECT_EQ(ending.exited, !row.killed);
        EXPECT_GT(delivered.load(), 2u);
        // Its deliveries alone took longer than the limit.
        EXPECT_GE(took, std::chrono::milliseconds(500));
    }
    ::close(input);
    ::close(output);
}

TEST(ChildProcess, NoLimitBetweenTwoWholeMillisecondsFiresEarly)
{
    // Limits that end between whole milliseconds, the kind a wait that
    // counted whole milliseconds down would end before; a limit that has
    // passed already kills at once.
    struct Row
    {
        const char* name;
        std::chrono::microseconds after;
    };
    const Row rows[] = {
        {"0.4 ms", std::chrono::microseconds(400)},
        {"1.6 ms", std::chrono::microseconds(1600)},
        {"20.9 ms", std::chrono::microseconds(20900)},
        {"100.5 ms", std::chrono::microseconds(100500)},
        {"passed 1 ms ago", std::chrono::microseconds(-1000)},
    };
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChildProcess child("/bin/sleep", {"20"}, input, output);
        const auto deadline = std::chrono::steady_clock::now() + row.after;
        const ChildProcess::Ending ending = child.wait(row.after);
        const auto late = std::chrono::steady_clock::now() - deadline;
        EXPECT_TRUE(ending.timedOut);
        EXPECT_FALSE(ending.exited);
        EXPECT_GE(late.count(), 0) << "killed " << std::chrono::duration<double, std::micro>(-late).count()
                                   << " us before its deadline";
    }
    ::close(input);
    ::close(output);
}

TEST(ChildProcess, IsNeverKilledBeforeItsClockReadsTheEndOfTheLimit)
{
    // The clock is the test's: it reads the instants of a row one after the
    // other (the last one from then on), so that what the wait makes of a
    // reading does not depend on how busy the machine is. Its first readings
    // are the wait's start, an hour before the limit ends, for the two
    // seconds in which the child loads itself (reading its libraries, which
    // moves the limit to the reading of the moment). A child killed before
    // the clock reached the end has used fewer readings.
    using std::chrono::microseconds;
    struct Row
    {
        const char* name;
        std::vector<microseconds> readings; // from the deadline
        std::size_t readingsAtTheKill;
    };
    const Row rows[] = {
        {"0.4 ms left: not yet", {microseconds(-400), microseconds(0)}, 2},
        {"1 us left: not yet", {microseconds(-1), microseconds(-1), microseconds(5)}, 3},
        {"1.6 ms, then 0.6 ms left", {microseconds(-1600), microseconds(-600), microseconds(0)}, 3},
        {"at the deadline", {microseconds(0)}, 1},
        {"past it", {microseconds(2500)}, 1},
    };
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
        // One at the wait's start, then one a look (every 0.2 s while an
        // hour is left).
        const std::size_t atStart = 11;
        std::vector<microseconds> readings(atStart, -std::chrono::hours(1));
        readings.insert(readings.end(), row.readings.begin(), row.readings.end());
        std::size_t read = 0;
        const ChildProcess::Clock clock = [&] {
            const microseconds at = readings[std::min(read, readings.size() - 1)];
            ++read;
            return deadline + at;
        };
        ChildProcess child("/bin/sleep", {"20"}, input, output);
        const ChildProcess::Ending ending = child.wait(std::chrono::hours(1), nullptr, nullptr, clock);
        EXPECT_TRUE(ending.timedOut);
        EXPECT_FALSE(ending.exited);
        EXPECT_EQ(read, row.readingsAtTheKill + atStart);
    }
    ::close(input);
    ::close(output);
}

TEST(ChildProcess, AChildThatDiesUnwaitedIsReapedAtOnce)
{
    // Nobody waits for it: it must not stay a zombie (which a signal 0 still
    // reaches) until someone does.
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // The shell tells its own process id, then crashes.
    ChildProcess child("/bin/sh", {"-c", "echo $$; kill -SEGV $$"}, input, pipe[1]);
    ::close(pipe[1]);
    char text[32] = {};
    ASSERT_GT(::read(pipe[0], text, sizeof text - 1), 0);
    const pid_t pid = static_cast<pid_t>(std::atol(text));
    ASSERT_GT(pid, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_NE(::kill(pid, 0), 0) << "still there (a zombie) a minute after it crashed";
    EXPECT_TRUE(child.hasEnded());
    const ChildProcess::Ending ending = child.wait(std::chrono::seconds(30));
    EXPECT_FALSE(ending.exited);
    EXPECT_EQ(ending.signal, SIGSEGV);
    ::close(pipe[0]);
    ::close(input);
}

TEST(ChildProcess, ExitCodeComesBackAndAMissingProgramThrows)
{
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    const int output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    {
        ChildProcess child("/bin/sh", {"-c", "exit 7"}, input, output);
        const ChildProcess::Ending ending = child.wait(std::chrono::seconds(30));
        EXPECT_TRUE(ending.exited);
        EXPECT_EQ(ending.exitCode, 7);
    }
    EXPECT_THROW(ChildProcess("/nonexistent/lumaret-program", {}, input, output), Exception);
    ::close(input);
    ::close(output);
}
} // namespace
