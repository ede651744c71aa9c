#pragma once

#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "support/CodedImages.h"

#include <functional>
#include <memory>

/// An off-screen `PF_RGBA` / `PET_UINT8` picture that GL tests draw into:
/// `draw` binds it as the render target of a frame buffer of its size (so the
/// viewport is the canvas) and runs the drawing code with no shader program,
/// no scissor test, no blending and an opaque white colour; `readBack` gives
/// its pixels. Needs the current OpenGL context.
class RenderCanvas
{
public:
    /// A canvas of the given size, cleared to (0, 0, 0, 0).
    RenderCanvas(unsigned width, unsigned height);

    void clear();
    void draw(const std::function<void()>& drawing);
    std::shared_ptr<ProcessingEngine::ImageCPU> readBack();

    ProcessingEngine::ImageGPU& image() { return *canvas; }

private:
    std::shared_ptr<ProcessingEngine::ImageGPU> canvas;
};

/// The pixels of any image as an `PF_RGBA` / `PET_UINT8` CPU image (through
/// `ImageCPU::copy`).
std::shared_ptr<ProcessingEngine::ImageCPU> readBackRGBA(ProcessingEngine::Image& image);

/// Compares a drawing with a reference drawing of the same size: every pixel
/// that the reference covers fully (alpha 255 there and at its four
/// neighbours) must be within `tolerance` levels in every component, alpha
/// included, so a gap or a shifted seam shows. Returns the number of pixels
/// compared; failures are reported through gtest with their position (at
/// most a few).
int expectSameDrawing(const ProcessingEngine::ImageCPU& drawn, const ProcessingEngine::ImageCPU& reference,
                      int tolerance);
