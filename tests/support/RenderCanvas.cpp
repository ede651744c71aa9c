/*
 * Draws with OpenGL into an RGBA image of 8 bits per component instead of a window, and compares
 * the result with a reference. `draw` binds the canvas as the frame buffer's target, runs the
 * caller's drawing and can be called repeatedly to draw over what is there; `clear` starts afresh.
 * `readBack` copies the pixels to main memory, where `expectSameDrawing` can check them.
 */
#include "support/RenderCanvas.h"

#include "foundation/GLCopyState.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferUseHandle.h"
#include "foundation/GLMatrixScope.h"
#include "foundation/ImageGPUWriteHandle.h"

#include <gtest/gtest.h>

using namespace ProcessingEngine;

RenderCanvas::RenderCanvas(unsigned width, unsigned height)
    : canvas(std::make_shared<ImageGPU>(width, height, PF_RGBA, PET_UINT8, false, nullptr))
{
    clear();
}

void RenderCanvas::clear()
{
    canvas->clear();
}

void RenderCanvas::draw(const std::function<void()>& drawing)
{
    GLFrameBuffer frameBuffer(0, 0, static_cast<int>(canvas->getWidth()), static_cast<int>(canvas->getHeight()), 0,
                              GL_RGBA);
    GLFrameBufferUseHandle use(frameBuffer);
    ImageGPUWriteHandle write(*canvas);
    write.attachToFrameBuffer(&use);
    {
        GLCopyState state(GL_ENABLE_BIT);
        // With blending off, a drawing's colour and alpha replace the canvas's pixels unless the
        // drawing turns blending on itself.
        glDisable(GL_BLEND);
        // The scissor box is the canvas, as a fresh context's would be.
        glScissor(0, 0, static_cast<GLsizei>(canvas->getWidth()), static_cast<GLsizei>(canvas->getHeight()));
        drawing();
    }
    // Matrix calls act on the current mode, so the code that follows finds the model-view matrix
    // selected whatever `drawing` left behind.
    glMatrixMode(GL_MODELVIEW);
}

void drawViewportQuad()
{
    {
        GLMatrixScope identity;
        // With identity matrices, -1 to 1 spans the whole viewport. Texture coordinate (0, 0) lies
        // at its lower left corner and (1, 1) at its upper right.
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
    }
    glMatrixMode(GL_MODELVIEW);
}

std::shared_ptr<ImageCPU> RenderCanvas::readBack()
{
    return readBackRGBA(*canvas);
}

std::shared_ptr<ImageCPU> readBackRGBA(Image& image)
{
    auto pixels = std::make_shared<ImageCPU>(image.getWidth(), image.getHeight(), PF_RGBA, PET_UINT8, nullptr);
    pixels->copy(image);
    return pixels;
}

// Compares just the inside of the drawn shape, because edge pixels may be rounded or smoothed
// differently. The answer is the number of pixels compared; a caller should check it, since a
// reference with no opaque area compares nothing and reports no difference.
int expectSameDrawing(const ImageCPU& drawn, const ImageCPU& reference, int tolerance)
{
    EXPECT_EQ(drawn.getWidth(), reference.getWidth());
    EXPECT_EQ(drawn.getHeight(), reference.getHeight());
    const unsigned w = reference.getWidth();
    const unsigned h = reference.getHeight();
    // Positions outside the image count as uncovered, which lets the loop ask for neighbours at
    // the border. A fully opaque 10 x 10 reference thus has its outer ring skipped and 8 x 8 = 64
    // pixels compared.
    const auto covered = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < static_cast<int>(w) && y < static_cast<int>(h) &&
               CodedImages::pixelAt(reference, x, y)[3] == 255;
    };
    int compared = 0;
    int failures = 0;
    for (int y = 0; y < static_cast<int>(h); ++y) {
        for (int x = 0; x < static_cast<int>(w); ++x) {
            if (!covered(x, y) || !covered(x - 1, y) || !covered(x + 1, y) || !covered(x, y - 1) || !covered(x, y + 1))
                continue;
            ++compared;
            const CodedImages::Pixel a = CodedImages::pixelAt(drawn, x, y);
            const CodedImages::Pixel b = CodedImages::pixelAt(reference, x, y);
            // `failures` goes up for each differing pixel, but just the first five are described,
            // so that a wholly wrong drawing does not flood the log. The total is reported after
            // the loop.
            if (CodedImages::difference(a, b) > tolerance && ++failures <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): drawn (" << a[0] << ", " << a[1] << ", " << a[2]
                              << ", " << a[3] << "), reference (" << b[0] << ", " << b[1] << ", " << b[2] << ", "
                              << b[3] << ")";
            }
        }
    }
    EXPECT_EQ(failures, 0) << "pixels differing by more than " << tolerance;
    return compared;
}
