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
#include "support/BenchPicture.h"

#include <benchmark/benchmark.h>

#include <GL/glew.h>

#include <cstdint>
#include <memory>

namespace
{
using namespace ProcessingEngine;

using BenchPicture::kHeight;
using BenchPicture::kMegapixels;
using BenchPicture::kWidth;
using BenchPicture::picture;

void countPicture(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(kMegapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// One plain texture, uploaded from the picture.
void PlainUpload(benchmark::State& state)
{
    if (!BenchGLContext::ensureFor(state))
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
    if (!BenchGLContext::ensureFor(state))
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
    if (!BenchGLContext::ensureFor(state))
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
    if (!BenchGLContext::ensureFor(state))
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
    if (!BenchGLContext::ensureFor(state))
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
    if (!BenchGLContext::ensureFor(state))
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
    if (!BenchGLContext::ensureFor(state))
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
    if (!BenchGLContext::ensureFor(state))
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
