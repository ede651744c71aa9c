#include "engine/colour/CACColourMapping.h"
#include "engine/colour/ColourMappingSolver.h"
#include "foundation/RGBColourSpace.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace ProcessingEngine;

// Eight pairs as a user might set them on a photograph with a warm cast:
// skin, sky, foliage and greys, measured over regions (a spread of a few
// percent, some correlation between the channels) and mapped to neutral
// references. Enough active pairs for all twelve models.
void addRealisticPairs(ColourMappingSolver& solver)
{
    const struct
    {
        Eigen::Vector3f source;
        Eigen::Vector3f target;
        float spread;
        double weight;
    } pairs[] = {
        {{0.4300f, 0.3700f, 0.2100f}, {0.3915f, 0.3649f, 0.2651f}, 0.020f, 1.0}, // skin, lit
        {{0.2500f, 0.2200f, 0.1300f}, {0.2250f, 0.2130f, 0.1600f}, 0.015f, 0.5}, // skin, shade
        {{0.2600f, 0.2500f, 0.3400f}, {0.2250f, 0.2410f, 0.4700f}, 0.030f, 1.0}, // sky
        {{0.1100f, 0.1300f, 0.0400f}, {0.0930f, 0.1270f, 0.0530f}, 0.025f, 0.8}, // foliage
        {{0.2300f, 0.2150f, 0.1700f}, {0.2034f, 0.2140f, 0.2330f}, 0.010f, 2.0}, // mid grey
        {{0.8200f, 0.8000f, 0.6500f}, {0.7600f, 0.8000f, 0.8700f}, 0.010f, 1.5}, // white card
        {{0.0450f, 0.0420f, 0.0300f}, {0.0380f, 0.0400f, 0.0440f}, 0.005f, 1.0}, // black card
        {{0.5000f, 0.4600f, 0.3300f}, {0.4500f, 0.4650f, 0.4500f}, 0.020f, 1.0}, // light grey wall
    };
    for (const auto& pair : pairs) {
        auto record = std::make_shared<CACColourMapping>();
        record->sourceMean = pair.source;
        record->targetMean = pair.target;
        const float variance = pair.spread * pair.spread;
        record->sourceCovariance << variance, 0.6f * variance, 0.4f * variance, //
            0.6f * variance, variance, 0.5f * variance,                         //
            0.4f * variance, 0.5f * variance, variance;
        record->targetCovariance = record->sourceCovariance * 0.25f;
        record->weight = pair.weight;
        solver.addColourMapping(record);
    }
}

void BM_SolveEightPairsAllModels(benchmark::State& state)
{
    ColourMappingSolver solver;
    addRealisticPairs(solver);
    const auto srgb = RGBColourSpace::getColourSpace("sRGB");
    Eigen::Matrix4f result;
    for (auto _ : state) {
        solver.solve(result, srgb);
        benchmark::DoNotOptimize(result.data());
    }
    if (solver.getNumModelsUsed() != ColourMappingSolver::kNumModels) {
        state.SkipWithError("not all models were used");
    }
}
BENCHMARK(BM_SolveEightPairsAllModels)->Unit(benchmark::kMillisecond);

} // namespace
