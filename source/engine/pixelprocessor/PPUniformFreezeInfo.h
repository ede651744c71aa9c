#pragma once

#include <ios>

namespace ProcessingEngine
{
/// Whether a uniform parameter is written into the shader as a constant with
/// its current value instead of being declared a uniform, and where the value
/// literal starts and ends in the generated source (filled in by the
/// generator whenever it writes a frozen value). A missing record counts as
/// not frozen.
struct PPUniformFreezeInfo
{
    bool frozen = false;
    std::streamoff literalStart = 0;
    std::streamoff literalEnd = 0;
};
} // namespace ProcessingEngine
