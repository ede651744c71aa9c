#pragma once

#include <filesystem>
#include <map>
#include <thread>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport
{

/// Tells of every open of the files and folders it watches (inotify),
/// wherever it came from and however soon the file was closed again. The
/// closes are watched too: inotify tells two opens in a row as one.
class OpenWatch
{
public:
    OpenWatch() : events(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch()
    {
        if (events >= 0)
            ::close(events);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    /// False when `path` cannot be watched.
    bool watch(const std::filesystem::path& path)
    {
        const int watched = events < 0 ? -1 : ::inotify_add_watch(events, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
        if (watched >= 0)
            paths[watched] = path;
        return watched >= 0;
    }

    /// The opens of each watched path since the last call; a path not opened
    /// is not there.
    std::map<std::filesystem::path, int> takeOpens()
    {
        std::map<std::filesystem::path, int> opens;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t length; (length = ::read(events, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++opens[paths[event->wd]];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return opens;
    }

private:
    int events;
    std::map<int, std::filesystem::path> paths;
};

/// A named pipe with a writer ready: a reader that opens it finds it empty
/// at once instead of waiting for a writer for ever, so that a test of a
/// reader that must never open it cannot hang.
class PipeWithAWriter
{
public:
    explicit PipeWithAWriter(const std::filesystem::path& where) : path(where)
    {
        made = ::mkfifo(path.c_str(), 0600) == 0;
        if (made)
            writer = std::thread([where] { ::close(::open(where.c_str(), O_WRONLY | O_CLOEXEC)); });
    }
    ~PipeWithAWriter()
    {
        // Lets the writer go, if no reader came.
        if (writer.joinable()) {
            const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            writer.join();
            if (reader >= 0)
                ::close(reader);
        }
    }
    PipeWithAWriter(const PipeWithAWriter&) = delete;
    PipeWithAWriter& operator=(const PipeWithAWriter&) = delete;

    const std::filesystem::path path;
    bool made = false;

private:
    std::thread writer;
};

} // namespace TestSupport
