/*
 * Draws several images as one: image 0 supplies the quad, while images 1 to N - 1 are bound to the
 * texture units of the same number. A call without offsets is sorted by the type of image 0.
 * Mip-mapped images are reduced to one common level, tiled images are cut into pieces along the
 * grid of image 0, and each piece goes through the converting step. That step copies whatever is
 * not an `ImageGPU` into pooled textures and hands the set to the final bound draw. The per-image
 * arrays are members reused from call to call, so one object draws one set at a time.
 */
#include "foundation/MultiTexture.h"

#include "foundation/Exception.h"
#include "foundation/GLCopyState.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferCache.h"
#include "foundation/GLFrameBufferCacheContext.h"
#include "foundation/GLFrameBufferUseHandle.h"
#include "foundation/Image.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageGPU.h"
#include "foundation/ImageGPUUseHandle.h"
#include "foundation/ImageGPUWriteHandle.h"
#include "foundation/MipMappedImage.h"
#include "foundation/MultiTextureExtra.h"
#include "foundation/TiledImage.h"

#include <cmath>
#include <string>

namespace ProcessingEngine
{
namespace
{
// The converting, tiled and public forms draw nothing below this scale, which also keeps the
// divisions by the scale away from zero.
constexpr double kMultiTextureMinScale = 2.220446049250313e-13;

constexpr const char* kDrawGL = "drawGL";
constexpr const char* kDrawGLMatrix = "drawGLMatrix2x2";

[[noreturn]] void throwDifferentTypes(const char* operation)
{
    throw Exception(ET_INVALID_PARAMETERS, std::string("Array of images passed to ProcessingEngine::MultiTexture::") +
                                               operation + " were of different types");
}

// Runs before any OpenGL work, so a null entry leaves no texture unit bound. The array itself must
// be non-null even when `count` is 0.
template <class T>
void checkArray(T* const images[], unsigned count, const char* operation)
{
    if (!images) {
        throw Exception(ET_NULL_POINTER,
                        std::string("NULL pointer passed to ProcessingEngine::MultiTexture::") + operation);
    }
    for (unsigned k = 0; k < count; ++k) {
        if (!images[k]) {
            throw Exception(ET_NULL_POINTER,
                            std::string("NULL pointer in images array passed to ProcessingEngine::MultiTexture::") +
                                operation);
        }
    }
}
} // namespace

// One draw request, passed unchanged through the layers. The source extent is not stored but
// follows from the destination: dstW 200 at scale 0.5 covers 400 source pixels.
struct MultiTexture::Quad
{
    double srcX, srcY, dstW, dstH, dstX, dstY, scale;
    /// Null for the region form.
    const double* matrix;
    // Has an effect only together with a matrix; the region forms pass false.
    bool clip;
};

MultiTexture::MultiTexture(unsigned imageCount, std::shared_ptr<ImageBufferCache<ImageGPU>> imagePool,
                           std::shared_ptr<GLFrameBufferCache> frameBufferPool)
    : imagePool(imagePool ? std::move(imagePool) : ImageBufferCache<ImageGPU>::getInstance()),
      frameBufferPool(frameBufferPool ? std::move(frameBufferPool) : GLFrameBufferCache::getInstance()),
      temporaryImages(imageCount), drawnImages(imageCount), imageCount(imageCount)
{
    // The members are meant here, hence `this->`: the parameters of the same names may have been
    // moved from and be empty by now.
    if (!this->imagePool || !this->frameBufferPool)
        throw Exception(ET_OUT_OF_MEMORY, "");
    imagePoolContext = this->imagePool->createContext();
    frameBufferPoolContext = this->frameBufferPool->createContext();
}

MultiTexture::~MultiTexture() = default;

// ---- GPU forms

void MultiTexture::drawBound(ImageGPU* const images[], MultiTextureExtra* extra, const Quad& quad, double offsetX,
                             double offsetY)
{
    // Holds images 1 to N - 1 only; image 0 is bound by its own draw call.
    std::vector<std::unique_ptr<ImageGPUUseHandle>> handles;
    handles.reserve(imageCount > 0 ? imageCount - 1 : 0);
    // Called on both ways out, because the order in which a vector destroys its elements is not
    // specified.
    const auto release = [&handles] {
        // Image N - 1 first, image 1 last: each gives its unit back.
        for (auto& handle : handles)
            handle.reset();
    };
    try {
        // Counts down and stops before image 0: with three images k takes the values 2 and 1, with
        // one image the body does not run.
        for (unsigned k = imageCount; k-- > 1;) {
            handles.push_back(std::make_unique<ImageGPUUseHandle>(*images[k]));
            handles.back()->bindTexture(GL_TEXTURE0 + k);
        }
        // Unit 0 has to be the active one for the hook and for the draw of image 0, since the
        // units above it belong to the other images.
        glActiveTexture(GL_TEXTURE0);
        // The hook sees the size of image 0 and the offset of this piece in the whole picture, so
        // it can work out positions that go on from tile to tile.
        if (extra)
            extra->preDraw(images[0]->getWidth(), images[0]->getHeight(), offsetX, offsetY);
        if (quad.matrix) {
            images[0]->drawGLMatrix2x2(quad.srcX, quad.srcY, quad.dstW, quad.dstH, quad.dstX, quad.dstY, quad.matrix,
                                       quad.scale, quad.clip);
        } else {
            images[0]->drawGL(quad.srcX, quad.srcY, quad.dstW, quad.dstH, quad.dstX, quad.dstY, quad.scale);
        }
        // Reached only when the draw returned normally; after an exception the handles are
        // released without this call.
        if (extra)
            extra->postDraw();
    } catch (...) {
        release();
        throw;
    }
    release();
}

// The form for images that are all on the graphics card already: no pool is used and the scale
// goes to image 0 untested.
void MultiTexture::drawGL(ImageGPU* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                          double dstH, double dstX, double dstY, double scale, double offsetX, double offsetY)
{
    checkArray(images, imageCount, kDrawGL);
    drawBound(images, extra, {srcX, srcY, dstW, dstH, dstX, dstY, scale, nullptr, false}, offsetX, offsetY);
}

void MultiTexture::drawGLMatrix2x2(ImageGPU* const images[], MultiTextureExtra* extra, double srcX, double srcY,
                                   double dstW, double dstH, double dstX, double dstY, const double matrix[4],
                                   double scale, bool clip, double offsetX, double offsetY)
{
    checkArray(images, imageCount, kDrawGLMatrix);
    drawBound(images, extra, {srcX, srcY, dstW, dstH, dstX, dstY, scale, matrix, clip}, offsetX, offsetY);
}

// ---- Converting forms

void MultiTexture::drawConverted(Image* const images[], MultiTextureExtra* extra, const Quad& quad, double offsetX,
                                 double offsetY)
{
    // The test for zero images also guards the uses of `images[0]` further down.
    if (quad.scale < kMultiTextureMinScale || imageCount == 0)
        return;
    // The value `imageCount` stands for "nothing to convert". For the kinds GPU, CPU, GPU, CPU it
    // ends as 1, and the copy loop then starts at 1 and skips image 2.
    unsigned firstToConvert = imageCount;
    for (unsigned k = 0; k < imageCount; ++k) {
        drawnImages[k] = dynamic_cast<ImageGPU*>(images[k]);
        if (!drawnImages[k] && firstToConvert == imageCount)
            firstToConvert = k;
    }
    if (firstToConvert == imageCount) {
        drawBound(drawnImages.data(), extra, quad, offsetX, offsetY);
        return;
    }

    // Every copy gets the size of image 0, because one frame buffer and one viewport serve them
    // all; the other images are expected to match it.
    const unsigned width = images[0]->getWidth();
    const unsigned height = images[0]->getHeight();
    // The part of each image the quad uses, at scale 1 and at its own
    // position. A clipped matrix draw shows whatever part of image 0 falls
    // into its destination, so there every image is copied whole.
    double x0 = 0.0, y0 = 0.0, w = width, h = height;
    // The start is cut to a whole pixel and the size rounded up, so partly used pixels are
    // included. With srcX 10.3, dstW 100 and scale 0.5, x0 is 10 and w is ceil(200.3) = 201, which
    // reaches pixel edge 211, past the needed 210.3.
    if (!(quad.matrix && quad.clip)) {
        x0 = std::trunc(quad.srcX);
        y0 = std::trunc(quad.srcY);
        w = std::trunc(std::ceil(quad.srcX + quad.dstW / quad.scale - x0));
        h = std::trunc(std::ceil(quad.srcY + quad.dstH / quad.scale - y0));
    }
    try {
        const std::shared_ptr<GLFrameBuffer> frameBuffer =
            frameBufferPool->getFrameBuffer(static_cast<GLenum>(images[0]->getPixelFormat()), static_cast<int>(width),
                                            static_cast<int>(height), frameBufferPoolContext);
        {
            // The block around this ends before the final draw, so by then both guards are
            // destroyed, first the state and then the use of the frame buffer. The final draw must
            // not land in the buffer used for the copies.
            GLFrameBufferUseHandle use(*frameBuffer);
            // The copies take the images' pixels as they are: no program, no
            // scissor, no blending, opaque white.
            GLCopyState state(GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT);
            // Blending belongs to the GL_COLOR_BUFFER_BIT group and the viewport to
            // GL_VIEWPORT_BIT, the two groups named above. A new state change here needs its group
            // added there.
            glDisable(GL_BLEND);
            // With the viewport over the whole buffer and scale 1, each pixel lands at its own
            // position, so the final draw can use the source coordinates of the quad unchanged.
            glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
            for (unsigned k = firstToConvert; k < imageCount; ++k) {
                if (drawnImages[k])
                    continue;
                // The copy keeps the pixel format and element type of image k; only its size comes
                // from image 0.
                temporaryImages[k] =
                    imagePool->getImageBuffer(images[k]->getPixelFormat(), width, height,
                                              images[k]->getPixelElementType(), true, imagePoolContext);
                if (!temporaryImages[k])
                    throw Exception(ET_OUT_OF_MEMORY, "Could not get an ImageGPU buffer");
                // A plain pointer: `temporaryImages[k]` owns the buffer and must keep it until the
                // final draw is done.
                drawnImages[k] = temporaryImages[k].get();
                // Lives for one pass of the loop, so writing to this texture has ended before the
                // next one is attached and before the final draw reads it.
                ImageGPUWriteHandle write(*temporaryImages[k]);
                write.attachToFrameBuffer(&use);
                // When the part is empty the copy is skipped, but image k still has a buffer, so
                // the final draw finds a texture for every unit.
                if (w > 0.0 && h > 0.0)
                    images[k]->drawGL(x0, y0, w, h, x0, y0, 1.0);
            }
        }
        drawBound(drawnImages.data(), extra, quad, offsetX, offsetY);
    } catch (...) {
        // Lets go of the pooled buffers on failure too. The pointers left in `drawnImages` are
        // then stale, which does no harm because the next call fills the whole array before
        // reading it.
        for (auto& temporary : temporaryImages)
            temporary.reset();
        throw;
    }
    for (auto& temporary : temporaryImages)
        temporary.reset();
}

void MultiTexture::drawGL(Image* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                          double dstH, double dstX, double dstY, double scale, double offsetX, double offsetY)
{
    checkArray(images, imageCount, kDrawGL);
    drawConverted(images, extra, {srcX, srcY, dstW, dstH, dstX, dstY, scale, nullptr, false}, offsetX, offsetY);
}

void MultiTexture::drawGLMatrix2x2(Image* const images[], MultiTextureExtra* extra, double srcX, double srcY,
                                   double dstW, double dstH, double dstX, double dstY, const double matrix[4],
                                   double scale, bool clip, double offsetX, double offsetY)
{
    checkArray(images, imageCount, kDrawGLMatrix);
    drawConverted(images, extra, {srcX, srcY, dstW, dstH, dstX, dstY, scale, matrix, clip}, offsetX, offsetY);
}

// ---- Tiled forms

void MultiTexture::drawTiled(TiledImage* const images[], MultiTextureExtra* extra, const Quad& quad,
                             const char* operation)
{
    checkArray(images, imageCount, operation);
    // Written as a negated test so that a NaN size or scale also draws nothing.
    if (!(quad.dstW > 0.0 && quad.dstH > 0.0 && quad.scale >= kMultiTextureMinScale) || imageCount == 0)
        return;
    // The grid of image 0 decides the pieces for all images. The same column and row is then read
    // from each, so the images must be tiled alike.
    const TiledImage& grid = *images[0];

    // Owns the tiles while `tiles` passes plain pointers on; each piece replaces the entries of
    // the one before.
    std::vector<std::shared_ptr<Image>> held(imageCount);
    std::vector<Image*> tiles(imageCount);
    const auto drawPiece = [&](const TiledImage::DrawPiece& piece, const double* matrix, bool clip) {
        for (unsigned k = 0; k < imageCount; ++k) {
            held[k] = images[k]->getTile(piece.column, piece.row, TA_READ);
            tiles[k] = held[k].get();
        }
        // The source coordinates of a piece count from its tile, and the offset says where that
        // tile starts in the picture: column 2 with a step of 500 gives 1000.
        drawConverted(
            tiles.data(), extra,
            {piece.srcX, piece.srcY, piece.dstW, piece.dstH, piece.dstX, piece.dstY, quad.scale, matrix, clip},
            double(piece.column) * grid.getStepX(), double(piece.row) * grid.getStepY());
    };

    // The clip flag for each piece is the one handed to the callback, which need not equal that of
    // the quad.
    if (quad.matrix) {
        grid.runMatrixDraw(quad.srcX, quad.srcY, quad.dstW, quad.dstH, quad.dstX, quad.dstY, quad.matrix, quad.scale,
                           quad.clip,
                           [&](const TiledImage::DrawPiece& piece, bool clip) { drawPiece(piece, quad.matrix, clip); });
        return;
    }
    // Elements 2 and 3 are the width and height that the planning below takes.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    for (const TiledImage::DrawPiece& piece :
         grid.planRegionDraw(quad.srcX, quad.srcY, quad.dstW, quad.dstH, quad.dstX, quad.dstY, quad.scale, quad.scale,
                             viewport[2], viewport[3])) {
        drawPiece(piece, nullptr, false);
    }
}

void MultiTexture::drawGL(TiledImage* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                          double dstH, double dstX, double dstY, double scale)
{
    drawTiled(images, extra, {srcX, srcY, dstW, dstH, dstX, dstY, scale, nullptr, false}, kDrawGL);
}

void MultiTexture::drawGLMatrix2x2(TiledImage* const images[], MultiTextureExtra* extra, double srcX, double srcY,
                                   double dstW, double dstH, double dstX, double dstY, const double matrix[4],
                                   double scale, bool clip)
{
    drawTiled(images, extra, {srcX, srcY, dstW, dstH, dstX, dstY, scale, matrix, clip}, kDrawGLMatrix);
}

// ---- Public forms

void MultiTexture::drawPublic(Image* const images[], MultiTextureExtra* extra, const Quad& quad, const char* operation)
{
    checkArray(images, imageCount, operation);
    if (quad.scale < kMultiTextureMinScale || imageCount == 0)
        return;

    // Image 0 alone selects the branch, and the mip-mapped and tiled branches then insist that the
    // others are of the same kind. With a plain image 0 there is no such test, and the converting
    // form takes the others as they are.
    if (dynamic_cast<MipMappedImage*>(images[0])) {
        // The finest level any image asks for, with the remaining scale of
        // the first image that asks for it.
        std::vector<MipMappedImage*> mipMapped(imageCount);
        int level = 0;
        double remaining = quad.scale;
        for (unsigned k = 0; k < imageCount; ++k) {
            mipMapped[k] = dynamic_cast<MipMappedImage*>(images[k]);
            if (!mipMapped[k])
                throwDifferentTypes(operation);
            double remainingK = 0.0;
            const int levelK = mipMapped[k]->calcMipmapIndex(quad.scale, &remainingK);
            // Each image caps its index at its own last level, so the smallest index is one that
            // all of them have. The strict comparison keeps the remaining scale of the first image
            // on a tie.
            if (k == 0 || levelK < level) {
                level = levelK;
                remaining = remainingK;
            }
        }
        std::vector<std::shared_ptr<TiledImage>> levels(imageCount);
        std::vector<TiledImage*> levelImages(imageCount);
        for (unsigned k = 0; k < imageCount; ++k) {
            // Reading may recompute a stale level, so all levels are fetched before the first
            // piece is drawn. The shared pointers hold them until the draw ends.
            levels[k] = mipMapped[k]->getMipmap(static_cast<std::uint32_t>(level), TA_READ);
            levelImages[k] = levels[k].get();
        }
        // The size of the level relative to level 0. At scale 0.2 the level is 2 and the remaining
        // scale 0.8, so this is 0.25 and srcX 400 becomes 100; destination values stay as they
        // are.
        const double toLevel = quad.scale / remaining;
        drawTiled(levelImages.data(), extra,
                  {quad.srcX * toLevel, quad.srcY * toLevel, quad.dstW, quad.dstH, quad.dstX, quad.dstY, remaining,
                   quad.matrix, quad.clip},
                  operation);
        return;
    }
    if (dynamic_cast<TiledImage*>(images[0])) {
        std::vector<TiledImage*> tiled(imageCount);
        for (unsigned k = 0; k < imageCount; ++k) {
            tiled[k] = dynamic_cast<TiledImage*>(images[k]);
            if (!tiled[k])
                throwDifferentTypes(operation);
        }
        drawTiled(tiled.data(), extra, quad, operation);
        return;
    }
    // Untiled images form a single piece that starts at the picture's origin, hence the zero
    // offsets.
    drawConverted(images, extra, quad, 0.0, 0.0);
}

// Differs from the converting form only by the absent offsets. A call that gives offsets goes
// straight to the conversion, without sorting by image type.
void MultiTexture::drawGL(Image* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                          double dstH, double dstX, double dstY, double scale)
{
    drawPublic(images, extra, {srcX, srcY, dstW, dstH, dstX, dstY, scale, nullptr, false}, kDrawGL);
}

void MultiTexture::drawGLMatrix2x2(Image* const images[], MultiTextureExtra* extra, double srcX, double srcY,
                                   double dstW, double dstH, double dstX, double dstY, const double matrix[4],
                                   double scale, bool clip)
{
    drawPublic(images, extra, {srcX, srcY, dstW, dstH, dstX, dstY, scale, matrix, clip}, kDrawGLMatrix);
}

void MultiTexture::drawGLRotated(TiledImage* const images[], MultiTextureExtra* extra, double srcX, double srcY,
                                 double dstW, double dstH, double dstX, double dstY, double angle, double scale,
                                 bool clip)
{
    // The quad stores only a pointer to this array, which is enough because the draw finishes
    // before the array goes out of scope.
    double matrix[4];
    Image::genRotationMatrix2x2(angle, matrix);
    drawGLMatrix2x2(images, extra, srcX, srcY, dstW, dstH, dstX, dstY, matrix, scale, clip);
}

void MultiTexture::drawGLRotated(Image* const images[], MultiTextureExtra* extra, double srcX, double srcY, double dstW,
                                 double dstH, double dstX, double dstY, double angle, double scale, bool clip)
{
    double matrix[4];
    Image::genRotationMatrix2x2(angle, matrix);
    // With `Image` pointers and no offsets this reaches the public form, so mip-mapped and tiled
    // images can be rotated through it as well.
    drawGLMatrix2x2(images, extra, srcX, srcY, dstW, dstH, dstX, dstY, matrix, scale, clip);
}
} // namespace ProcessingEngine
