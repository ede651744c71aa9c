// Measuring the colour statistics of a whole photograph-sized picture
// (5640 x 3172, RGB, 8 bits per component) with the basic probe: in one call
// (pixels per second), and through the probe task in idle-time slices on a
// scheduler with the real clock and the default budget of 100 ms (how many
// slices, i.e. idle events, the measurement needs, and the longest slice).
// Needs no OpenGL.
//
// The generated bench picture is always measured; a real photograph of the
// same size is measured too when LUMARET_BENCH_PHOTO names its file.

#include "engine/operators/BasicImageProbe.h"
#include "engine/operators/ImageProbeSTask.h"
#include "engine/operators/SlowTaskScheduler.h"
#include "foundation/Exception.h"
#include "foundation/ImageCPU.h"
#include "support/BenchPicture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;

/// The photograph named by LUMARET_BENCH_PHOTO, loaded once; empty (with
/// the reason in `error`) when unset or unreadable.
const std::shared_ptr<ImageCPU>& photo(std::string& error)
{
    static std::string loadError;
    static const std::shared_ptr<ImageCPU> image = []() -> std::shared_ptr<ImageCPU> {
        const char* path = std::getenv("LUMARET_BENCH_PHOTO");
        if (!path || !*path) {
            loadError = "set LUMARET_BENCH_PHOTO to a photograph to measure it";
            return nullptr;
        }
        try {
            return std::make_shared<ImageCPU>(std::string(path));
        } catch (const Exception& e) {
            loadError = std::string(path) + ": " + e.getTitle();
            return nullptr;
        }
    }();
    error = loadError;
    return image;
}

/// The picture a benchmark measures: argument 0 the generated one, 1 the
/// photograph. Null (the state skipped) when the photograph is missing.
std::shared_ptr<ImageCPU> pictureFor(benchmark::State& state)
{
    if (state.range(0) == 0)
        return BenchPicture::picture();
    std::string error;
    std::shared_ptr<ImageCPU> image = photo(error);
    if (!image)
        state.SkipWithError(error.c_str());
    return image;
}

void describe(benchmark::State& state, const ImageCPU& picture)
{
    state.SetLabel((state.range(0) == 0 ? std::string("generated ") : std::string("photograph ")) +
                   std::to_string(picture.getWidth()) + "x" + std::to_string(picture.getHeight()) + " " +
                   pixelFormatName(picture.getPixelFormat()));
}

double pixelsOf(const ImageCPU& picture)
{
    return double(picture.getWidth()) * picture.getHeight();
}

// The whole picture in one call of the probe.
void ProbeInOneCall(benchmark::State& state)
{
    const std::shared_ptr<ImageCPU> picture = pictureFor(state);
    if (!picture)
        return;
    BasicImageProbe probe;
    for (auto _ : state) {
        probe.analyseImageRegion(picture.get(), 0, 0, picture->getWidth(), picture->getHeight());
        benchmark::DoNotOptimize(probe.getMean());
    }
    describe(state, *picture);
    state.counters["pixels/s"] =
        benchmark::Counter(pixelsOf(*picture) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ProbeInOneCall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole picture through the probe task, stepped as the idle handler
// steps the scheduler. `tasks` tasks measure the picture side by side at one
// priority; a task alone in its queue keeps its first block size, tasks that
// share a queue are resized after every slice.
void probeThroughTasks(benchmark::State& state, int tasks)
{
    const std::shared_ptr<ImageCPU> picture = pictureFor(state);
    if (!picture)
        return;
    const int width = int(picture->getWidth());
    const int height = int(picture->getHeight());
    std::uint64_t steps = 0;
    double longestSliceMs = 0.0;
    for (auto _ : state) {
        auto scheduler = std::make_shared<SlowTaskScheduler>();
        std::vector<std::shared_ptr<ImageProbeSTask>> running;
        for (int i = 0; i < tasks; ++i) {
            running.push_back(std::make_shared<ImageProbeSTask>("Measuring", "the whole picture"));
            running.back()->startTask(std::make_shared<BasicImageProbe>(), picture, 0, 0, width, height, 0, scheduler);
        }
        bool more = true;
        while (more) {
            const auto start = std::chrono::steady_clock::now();
            more = scheduler->process();
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            longestSliceMs = std::max(longestSliceMs, took.count());
            ++steps;
        }
    }
    describe(state, *picture);
    state.counters["steps"] = double(steps) / double(state.iterations());
    state.counters["longest step ms"] = longestSliceMs;
    state.counters["pixels/s"] =
        benchmark::Counter(pixelsOf(*picture) * tasks * double(state.iterations()), benchmark::Counter::kIsRate);
}

// One task alone: what one colour-mapping region of the whole picture costs.
void ProbeThroughOneTask(benchmark::State& state)
{
    probeThroughTasks(state, 1);
}
BENCHMARK(ProbeThroughOneTask)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Two tasks sharing a priority (a source and a target region), so that the
// scheduler resizes their slices towards the budget.
void ProbeThroughTwoTasks(benchmark::State& state)
{
    probeThroughTasks(state, 2);
}
BENCHMARK(ProbeThroughTwoTasks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace
