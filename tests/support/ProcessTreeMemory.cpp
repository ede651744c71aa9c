/*
 * Adds up memory from Linux's /proc: resident pages of this process and its direct children, plus
 * the blocks of the memory files this process has open. `PeakSampler` repeats that sum on its own
 * thread and keeps the maximum, so a peak shorter than the gap between two samples can be missed.
 */
#include "support/ProcessTreeMemory.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace ProcessTreeMemory
{
std::uint64_t residentBytes(const std::string& pid)
{
    std::ifstream statm("/proc/" + pid + "/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    // The second field is the resident size in pages: 250 pages of 4096 bytes make 1024000 bytes.
    // If the file cannot be read, `resident` stays 0 and so does the result.
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

std::uint64_t treeBytes()
{
    std::uint64_t bytes = residentBytes("self");
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // The kernel lists children under the thread that started them, so the lists of all this
    // process's threads are read.
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream children(task.path() / "children");
        std::string pid;
        while (children >> pid) {
            // A library's fork that has not started its program yet holds
            // this process's own pages, shared, not memory of its own.
            std::error_code gone;
            if (!self.empty() && std::filesystem::read_symlink("/proc/" + pid + "/exe", gone) == self)
                continue;
            bytes += residentBytes(pid);
        }
    }
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code gone;
        const std::string target = std::filesystem::read_symlink(fd.path(), gone).string();
        struct stat status;
        // `st_blocks` counts 512-byte units really allocated, so a file made large but not yet
        // written adds little.
        if (!gone && target.rfind("/memfd:", 0) == 0 && ::stat(fd.path().c_str(), &status) == 0)
            bytes += static_cast<std::uint64_t>(status.st_blocks) * 512;
    }
    return bytes;
}

PeakSampler::PeakSampler() : first(treeBytes()), peak(first)
{
    // Until `stop` has joined this thread, it alone writes `peak`, so reading the maximum and
    // storing it in two steps loses nothing.
    sampler = std::thread([this] {
        while (!done) {
            peak = std::max<std::uint64_t>(peak, treeBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

PeakSampler::~PeakSampler()
{
    stop();
}

std::uint64_t PeakSampler::stop()
{
    // After the first call the thread is no longer joinable, so a second call, or the destructor
    // after `stop`, just answers the same peak.
    if (sampler.joinable()) {
        done = true;
        sampler.join();
        peak = std::max<std::uint64_t>(peak, treeBytes());
    }
    return peak;
}
} // namespace ProcessTreeMemory
