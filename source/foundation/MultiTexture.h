#pragma once

#include <GL/glew.h>

#include <memory>
#include <vector>

namespace ProcessingEngine
{
class GLFrameBufferCache;
class GLFrameBufferCacheContext;
class Image;
class ImageGPU;
class MultiTextureExtra;
class TiledImage;
template <class T>
class ImageBufferCache;
template <class T>
class ImageBufferCacheContext;

/// Draws N images of the same size together as one quad, so that a GLSL
/// program can combine them per pixel: image 0 is drawn as usual on texture
/// unit 0 while images 1 to N - 1 are bound to units 1 to N - 1. The
/// `MultiTextureExtra` handed to each draw activates the combining program
/// just before the quad and releases it just after.
///
/// Common rules of the drawing forms (arguments as `Image`'s drawing:
/// source corner, destination size and position in pixels of the current
/// viewport, scale; "images" is an array of N image pointers; "extra" may be
/// null, and then only image 0 shows):
/// - The public forms take images of any class and choose: mip-mapped images
///   draw the level that suits the scale (the smallest level any of them
///   asks for), tiled images tile by tile (the tiles at one grid position
///   together, the tile's origin passed to the extra as offset), anything
///   else through the converting forms, which copy each image that is not an
///   `ImageGPU` into a pooled GPU buffer of image 0's size first.
/// - A null array or element throws `Exception` kind `ET_NULL_POINTER`; an
///   array mixing mip-mapped, tiled and other images throws kind
///   `ET_INVALID_PARAMETERS` ("Array of images passed to
///   ProcessingEngine::MultiTexture::drawGL were of different types", or
///   drawGLMatrix2x2). A scale below 2.220446049250313e-13 draws nothing and
///   calls no hook.
/// - During a draw images 1 to N - 1 are held shared; every handle made by a
///   draw is released when it ends, also when it throws. Between draws the
///   object holds no image and no lock. One object serves one thread (the one
///   with the OpenGL context), one draw at a time.
class MultiTexture
{
public:
    /// N images per draw. An empty image pool means the program-wide
    /// `ImageGPU` pool, an empty frame-buffer pool the program-wide one.
    /// Throws `Exception` kind `ET_OUT_OF_MEMORY` when a pool is missing.
    MultiTexture(unsigned imageCount, std::shared_ptr<ImageBufferCache<ImageGPU>> imagePool = nullptr,
                 std::shared_ptr<GLFrameBufferCache> frameBufferPool = nullptr);
    virtual ~MultiTexture();

    MultiTexture(const MultiTexture&) = delete;
    MultiTexture& operator=(const MultiTexture&) = delete;

    unsigned getImageCount() const { return imageCount; }

    /// GPU form: binds images N - 1 down to 1 to their units (locked
    /// shared), activates unit 0, calls the extra's `preDraw` with image 0's
    /// size and the offsets, draws image 0, calls `postDraw`, releases the
    /// bindings.
    virtual void drawGL(ImageGPU* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                        double dstH, double dstX, double dstY, double scale, double offsetX, double offsetY);
    /// Converting form: images that are not `ImageGPU` are copied (the part
    /// the quad uses, at scale 1) into pooled GPU buffers of image 0's size
    /// and their own format and type, then the GPU form draws. Throws
    /// `Exception` kind `ET_OUT_OF_MEMORY` "Could not get an ImageGPU buffer"
    /// when the pool has none.
    virtual void drawGL(Image* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                        double dstH, double dstX, double dstY, double scale, double offsetX, double offsetY);
    /// Tiled form: the images share image 0's grid; each piece of the region
    /// (split as `TiledImage::planRegionDraw` splits it) is drawn by the
    /// converting form with the tiles at that grid position and the tile's
    /// origin as offsets.
    virtual void drawGL(TiledImage* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                        double dstH, double dstX, double dstY, double scale);
    /// Public form.
    virtual void drawGL(Image* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                        double dstH, double dstX, double dstY, double scale);

    /// The rotation matrix of `angle` (radians), then the tiled matrix form.
    virtual void drawGLRotated(TiledImage* const images[], MultiTextureExtra* extra, double srcX, double srcY,
                               double dstW, double dstH, double dstX, double dstY, double angle, double scale,
                               bool clip);
    /// The rotation matrix of `angle` (radians), then the public matrix form.
    virtual void drawGLRotated(Image* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                               double dstH, double dstX, double dstY, double angle, double scale, bool clip);

    /// The matrix forms, as the region forms with image 0 drawn through
    /// `Image::drawGLMatrix2x2`; the tiled form splits the request as
    /// `TiledImage::planMatrixDraw` does.
    virtual void drawGLMatrix2x2(ImageGPU* const images[], MultiTextureExtra* extra, double srcX, double srcY,
                                 double dstW, double dstH, double dstX, double dstY, const double matrix[4],
                                 double scale, bool clip, double offsetX, double offsetY);
    virtual void drawGLMatrix2x2(Image* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                                 double dstH, double dstX, double dstY, const double matrix[4], double scale, bool clip,
                                 double offsetX, double offsetY);
    virtual void drawGLMatrix2x2(TiledImage* const images[], MultiTextureExtra* extra, double srcX, double srcY,
                                 double dstW, double dstH, double dstX, double dstY, const double matrix[4],
                                 double scale, bool clip);
    virtual void drawGLMatrix2x2(Image* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                                 double dstH, double dstX, double dstY, const double matrix[4], double scale,
                                 bool clip);

private:
    /// How image 0 is drawn once the other images are bound.
    struct Quad;
    void drawBound(ImageGPU* const images[], MultiTextureExtra* extra, const Quad& quad, double offsetX,
                   double offsetY);
    void drawConverted(Image* const images[], MultiTextureExtra* extra, const Quad& quad, double offsetX,
                       double offsetY);
    void drawTiled(TiledImage* const images[], MultiTextureExtra* extra, const Quad& quad, const char* operation);
    void drawPublic(Image* const images[], MultiTextureExtra* extra, const Quad& quad, const char* operation);

    std::shared_ptr<ImageBufferCache<ImageGPU>> imagePool;
    std::shared_ptr<ImageBufferCacheContext<ImageGPU>> imagePoolContext;
    std::shared_ptr<GLFrameBufferCache> frameBufferPool;
    std::shared_ptr<GLFrameBufferCacheContext> frameBufferPoolContext;
    /// GPU copies of the images that are not GPU images, during one draw.
    std::vector<std::shared_ptr<ImageGPU>> temporaryImages;
    /// The images drawn during one draw.
    std::vector<ImageGPU*> drawnImages;
    unsigned imageCount;
};
} // namespace ProcessingEngine
