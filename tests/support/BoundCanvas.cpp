/*
 * Clears and binds an off-screen frame buffer on construction, unbinds it on destruction, and
 * reads its pixels back for `expectCanvas` to compare. Reading uses whichever buffer is bound, so
 * `pixels` must be called while this canvas is the innermost one.
 */
#include "support/BoundCanvas.h"

#include <gtest/gtest.h>

#include <cstdlib>

BoundCanvas::BoundCanvas() : frameBuffer(0, 0, kSize, kSize, 1, GL_RGBA8)
{
    frameBuffer.beginDraw();
    // Saves the clear colour, so that the caller's own value is back after this clear.
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glPopAttrib();
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

BoundCanvas::~BoundCanvas()
{
    frameBuffer.endDraw();
}

std::vector<GLubyte> BoundCanvas::pixels() const
{
    std::vector<GLubyte> texels(kSize * kSize * 4);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return texels;
}

void expectCanvas(const std::vector<GLubyte>& canvas,
                  const std::function<bool(int x, int y, std::array<int, 4>& want)>& expected, int tolerance)
{
    int mismatches = 0;
    for (int y = 0; y < BoundCanvas::kSize; ++y) {
        for (int x = 0; x < BoundCanvas::kSize; ++x) {
            std::array<int, 4> want{0, 0, 0, 0};
            // `expected` may have written to `want` before answering false, so it is reset.
            if (!expected(x, y, want))
                want = {0, 0, 0, 0};
            const std::size_t i = (static_cast<std::size_t>(y) * BoundCanvas::kSize + x) * 4;
            const std::array<int, 4> got = {canvas[i], canvas[i + 1], canvas[i + 2], canvas[i + 3]};
            bool same = true;
            for (int c = 0; c < 4; ++c)
                same = same && std::abs(got[c] - want[c]) <= tolerance;
            // `mismatches` rises for each differing pixel, but only the first five are printed.
            if (!same && ++mismatches <= 5) {
                ADD_FAILURE() << "canvas pixel (" << x << ", " << y << ") is " << got[0] << "," << got[1] << ","
                              << got[2] << "," << got[3] << " instead of " << want[0] << "," << want[1] << ","
                              << want[2] << "," << want[3];
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
