#pragma once

#include "foundation/ImageCPU.h"
#include "foundation/InRAMImageFile.h"
#include "foundation/RGBColourSpace.h"
#include "foundation/TiledImage.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/// Deterministic test pictures for tiled, synchronised and mip-mapped images:
/// `PF_RGBA` / `PET_UINT8` CPU images whose pixel (x, y) tells where it came
/// from, readers and writers of single pixels, and checks of whole pictures
/// and of tiled images against them. Rows are addressed as the engine stores
/// them, bottom-up from y = 0.
namespace CodedImages
{
using Pixel = std::array<int, 4>;

/// The coded colour of pixel (x, y): red x, green y (both modulo 256), blue a
/// mix of the two that tells the 256-pixel blocks apart, alpha 255. Along
/// each axis red and green grow by one level per pixel, so the picture is also
/// a gradient for resampling tests (within 256 pixels).
Pixel codeAt(unsigned x, unsigned y);

/// A width x height image whose pixel (x, y) is `at`(x, y).
std::shared_ptr<ProcessingEngine::ImageCPU> makePicture(unsigned width, unsigned height,
                                                        const std::function<Pixel(unsigned x, unsigned y)>& at);

/// A width x height image holding `codeAt` everywhere.
std::shared_ptr<ProcessingEngine::ImageCPU> makeCoded(unsigned width, unsigned height);

/// A width x height image holding one colour everywhere.
std::shared_ptr<ProcessingEngine::ImageCPU> makeFilled(unsigned width, unsigned height, const Pixel& colour);

Pixel pixelAt(const ProcessingEngine::ImageCPU& image, unsigned x, unsigned y);
void setPixel(ProcessingEngine::ImageCPU& image, unsigned x, unsigned y, const Pixel& colour);

/// A colour space object of its own (not the shared "sRGB" one), so that a
/// test can see which colour space an image took.
std::shared_ptr<ProcessingEngine::RGBColourSpace> otherColourSpace();

/// The largest difference of one component between two pixels.
int difference(const Pixel& a, const Pixel& b);

/// The pixels of an image as a pixel function (keeping the image alive).
std::function<Pixel(unsigned x, unsigned y)> pixelsOf(const std::shared_ptr<ProcessingEngine::ImageCPU>& image);

/// Expects every pixel of every tile of a tiled image with `ImageCPU` tiles,
/// borders included, that lies inside the picture to be within `tolerance`
/// of `expected` at its image position. The tiles are taken for reading, so
/// stale borders are refreshed first; the first mismatch ends the check.
void expectTilesShow(ProcessingEngine::TiledImage& image, const std::function<Pixel(unsigned x, unsigned y)>& expected,
                     int tolerance = 0);

/// The border case of a 3 x 3 picture in tiles of 4 x 4 with an overlap of 2
/// (as with an image 1023 wide and tiles of 1024): tile 0 reaches a column and
/// a row past the picture, its neighbours are 1 pixel wide or high. Fills
/// tile 0 with a marker and its neighbours, taken for writing (which marks
/// all of tile 0's borders stale), with colours of their own, through the
/// tiles' `copy`. Answers what tile 0 must hold, [y][x], once its borders are
/// refreshed: local column and row 2 are the picture's last, 3 lie past it
/// and repeat them.
std::array<std::array<Pixel, 4>, 4> paintNarrowNeighbours(ProcessingEngine::TiledImage& image);

/// Expects two images of the same size whose pixels differ by at most
/// `tolerance` levels in every component; the first few differing pixels are
/// reported with both values.
void expectSamePixels(const ProcessingEngine::ImageCPU& got, const ProcessingEngine::ImageCPU& want, int tolerance);

/// The bytes an encoded picture holds (what `ImageCPU::saveToMemory` made).
std::vector<std::uint8_t> bytesOf(const ProcessingEngine::InRAMImageFile& file);

/// Writes an encoded picture's bytes to `path` (a failure is the test's).
void writeFile(const ProcessingEngine::InRAMImageFile& file, const std::string& path);

/// The bytes of the file at `path` (none when there is none).
std::vector<std::uint8_t> bytesOfFile(const std::string& path);

/// A bitmap encoded by FreeImage alone, with `flags` (a failure is the
/// test's).
std::vector<std::uint8_t> encodeWithFreeImage(FIBITMAP* bitmap, int fif, int flags = 0);

/// A PNG file made without the image library, which writes neither grey
/// with alpha nor a layout of the caller's choosing: `width` x `height`
/// pixels of `bitDepth` bits a sample and colour type `colourType` (0 grey,
/// 2 colour, 3 paletted, 4 grey with alpha, 6 colour with alpha), from
/// `rows` (the top row first, each packed as PNG packs it, without its
/// filter byte) and, for colour type 3, `palette` (red, green, blue triples).
std::vector<std::uint8_t> plainPNG(unsigned width, unsigned height, int bitDepth, int colourType,
                                   const std::vector<std::vector<std::uint8_t>>& rows,
                                   const std::vector<std::uint8_t>& palette = {});
} // namespace CodedImages
