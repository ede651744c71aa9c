#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

/// What this process and the processes it started hold in memory, for tests
/// that bound the peak of an open.
namespace ProcessTreeMemory
{
/// Resident bytes of the process `pid` ("self" for this one) now; 0 when it
/// has gone.
std::uint64_t residentBytes(const std::string& pid);

/// What this process holds in memory now, in all: its own resident pages,
/// its children's (a decoder, and the one started for the next file; not a
/// fork that still runs this program, whose pages are this process's), and
/// the shared memory files it has open, where a decoder's pixels wait until
/// this process takes them (pages written to such a file are resident in no
/// process).
std::uint64_t treeBytes();

/// Samples `treeBytes` every 2 ms on a thread of its own from construction
/// until `stop`, keeping the largest; the first sample is taken before the
/// constructor returns.
class PeakSampler
{
public:
    PeakSampler();
    ~PeakSampler();
    PeakSampler(const PeakSampler&) = delete;
    PeakSampler& operator=(const PeakSampler&) = delete;

    /// Ends the sampling (after one last sample) and answers the peak.
    std::uint64_t stop();
    /// The first sample.
    std::uint64_t start() const { return first; }

private:
    std::uint64_t first;
    std::atomic<std::uint64_t> peak;
    std::atomic<bool> done{false};
    std::thread sampler;
};
} // namespace ProcessTreeMemory
