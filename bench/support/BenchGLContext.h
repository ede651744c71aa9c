#pragma once

#include <string>

/// The OpenGL context of a benchmark program: a legacy (compatibility
/// profile) GLX context on a small pbuffer of the X display named by
/// $DISPLAY, made current on the calling thread on first use and kept until
/// the program ends, with GLEW initialised. Benchmarks that need OpenGL call
/// `ensureBenchGLContext` first and skip with the returned reason when it
/// fails (run them under xvfb-run on a machine without a display).
///
/// Returns an empty text once the context is current, otherwise why not.
std::string ensureBenchGLContext();
