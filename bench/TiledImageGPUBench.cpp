// Uploading a photograph-sized picture to the graphics card as tiles and as
// one plain texture, building its mip levels and reading it back, in
// megapixels per second of the whole picture. Run under xvfb-run (with
// LIBGL_ALWAYS_SOFTWARE=1 for Mesa's software rasteriser, as the GL tests).

#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/ImageSyncGroup.h"
#include "foundation/LockKey.h"
#include "foundation/MipMappedImage.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/BenchGLContext.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstdint>
#include <memory>

namespace
{
using namespace ProcessingEngine;

constexpr unsigned kWidth = 5640;
constexpr unsigned kHeight = 3172;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

/// The generated picture: RGB, 8 bits per component, smooth gradients with a
/// pattern on top, so that no tile is uniform.
const std::shared_ptr<ImageCPU>& picture()
{
    static const std::shared_ptr<ImageCPU> image = [] {
        auto made = std::make_shared<ImageCPU>(kWidth, kHeight, PF_RGB, PET_UINT8, nullptr);
        for (unsigned y = 0; y < kHeight; ++y) {
            std::uint8_t* row = made->getPixels() + static_cast<std::size_t>(y) * made->getPitch();
            for (unsigned x = 0; x < kWidth; ++x) {
                row[3 * x] = static_cast<std::uint8_t>(x * 255 / kWidth);
                row[3 * x + 1] = static_cast<std::uint8_t>(y * 255 / kHeight);
                row[3 * x + 2] = static_cast<std::uint8_t>((x ^ y) & 0xff);
            }
        }
        return made;
    }();
    return image;
}

bool haveContext(benchmark::State& state)
{
    if (BenchGLContext::ensure())
        return true;
    state.SkipWithError("no OpenGL context");
    return false;
}

void countPicture(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One plain texture, uploaded from the picture.
void PlainUpload(benchmark::State& state)
{
    if (!haveContext(state))
        return;
    for (auto _ : state) {
        ImageGPU texture(*picture());
        glFinish();
    }
    countPicture(state);
}
BENCHMARK(PlainUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture split into tiles of 1024 with overlap 2 in main memory, then
// uploaded tile by tile.
void TiledUpload(benchmark::State& state)
{
    if (!haveContext(state))
        return;
    for (auto _ : state) {
        TiledImageCPU split(*picture());
        TiledImageGPU tiles(split);
        glFinish();
    }
    countPicture(state);
}
BENCHMARK(TiledUpload)->Unit(benchmark::kMillisecond)->UseRealTime();

// The picture drawn straight into the tiles of a tiled GPU image (each tile
// draws its part of the CPU picture).
void TiledUploadByDrawing(benchmark::State& state)
{
    if (!haveContext(state))
        return;
    for (auto _ : state) {
        TiledImageGPU tiles(*picture());
        glFinish();
    }
    countPicture(state);
}
BENCHMARK(TiledUploadByDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

// Splitting alone: the picture into tiles in main memory.
void SplitInMainMemory(benchmark::State& state)
{
    for (auto _ : state) {
        TiledImageCPU split(*picture());
        benchmark::DoNotOptimize(split.peekTile(0).get());
    }
    countPicture(state);
}
BENCHMARK(SplitInMainMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

// The upload alone, from a picture already split.
void TiledUploadOfSplitPicture(benchmark::State& state)
{
    if (!haveContext(state))
        return;
    TiledImageCPU split(*picture());
    for (auto _ : state) {
        TiledImageGPU tiles(split);
        glFinish();
    }
    countPicture(state);
}
BENCHMARK(TiledUploadOfSplitPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The way the application brings a picture over: a tiled CPU image and its
// tiled GPU twin in one sync group; every CPU tile written, then every GPU
// tile locked (each lock copies its tile in by drawing it).
void TiledUploadThroughSyncGroup(benchmark::State& state)
{
    if (!haveContext(state))
        return;
    auto cpu = std::make_shared<TiledImageCPU>(*picture());
    auto gpu = std::make_shared<TiledImageGPU>(kWidth, kHeight, PF_RGB, PET_UINT8, false, nullptr, nullptr);
    auto group = std::make_shared<ImageSyncGroup>();
    group->setImageCPU(cpu);
    group->setImageGPU(gpu);
    for (auto _ : state) {
        state.PauseTiming();
        for (std::uint32_t i = 0; i < cpu->getTileCount(); ++i)
            LockKey write(*cpu->peekTile(i), LT_EXCLUSIVE);
        state.ResumeTiming();
        for (std::uint32_t i = 0; i < gpu->getTileCount(); ++i)
            LockKey read(*gpu->peekTile(i), LT_SHARED);
        glFinish();
    }
    countPicture(state);
}
BENCHMARK(TiledUploadThroughSyncGroup)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every reduced level recomputed from level 0 (megapixels of level 0).
void MipLevelBuild(benchmark::State& state)
{
    if (!haveContext(state))
        return;
    TiledImageCPU split(*picture());
    MipMappedImage image(std::make_shared<TiledImageGPU>(split));
    state.counters["levels"] = image.getMipmapCount();
    for (auto _ : state) {
        image.updateLevels(0, -1);
        glFinish();
    }
    countPicture(state);
}
BENCHMARK(MipLevelBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// One plain texture read back into main memory.
void PlainReadBack(benchmark::State& state)
{
    if (!haveContext(state))
        return;
    ImageGPU texture(*picture());
    for (auto _ : state) {
        ImageCPU back(texture);
        benchmark::DoNotOptimize(back.getPixels());
    }
    countPicture(state);
}
BENCHMARK(PlainReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// The tiled picture read back into one plain CPU image (tile by tile into a
// tiled CPU image, then the tiles' own parts into the picture).
void TiledReadBack(benchmark::State& state)
{
    if (!haveContext(state))
        return;
    TiledImageCPU split(*picture());
    TiledImageGPU tiles(split);
    ImageCPU back(kWidth, kHeight, PF_RGB, PET_UINT8, nullptr);
    for (auto _ : state) {
        back.copy(tiles);
        benchmark::DoNotOptimize(back.getPixels());
    }
    countPicture(state);
}
BENCHMARK(TiledReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
