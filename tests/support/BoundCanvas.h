#pragma once

#include "foundation/GLFrameBuffer.h"

#include <GL/glew.h>

#include <array>
#include <functional>
#include <vector>

/// An off-screen RGBA8 canvas of 32 x 32 pixels (a frame buffer with a colour
/// render buffer of its own), cleared to transparent black and bound, with a
/// viewport of its size, for the life of the object. Draws are modulated by
/// the current colour, so the constructor sets it to opaque white. Needs the
/// current OpenGL context; canvases nest like the frame buffers they are.
class BoundCanvas
{
public:
    static constexpr int kSize = 32;

    BoundCanvas();
    ~BoundCanvas();

    BoundCanvas(const BoundCanvas&) = delete;
    BoundCanvas& operator=(const BoundCanvas&) = delete;

    /// Every pixel as RGBA bytes, rows bottom-up without padding.
    std::vector<GLubyte> pixels() const;

private:
    ProcessingEngine::GLFrameBuffer frameBuffer;
};

/// Expects every pixel of a canvas read-back (`BoundCanvas::pixels`) to be
/// the colour `expected` puts into its last argument where it answers true
/// for (x, y), and transparent black elsewhere, each component within
/// `tolerance`. The first few mismatches are reported with their position.
void expectCanvas(const std::vector<GLubyte>& canvas,
                  const std::function<bool(int x, int y, std::array<int, 4>& want)>& expected, int tolerance = 0);
