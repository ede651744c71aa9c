#pragma once

namespace ProcessingEngine
{
/// The hook of one multi-texture draw: another subsystem activates its
/// combining shader program in `preDraw` (after the images are bound, before
/// image 0 is drawn) and releases it in `postDraw` (right after). The base
/// does nothing in either. Owned by the caller of the draw.
class MultiTextureExtra
{
public:
    virtual ~MultiTextureExtra() = default;

    /// (width, height) is the size of image 0 of this draw; (offsetX,
    /// offsetY) is the image-pixel position of the drawn images' origin
    /// within the whole picture: (0, 0) except for the tiles of a tiled draw,
    /// where it is the tile's origin.
    virtual void preDraw(unsigned width, unsigned height, double offsetX, double offsetY);
    virtual void postDraw();
};
} // namespace ProcessingEngine
