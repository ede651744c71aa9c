#pragma once

#include <gtest/gtest.h>

/// The one OpenGL context of a GL test program: a legacy (compatibility
/// profile) GLX context on a small pbuffer of the X display named by
/// $DISPLAY, made current on the main thread for the whole run, with GLEW
/// initialised once. The engine uses fixed-function state and ARB shader
/// objects, so a core-profile context would not do.
///
/// A program linked with the GL test main registers it before any test runs.
/// When no context can be had, SetUp ends the program with a failure, so
/// every test of the program fails: a GL test never skips.
class GLTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    /// True once SetUp has made the context current.
    static bool isReady();

    /// Makes the shared context current again on the calling thread (tests that
    /// deliberately release it use this to restore it).
    static bool makeCurrent();

    /// Releases the context from the calling thread (for tests of the
    /// "no current context" paths).
    static void releaseCurrent();

private:
    void makeContext();
};

/// Fixture of every GL test: asserts that the shared context is current and
/// that OpenGL reports no stale error before and after the test.
class GLContextFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
