#pragma once

namespace benchmark
{
class State;
}

/// The OpenGL context of a benchmark program: a legacy GLX context on a small
/// pbuffer of the X display named by $DISPLAY (benchmarks run under xvfb-run
/// like the GL tests), made current on the calling thread with GLEW set up.
/// Made on the first call and kept for the program's life; at exit the
/// program-wide buffer pools are emptied while it is still current.
namespace BenchGLContext
{
/// Makes sure the context exists and is current; false (with a message on
/// stderr) when none can be had.
bool ensure();

/// `ensure`, and when there is no context marks `state` as skipped with an
/// error; a benchmark returns at once on false.
bool ensureFor(benchmark::State& state);
} // namespace BenchGLContext
