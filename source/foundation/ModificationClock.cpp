/*
 * Hands out stamps from one atomic counter: fetch_add returns the old value, so the first tick
 * gives 1.
 */
#include "foundation/ModificationClock.h"

#include <atomic>

namespace ProcessingEngine
{
namespace
{
std::atomic<std::uint64_t> latest{0};
} // namespace

std::uint64_t ModificationClock::tick()
{
    return latest.fetch_add(1) + 1;
}

std::uint64_t ModificationClock::now()
{
    return latest.load();
}
} // namespace ProcessingEngine
