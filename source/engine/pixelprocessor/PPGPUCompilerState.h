#pragma once

#include "engine/pixelprocessor/PPCompilerState.h"

#include <locale>
#include <sstream>

namespace ProcessingEngine
{
/// The state of one GLSL generation: the stream that collects the whole
/// fragment-shader source, and the statement terminator. The assignment and
/// the unary operations write the terminator after themselves when it is not
/// 0; the for-loop header and the assignment set it to 0 while they write
/// their operands, so that only the outermost statement is terminated.
class PPGPUCompilerState : public PPCompilerState
{
public:
    /// The stream writes in the C locale whatever the program's locale is: a
    /// decimal comma or digit grouping must never reach a shader.
    PPGPUCompilerState() { stream.imbue(std::locale::classic()); }
    ~PPGPUCompilerState() override = default;

    std::ostringstream stream;
    char terminator = ';';
};
} // namespace ProcessingEngine
