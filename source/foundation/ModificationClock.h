#pragma once

#include <cstdint>

namespace ProcessingEngine
{
/// One process-wide counter that orders changes of images and operator
/// parameters: every change takes a new, larger stamp, so "changed since"
/// is a comparison with a stamp read earlier. Stamp 0 is never handed out.
/// Any thread.
namespace ModificationClock
{
/// A new stamp, larger than every stamp handed out before.
std::uint64_t tick();
/// The latest stamp handed out (0 before the first).
std::uint64_t now();
} // namespace ModificationClock
} // namespace ProcessingEngine
