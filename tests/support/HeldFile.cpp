#include "support/HeldFile.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>

namespace TestSupport
{

struct HeldFile::State
{
    dev_t device = 0;
    ino_t inode = 0;
    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    int held = 0;

    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex);
        ++held;
        changed.notify_all();
        changed.wait(lock, [this] { return opened; });
        --held;
    }
};

namespace
{
/// The gates that hold now; `gateCount` lets reads pass without a lock while
/// there are none.
std::mutex gatesMutex;
std::vector<std::shared_ptr<HeldFile::State>> gates;
std::atomic<int> gateCount{0};

/// Holds the calling thread while a gate holds the file behind `fd`.
void holdIfGated(int fd)
{
    struct stat status;
    if (fd < 0 || ::fstat(fd, &status) != 0)
        return;
    std::shared_ptr<HeldFile::State> gate;
    {
        const std::lock_guard<std::mutex> lock(gatesMutex);
        for (const auto& candidate : gates)
            if (candidate->device == status.st_dev && candidate->inode == status.st_ino)
                gate = candidate;
    }
    if (gate)
        gate->hold();
}
} // namespace

HeldFile::HeldFile(const std::string& path) : state(std::make_shared<State>())
{
    struct stat status;
    if (::stat(path.c_str(), &status) == 0) {
        state->device = status.st_dev;
        state->inode = status.st_ino;
    } else {
        state->opened = true;
    }
    const std::lock_guard<std::mutex> lock(gatesMutex);
    gates.push_back(state);
    ++gateCount;
}

HeldFile::~HeldFile()
{
    open();
}

void HeldFile::open()
{
    {
        const std::lock_guard<std::mutex> lock(gatesMutex);
        const auto at = std::find(gates.begin(), gates.end(), state);
        if (at != gates.end()) {
            gates.erase(at);
            --gateCount;
        }
    }
    const std::lock_guard<std::mutex> lock(state->mutex);
    state->opened = true;
    state->changed.notify_all();
}

int HeldFile::heldNow()
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return state->held;
}

} // namespace TestSupport

// Stands in for the C library's `fread` in the test program (the program's
// libraries, libjpeg among them, bind to it) and hands every read on to the
// library's own, after a gate that holds the file lets it pass.
extern "C" std::size_t fread(void* buffer, std::size_t size, std::size_t count, std::FILE* stream)
{
    using Read = std::size_t (*)(void*, std::size_t, std::size_t, std::FILE*);
    static const Read libraryRead = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "fread"));
    if (TestSupport::gateCount.load() > 0 && stream)
        TestSupport::holdIfGated(::fileno(stream));
    return libraryRead(buffer, size, count, stream);
}
