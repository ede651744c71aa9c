#include "foundation/ChildProcess.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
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

/// A shell that says its process id on `output` and then waits for a line
/// on `input`: once its own input and output counts show that line's
/// bytes, it does nothing more of either until the test writes to it.
class QuietShell
{
public:
    QuietShell()
    {
        const char* script = "echo $$; while read line; do echo \"$line\"; done";
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        toChild = in[1];
        fromChild = out[0];
        child = std::make_unique<ChildProcess>("/bin/sh", std::vector<std::string>{"-c", script}, in[0], out[1]);
        ::close(in[0]);
        ::close(out[1]);
        const std::string line = readLine();
        pid = std::atol(line.c_str());
        // The line can be read before the kernel has counted its writing:
        // the shell is quiet once the count holds it.
        const std::uint64_t written = line.size() + 1;
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (writtenBytes() < written) {
            if (std::chrono::steady_clock::now() > until)
                throw std::runtime_error("the shell's output is never counted");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~QuietShell()
    {
        closeInput();
        ::close(fromChild);
    }

    /// Sends a line and waits until the shell has echoed it.
    void echo()
    {
        const char line[] = "x\n";
        ASSERT_EQ(::write(toChild, line, 2), 2);
        EXPECT_EQ(readLine(), "x");
    }
    void closeInput()
    {
        if (toChild >= 0)
            ::close(toChild);
        toChild = -1;
    }

    std::unique_ptr<ChildProcess> child;

private:
    std::string readLine()
    {
        std::string line;
        char c = 0;
        while (::read(fromChild, &c, 1) == 1 && c != '\n')
            line += c;
        return line;
    }
    std::uint64_t writtenBytes() const
    {
        std::FILE* io = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r");
        if (!io)
            return 0;
        unsigned long long value = 0;
        char text[128];
        while (std::fgets(text, sizeof text, io))
            if (std::sscanf(text, "wchar: %llu", &value) == 1)
                break;
        std::fclose(io);
        return value;
    }

    int toChild = -1;
    int fromChild = -1;
    long pid = 0;
};

TEST(ChildProcess, AChildThatKeepsDeliveringIsNeverCutOffAndOneThatStopsIs)
{
    // The wait's clock is the test's, and moves only when the test moves it:
    // 0.15 s once the wait has seen each of the child's outputs, eight times
    // over (1.2 s in all) against a limit of 0.4 s: slow, never stalled (the
    // wait may take a reading just before a move and the output just after
    // it, so an output can count as up to two moves old). Then the same
    // child stops delivering: killed once the limit has passed since its
    // last output.
    struct Row
    {
        const char* name;
        bool stalls;
    };
    const Row rows[] = {{"delivers to its end", false}, {"delivers, then stalls", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuietShell shell;
        std::atomic<std::int64_t> elapsedMs{0};
        std::atomic<int> clockReadings{0};
        const auto start = std::chrono::steady_clock::now();
        const ChildProcess::Clock clock = [&] {
            ++clockReadings;
            return start + std::chrono::milliseconds(elapsedMs.load());
        };
        std::atomic<std::uint64_t> delivered{0};
        ChildProcess::Ending ending;
        std::atomic<bool> waited{false};
        std::thread waiter([&] {
            ending = shell.child->wait(std::chrono::milliseconds(400), nullptr, &delivered, clock);
            waited = true;
        });
        // A failed assertion below leaves the test here: the shell ends with
        // its input, and the wait with it.
        struct Join
        {
            QuietShell& shell;
            std::thread& waiter;
            ~Join()
            {
                shell.closeInput();
                if (waiter.joinable())
                    waiter.join();
            }
        } join{shell, waiter};
        const auto waitFor = [](const std::function<bool()>& condition) {
            // Only a guard against a hang: each condition follows from what
            // the test did, however busy the machine.
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
            while (!condition() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return condition();
        };
        // The wait counts the child's input and output from its first
        // reading of the clock on: an output before it would not be seen.
        ASSERT_TRUE(waitFor([&] { return clockReadings > 0; }));
        for (int i = 0; i < 8; ++i) {
            const std::uint64_t before = delivered;
            shell.echo();
            ASSERT_TRUE(waitFor([&] { return delivered > before; })) << "the wait saw the output";
            elapsedMs += 150;
        }
        if (row.stalls)
            elapsedMs += 400;
        else
            shell.closeInput();
        ASSERT_TRUE(waitFor([&] { return waited.load(); }));
        waiter.join();
        EXPECT_EQ(ending.timedOut, row.stalls);
        EXPECT_EQ(ending.exited, !row.stalls);
        EXPECT_GE(delivered.load(), 8u);
    }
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
    // reading does not depend on how busy the machine is. Its first reading
    // is the wait's start, an hour before the limit ends. The child has
    // loaded itself before (reading its libraries would move the limit to
    // the reading of the moment) and reads and writes nothing meanwhile. A
    // child killed before the clock reached the end has used fewer readings.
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
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::hours(1);
        const std::size_t atStart = 1;
        std::vector<microseconds> readings(atStart, -std::chrono::hours(1));
        readings.insert(readings.end(), row.readings.begin(), row.readings.end());
        std::size_t read = 0;
        const ChildProcess::Clock clock = [&] {
            const microseconds at = readings[std::min(read, readings.size() - 1)];
            ++read;
            return deadline + at;
        };
        QuietShell shell;
        const ChildProcess::Ending ending = shell.child->wait(std::chrono::hours(1), nullptr, nullptr, clock);
        EXPECT_TRUE(ending.timedOut);
        EXPECT_FALSE(ending.exited);
        EXPECT_EQ(read, row.readingsAtTheKill + atStart);
    }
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
