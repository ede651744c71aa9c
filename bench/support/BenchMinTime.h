#pragma once

#include <cstdlib>

/// The least time a benchmark with its own minimum runs for: `seconds`, or a
/// single short round when LUMARET_BENCH_SHORT_RUN is set (the check that every
/// benchmark program ends by itself sets it; the figures then mean nothing).
inline double benchMinTime(double seconds)
{
    return std::getenv("LUMARET_BENCH_SHORT_RUN") ? 0.001 : seconds;
}
