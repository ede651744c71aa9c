#include "engine/colour/ColourMappingSolver.h"

#include "engine/colour/AlmostFullColourMappingModelSolver.h"
#include "engine/colour/BESModelSolver.h"
#include "engine/colour/BrightnessExposureModelSolver.h"
#include "engine/colour/BrightnessModelSolver.h"
#include "engine/colour/CACColourMapping.h"
#include "engine/colour/ChromAdaptationModelSolver.h"
#include "engine/colour/ConeResponseMatrix.h"
#include "engine/colour/ContrastModelSolver.h"
#include "engine/colour/ExposureModelSolver.h"
#include "engine/colour/ExposureSaturationModelSolver.h"
#include "engine/colour/InvChromAdaptationModelSolver.h"
#include "engine/colour/NoBrightnessModelSolver.h"
#include "engine/colour/SaturationModelSolver.h"
#include "engine/colour/ColourMappingSolverEntry.h"
#include "foundation/Exception.h"
#include "foundation/RGBColourSpace.h"
#include "support/ColourPairs.h"

#include <Eigen/Cholesky>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::applyTransform;
using LumaretTest::bradfordConeMatrix;
using LumaretTest::kWhite;
using LumaretTest::makeColourPair;
using LumaretTest::translation;

// XYZ of everyday sRGB colours: skin, sky, foliage, mid grey, a brick red
// and a dark blue.
const std::vector<Eigen::Vector3f> kEverydayColours = {
    {0.3915f, 0.3649f, 0.2651f}, {0.2250f, 0.2410f, 0.4700f}, {0.0930f, 0.1270f, 0.0530f},
    {0.2034f, 0.2140f, 0.2330f}, {0.2100f, 0.1400f, 0.0700f}, {0.0600f, 0.0500f, 0.1900f},
};

Eigen::Matrix4f solveFor(ColourMappingSolver& solver)
{
    Eigen::Matrix4f result = Eigen::Matrix4f::Constant(-7.0f);
    solver.solve(result, RGBColourSpace::getColourSpace("sRGB"));
    return result;
}

std::shared_ptr<CACColourMapping> pairMappedBy(const Eigen::Matrix4f& m, const Eigen::Vector3f& source)
{
    return makeColourPair(source, applyTransform(m, source));
}

/// The solve of three imperfect, conflicting pairs taken a second way: the
/// ten models they allow, one by one from the entries, each re-estimating
/// the source colours with the damping factor of its place in the list
/// (`damping`[i]) between its iterations, then blended by their scores.
Eigen::Matrix4f solveModelByModel(const std::vector<std::shared_ptr<CACColourMapping>>& pairs,
                                  const std::vector<float>& damping)
{
    ColourMappingSolverEntryList entries;
    for (const auto& pair : pairs) {
        entries.push_back(std::make_shared<ColourMappingSolverEntry>(pair, inverseConeResponseMatrix()));
        entries.back()->prepare();
    }
    const Eigen::Matrix4f cones = coneResponseMatrix();
    const Eigen::Matrix4f inverseCones = inverseConeResponseMatrix();
    const std::vector<std::shared_ptr<ColourMappingModelSolver>> models = {
        std::make_shared<BrightnessModelSolver>(entries),
        std::make_shared<ContrastModelSolver>(entries),
        std::make_shared<ExposureModelSolver>(entries),
        std::make_shared<SaturationModelSolver>(entries),
        std::make_shared<ExposureSaturationModelSolver>(entries),
        std::make_shared<ChromAdaptationModelSolver>(entries, cones, inverseCones),
        std::make_shared<InvChromAdaptationModelSolver>(entries, cones, inverseCones),
        std::make_shared<BrightnessExposureModelSolver>(entries),
        std::make_shared<BESModelSolver>(entries),
        std::make_shared<NoBrightnessModelSolver>(entries),
    };
    const auto srgb = RGBColourSpace::getColourSpace("sRGB");
    std::vector<double> scores;
    std::vector<Eigen::Matrix4f> matrices;
    for (std::size_t i = 0; i < models.size(); ++i) {
        ColourMappingModelSolver& model = *models[i];
        model.reset();
        for (int iteration = 0; iteration < 30 && !model.solve(1e-6, srgb); ++iteration) {
            for (const auto& entry : entries) {
                entry->update(model.getMatrix(), damping[i]);
            }
        }
        scores.push_back(model.score());
        matrices.push_back(model.getMatrix());
        for (const auto& entry : entries) {
            entry->reset();
        }
    }
    Eigen::Matrix4d sum = Eigen::Matrix4d::Zero();
    double weights = 0.0;
    for (std::size_t i = 0; i < models.size(); ++i) {
        sum += scores[i] * matrices[i].cast<double>();
        weights += scores[i];
    }
    return (sum / weights).cast<float>();
}

TEST(ColourMappingSolver, ConflictingPairsSolveWithTheDampingScheduleOfEachModel)
{
    // Three pairs no model explains exactly (a warm shift, a cool shift and
    // a darkening), measured with some spread so that every model keeps a
    // finite score and the source estimates move.
    const std::vector<std::shared_ptr<CACColourMapping>> pairs = {
        makeColourPair(kEverydayColours[0], {0.42f, 0.37f, 0.22f}, 1.0, 0.02f),
        makeColourPair(kEverydayColours[1], {0.20f, 0.23f, 0.52f}, 1.0, 0.02f),
        makeColourPair(kEverydayColours[3], {0.17f, 0.18f, 0.20f}, 1.0, 0.02f),
    };
    ColourMappingSolver solver;
    for (const auto& pair : pairs) {
        solver.addColourMapping(pair);
    }
    const Eigen::Matrix4f result = solveFor(solver);
    ASSERT_EQ(solver.getNumModelsUsed(), 10);

    // The factor falls by 0.025 per place in the list from 1 for the first
    // model: 0.75 of the way shrinks with the place, a quarter always stays.
    const std::vector<float> schedule = {1.0f, 0.975f, 0.95f, 0.925f, 0.9f, 0.875f, 0.85f, 0.825f, 0.8f, 0.775f};
    const Eigen::Matrix4f expected = solveModelByModel(pairs, schedule);
    EXPECT_TRUE(result.isApprox(expected, 1e-5f)) << result << "\n\n" << expected;

    // The schedule matters for these pairs: without the quarter that always
    // stays the solve comes out elsewhere.
    std::vector<float> withoutConstant;
    for (float f : schedule) {
        withoutConstant.push_back(f - 0.25f);
    }
    const Eigen::Matrix4f other = solveModelByModel(pairs, withoutConstant);
    EXPECT_GT((other - expected).cwiseAbs().maxCoeff(), 1e-4f) << other;
}

TEST(ColourMappingSolver, UsesTheModelsThatThePairCountDetermines)
{
    // One pair gives one equation to the luminance models and three to the
    // chromatic adaptations: BrightnessExposure needs a second pair, BES
    // too, NoBrightness a third and AlmostFull and Full a fourth.
    const struct
    {
        int activePairs;
        int models;
    } rows[] = {{0, 0}, {1, 7}, {2, 9}, {3, 10}, {4, 12}, {6, 12}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.activePairs) + " active pairs");
        ColourMappingSolver solver;
        for (int i = 0; i < row.activePairs; ++i) {
            solver.addColourMapping(pairMappedBy(translation(0.02f * kWhite), kEverydayColours[i]));
        }
        // Inactive pairs do not count.
        solver.addColourMapping(makeColourPair({0.1f, 0.1f, 0.1f}, {0.9f, 0.1f, 0.1f}, 0.0));
        const Eigen::Matrix4f result = solveFor(solver);
        EXPECT_EQ(solver.getNumModelsUsed(), row.models);
        EXPECT_TRUE(result.allFinite());
    }
}

TEST(ColourMappingSolver, NoActivePairGivesTheIdentity)
{
    ColourMappingSolver solver;
    EXPECT_TRUE(solveFor(solver).isIdentity(0.0f));
    solver.addColourMapping(makeColourPair({0.2f, 0.2f, 0.2f}, {0.8f, 0.3f, 0.1f}, 0.0));
    solver.addColourMapping(nullptr);
    EXPECT_TRUE(solveFor(solver).isIdentity(0.0f));
    EXPECT_EQ(solver.getNumModelsUsed(), 0);
}

TEST(ColourMappingSolver, InactivePairsChangeNothing)
{
    const Eigen::Matrix4f adaptation =
        bradfordConeMatrix().inverse() * Eigen::Vector4f(1.08f, 1.0f, 0.9f, 1.0f).asDiagonal() * bradfordConeMatrix();
    ColourMappingSolver plain;
    ColourMappingSolver mixed;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double inactiveWeights[] = {0.0, nan, inf, -inf};
    for (size_t i = 0; i < 4; ++i) {
        const auto pair = pairMappedBy(adaptation, kEverydayColours[i]);
        plain.addColourMapping(pair);
        mixed.addColourMapping(pair);
        // A conflicting pair that would pull the fit away if it took part.
        mixed.addColourMapping(makeColourPair(kEverydayColours[i], {0.9f, 0.05f, 0.05f}, inactiveWeights[i]));
    }
    const Eigen::Matrix4f expected = solveFor(plain);
    const Eigen::Matrix4f result = solveFor(mixed);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(mixed.getNumModelsUsed(), 12);
}

TEST(ColourMappingSolver, PairsThatNeedNoChangeGiveTheIdentity)
{
    for (size_t pairs : {size_t(1), size_t(3), kEverydayColours.size()}) {
        SCOPED_TRACE(std::to_string(pairs) + " pairs");
        ColourMappingSolver solver;
        for (size_t i = 0; i < pairs; ++i) {
            solver.addColourMapping(makeColourPair(kEverydayColours[i], kEverydayColours[i]));
        }
        const Eigen::Matrix4f result = solveFor(solver);
        EXPECT_TRUE(result.isIdentity(1e-4f)) << result;
    }
}

TEST(ColourMappingSolver, RecoversTheMapThatMadeThePairs)
{
    Eigen::Matrix4f affine = Eigen::Matrix4f::Identity();
    affine.topRows<3>() << 1.08f, 0.04f, -0.03f, 0.02f, //
        0.02f, 0.97f, 0.05f, -0.01f,                    //
        -0.02f, 0.06f, 0.92f, 0.03f;
    const struct
    {
        const char* name;
        Eigen::Matrix4f truth;
    } rows[] = {
        {"brightness shift", translation(0.05f * kWhite)},
        {"exposure", Eigen::Vector4f(1.3f, 1.3f, 1.3f, 1.0f).asDiagonal()},
        {"chromatic adaptation", bradfordConeMatrix().inverse() *
                                     Eigen::Vector4f(0.92f, 1.0f, 1.15f, 1.0f).asDiagonal() * bradfordConeMatrix()},
        {"affine map", affine},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ColourMappingSolver solver;
        for (const Eigen::Vector3f& colour : kEverydayColours) {
            solver.addColourMapping(pairMappedBy(row.truth, colour));
        }
        const Eigen::Matrix4f result = solveFor(solver);
        EXPECT_TRUE(result.isApprox(row.truth, 2e-3f)) << "solved\n" << result << "\nexpected\n" << row.truth;
        for (const Eigen::Vector3f& colour : kEverydayColours) {
            EXPECT_TRUE(applyTransform(result, colour).isApprox(applyTransform(row.truth, colour), 2e-3f));
        }
    }
}

TEST(ColourMappingSolver, ConflictingFlatPairsBlendToAFiniteTransform)
{
    // The same colour asked to become two different colours, both measured
    // without spread: every model misfits by a huge number of precisions and
    // every score underflows to 0.
    ColourMappingSolver solver;
    for (int i = 0; i < 2; ++i) {
        solver.addColourMapping(makeColourPair(kEverydayColours[0], {0.6f, 0.3f, 0.1f}, 1.0, 0.0f));
        solver.addColourMapping(makeColourPair(kEverydayColours[0], {0.1f, 0.2f, 0.7f}, 1.0, 0.0f));
    }
    const Eigen::Matrix4f result = solveFor(solver);
    EXPECT_TRUE(result.allFinite()) << result;
    EXPECT_TRUE(result.row(3).isApprox(Eigen::RowVector4f(0, 0, 0, 1)));
}

TEST(ColourMappingSolver, PairsWithoutAFiniteScoreGiveTheIdentity)
{
    ColourMappingSolver solver;
    solver.addColourMapping(makeColourPair(kEverydayColours[0], kEverydayColours[1]));
    solver.addColourMapping(
        makeColourPair(kEverydayColours[2], Eigen::Vector3f::Constant(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(solveFor(solver).isIdentity(0.0f));
}

TEST(ColourMappingSolver, NullColourSpaceStandsForSRGB)
{
    ColourMappingSolver solver;
    for (int i = 0; i < 3; ++i) {
        solver.addColourMapping(pairMappedBy(translation(0.05f * kWhite), kEverydayColours[i]));
    }
    Eigen::Matrix4f withNull;
    solver.solve(withNull, nullptr);
    EXPECT_EQ(withNull, solveFor(solver));
}

std::shared_ptr<CACColourMapping> pairWith(const Eigen::Vector3f& source, const Eigen::Matrix3f& sourceCovariance,
                                           const Eigen::Vector3f& target, const Eigen::Matrix3f& targetCovariance,
                                           double weight)
{
    auto record = std::make_shared<CACColourMapping>();
    record->sourceMean = source;
    record->sourceCovariance = sourceCovariance;
    record->targetMean = target;
    record->targetCovariance = targetCovariance;
    record->weight = weight;
    return record;
}

/// The covariance of a region with this spread and channels that move
/// together, as a measured patch of a photograph has.
Eigen::Matrix3f regionCovariance(float spread)
{
    const float v = spread * spread;
    Eigen::Matrix3f c;
    c << v, 0.6f * v, 0.4f * v, //
        0.6f * v, v, 0.5f * v,  //
        0.4f * v, 0.5f * v, v;
    return c;
}

/// Regions of everyday colours mapped in turn to a white, a black and a skin
/// preset: white and black as single colours, skin with its measured spread
/// and its brightness ignored (its chromaticity at the source's luminance,
/// with a large variance along the direction in which only its brightness
/// changes).
std::vector<std::shared_ptr<CACColourMapping>> regionsToPresets(int count, float spread)
{
    const Eigen::Vector3f black(0.0f, 0.0f, 0.0f);
    const Eigen::Vector3f skin(0.637221575f, 0.641748309f, 0.633599699f);
    Eigen::Matrix3f skinCovariance;
    skinCovariance << 0.0279199407f, 0.0281335805f, 0.0204877704f, //
        0.0281335805f, 0.0288225096f, 0.0243837107f,               //
        0.0204877704f, 0.0243837107f, 0.0631365702f;
    const Eigen::Matrix3f point = Eigen::Matrix3f::Identity() * (1000.0f / 8388608.0f);
    std::vector<Eigen::Vector3f> sources = kEverydayColours;
    sources.push_back({0.43f, 0.37f, 0.21f});
    sources.push_back({0.82f, 0.80f, 0.65f});
    std::vector<std::shared_ptr<CACColourMapping>> pairs;
    for (int i = 0; i < count; ++i) {
        const Eigen::Vector3f& source = sources[static_cast<size_t>(i)];
        const double weight = 1.0 - 0.02 * i;
        if (i % 3 == 0) {
            pairs.push_back(pairWith(source, regionCovariance(spread), kWhite, point, weight));
        } else if (i % 3 == 1) {
            pairs.push_back(pairWith(source, regionCovariance(spread), black, point, weight));
        } else {
            const float ratio = source.y() / skin.y();
            const Eigen::Vector3f target(ratio * skin.x(), source.y(), ratio * skin.z());
            const Eigen::Vector3f brightness = target / target.y();
            pairs.push_back(pairWith(source, regionCovariance(spread), target,
                                     skinCovariance + 100.0f * brightness * brightness.transpose(), weight));
        }
    }
    return pairs;
}

/// How far `m` takes the pair's source mean from its target mean, in the
/// pair's own uncertainty: the squared Mahalanobis distance of the miss
/// under the target's covariance plus the source's carried through the map
/// (computed in double precision, apart from the solver).
double squaredMisfit(const Eigen::Matrix4f& m, const CACColourMapping& pair)
{
    const Eigen::Matrix4d md = m.cast<double>();
    const Eigen::Vector3d miss = md.topLeftCorner<3, 3>() * pair.sourceMean.cast<double>() + md.topRightCorner<3, 1>() -
                                 pair.targetMean.cast<double>();
    const Eigen::Matrix3d a = md.topLeftCorner<3, 3>();
    const Eigen::Matrix3d spread =
        pair.targetCovariance.cast<double>() + a * pair.sourceCovariance.cast<double>() * a.transpose();
    return miss.dot(spread.ldlt().solve(miss));
}

// The fitted transforms of a table of pair lists, pinned. The figures are
// those of solving every source estimate's 4x4 system through a single
// precision singular value decomposition; the solver must stay within 1e-5
// of them (relative to elements above 1), a small fraction of one level of
// an 8-bit channel. (Fits that stop at the iteration limit with badly
// conditioned pairs are left out: there a change of one source colour in
// its last bit moves the result by more than that.)
// Beside the figures, each fit is checked for doing its job, by what the
// pairs allow: where a transform of the models can take every source to its
// target within the pairs' uncertainty, each mapped source lies within the
// given number of standard deviations of its target; where the pairs
// conflict at their precision (0 in the table), the weighted misfit of all
// pairs is below that of leaving the colours alone.
TEST(ColourMappingSolver, KeepsItsFittedTransformsOverATableOfPairLists)
{
    std::vector<std::shared_ptr<CACColourMapping>> warmCast;
    const struct
    {
        Eigen::Vector3f source;
        Eigen::Vector3f target;
        float spread;
        double weight;
    } warm[] = {
        {{0.4300f, 0.3700f, 0.2100f}, {0.3915f, 0.3649f, 0.2651f}, 0.020f, 1.0}, // skin, lit
        {{0.2500f, 0.2200f, 0.1300f}, {0.2250f, 0.2130f, 0.1600f}, 0.015f, 0.5}, // skin, shade
        {{0.2600f, 0.2500f, 0.3400f}, {0.2250f, 0.2410f, 0.4700f}, 0.030f, 1.0}, // sky
        {{0.1100f, 0.1300f, 0.0400f}, {0.0930f, 0.1270f, 0.0530f}, 0.025f, 0.8}, // foliage
        {{0.2300f, 0.2150f, 0.1700f}, {0.2034f, 0.2140f, 0.2330f}, 0.010f, 2.0}, // mid grey
        {{0.8200f, 0.8000f, 0.6500f}, {0.7600f, 0.8000f, 0.8700f}, 0.010f, 1.5}, // white card
        {{0.0450f, 0.0420f, 0.0300f}, {0.0380f, 0.0400f, 0.0440f}, 0.005f, 1.0}, // black card
        {{0.5000f, 0.4600f, 0.3300f}, {0.4500f, 0.4650f, 0.4500f}, 0.020f, 1.0}, // light grey wall
    };
    for (const auto& pair : warm) {
        const Eigen::Matrix3f covariance = regionCovariance(pair.spread);
        warmCast.push_back(pairWith(pair.source, covariance, pair.target, covariance * 0.25f, pair.weight));
    }

    Eigen::Matrix4f affine = Eigen::Matrix4f::Identity();
    affine.topRows<3>() << 1.08f, 0.04f, -0.03f, 0.02f, //
        0.02f, 0.97f, 0.05f, -0.01f,                    //
        -0.02f, 0.06f, 0.92f, 0.03f;
    std::vector<std::shared_ptr<CACColourMapping>> nearlyAffine;
    for (int i = 0; i < 6; ++i) {
        // The map's image of each colour, a little off in a different way for each.
        const Eigen::Vector3f miss(0.01f * (i % 2), -0.01f * (i % 3 == 0), 0.005f);
        const Eigen::Vector3f target = applyTransform(affine, kEverydayColours[static_cast<size_t>(i)]) + miss;
        nearlyAffine.push_back(makeColourPair(kEverydayColours[static_cast<size_t>(i)], target));
    }

    const struct
    {
        const char* name;
        std::vector<std::shared_ptr<CACColourMapping>> pairs;
        std::vector<float> expected; // row by row
        double withinDeviations;
    } rows[] = {
        {"eight measured regions of a warm cast",
         warmCast,
         {0.741344392f, 0.199907869f, -0.0142393298f, 0.0f, 0.0327164084f, 0.950264215f, 0.0196985286f, 0.0f,
          -0.107509859f, 0.0480716005f, 1.41679573f, 0.0f, 0, 0, 0, 1},
         // Regions measured with their spread, a cast a linear map undoes.
         2.0},
        {"eight regions to presets",
         regionsToPresets(8, 0.01f),
         {2.46927357f, 0, 0, 0, 0, 2.46927357f, 0, 0, 0, 0, 2.46927357f, 0, 0, 0, 0, 1},
         // Everyday colours to white and to black alike: they conflict.
         0.0},
        {"three narrow regions to presets",
         regionsToPresets(3, 0.002f),
         {1.75033259f, 2.12847066f, -1.9293257f, 0.0f, 2.14599228f, 1.88754189f, -1.99519384f, 0.0f, 2.95829868f,
          1.33679891f, -2.10165787f, 0.0f, 0, 0, 0, 1},
         // Three pairs, nine equations: a 3 x 3 map meets them.
         0.1},
        {"four flat regions to presets",
         regionsToPresets(4, 0.0f),
         {-1.2520628f, 2.41809177f, -4.19563341f, 1.66976702f, 1.84350431f, -1.37124455f, -4.20954704f, 1.89526188f,
          0.831815779f, -0.040218357f, -4.66162443f, 2.01373291f, 0, 0, 0, 1},
         // Four pairs, twelve equations: the full map meets them, with the
         // large coefficients that exact points ask for.
         1.0},
        {"six well measured pairs of a nearly affine map",
         nearlyAffine,
         {1.0f, 0.0f, 0.0f, 0.00781141408f, 0.0f, 1.0f, 0.0f, 0.00821847562f, 0.0f, 0.0f, 1.0f, 0.00894852262f, 0, 0, 0,
          1},
         // Each pair lies off the map by up to 15 times its tiny uncertainty.
         0.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ColourMappingSolver solver;
        for (const auto& pair : row.pairs) {
            solver.addColourMapping(pair);
        }
        const Eigen::Matrix4f result = solveFor(solver);
        if (row.withinDeviations > 0.0) {
            for (std::size_t p = 0; p < row.pairs.size(); ++p)
                EXPECT_LT(std::sqrt(squaredMisfit(result, *row.pairs[p])), row.withinDeviations) << "pair " << p;
        } else {
            double fitted = 0.0;
            double left = 0.0;
            for (const auto& pair : row.pairs) {
                fitted += pair->weight * squaredMisfit(result, *pair);
                left += pair->weight * squaredMisfit(Eigen::Matrix4f::Identity(), *pair);
            }
            EXPECT_LT(fitted, left);
        }
        for (int i = 0; i < 16; ++i) {
            const float expected = row.expected[static_cast<size_t>(i)];
            EXPECT_NEAR(result(i / 4, i % 4), expected, 1e-5f * std::max(1.0f, std::abs(expected)))
                << "row " << i / 4 << ", column " << i % 4;
        }
    }
}

std::vector<CACColourMapping*> recordsOf(const ColourMappingSolver& solver)
{
    std::vector<CACColourMapping*> records;
    for (const auto& entry : solver.getEntries()) {
        records.push_back(entry->getColourMapping().get());
    }
    return records;
}

TEST(ColourMappingSolver, InsertsAtTheClampedIndex)
{
    const auto a = makeColourPair({0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f});
    const auto b = makeColourPair({0.3f, 0.3f, 0.3f}, {0.4f, 0.4f, 0.4f});
    const auto c = makeColourPair({0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f});
    const auto d = makeColourPair({0.7f, 0.7f, 0.7f}, {0.8f, 0.8f, 0.8f});
    const auto e = makeColourPair({0.9f, 0.9f, 0.9f}, {1.0f, 1.0f, 1.0f});
    ColourMappingSolver solver;
    solver.addColourMapping(a);
    EXPECT_EQ(solver.insertColourMapping(b, -1), 0);
    EXPECT_EQ(solver.insertColourMapping(c, 2), 2); // equal to the count: appended
    EXPECT_EQ(solver.insertColourMapping(d, 1), 1);
    EXPECT_EQ(solver.insertColourMapping(e, 40), 4); // past the end: appended
    EXPECT_EQ(recordsOf(solver), (std::vector<CACColourMapping*>{b.get(), d.get(), a.get(), c.get(), e.get()}));
    // Entries are prepared when they are made.
    EXPECT_EQ(solver.getEntries()[1]->getBase(), Eigen::Vector4f(0.7f, 0.7f, 0.7f, 1.0f));
}

TEST(ColourMappingSolver, ModifiesAndRemovesOnlyExistingEntries)
{
    const auto a = makeColourPair({0.1f, 0.1f, 0.1f}, {0.2f, 0.2f, 0.2f});
    const auto b = makeColourPair({0.3f, 0.3f, 0.3f}, {0.4f, 0.4f, 0.4f});
    const auto c = makeColourPair({0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f});
    ColourMappingSolver solver;
    solver.addColourMapping(a);
    solver.addColourMapping(b);

    for (int index : {-1, 2}) {
        SCOPED_TRACE(index);
        try {
            solver.modifyColourMapping(index, c);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.getKind(), ET_INVALID_PARAMETERS);
            EXPECT_EQ(error.getDetails(),
                      "Invalid index in ProcessingEngine::ColourMappingSolver::modifyColourMapping");
        }
        EXPECT_FALSE(solver.removeColourMapping(index));
        EXPECT_EQ(recordsOf(solver), (std::vector<CACColourMapping*>{a.get(), b.get()}));
    }

    solver.modifyColourMapping(1, c);
    EXPECT_EQ(recordsOf(solver), (std::vector<CACColourMapping*>{a.get(), c.get()}));
    EXPECT_EQ(solver.getEntries()[1]->getBase(), Eigen::Vector4f(0.5f, 0.5f, 0.5f, 1.0f)); // prepared again
    EXPECT_TRUE(solver.removeColourMapping(0));
    EXPECT_EQ(recordsOf(solver), (std::vector<CACColourMapping*>{c.get()}));
}

TEST(ColourMappingSolver, ClearingLeavesAFreshSolver)
{
    const Eigen::Matrix4f truth = translation(0.05f * kWhite);
    ColourMappingSolver fresh;
    ColourMappingSolver cleared;
    const Eigen::Matrix4f exposure = Eigen::Vector4f(1.2f, 1.2f, 1.2f, 1.0f).asDiagonal();
    for (int i = 0; i < 4; ++i) {
        cleared.addColourMapping(pairMappedBy(exposure, kEverydayColours[i]));
    }
    solveFor(cleared);
    cleared.clearColourMappings();
    EXPECT_EQ(cleared.getNumColourMappings(), 0);
    EXPECT_TRUE(solveFor(cleared).isIdentity(0.0f));
    EXPECT_EQ(cleared.getNumModelsUsed(), 0);

    // Nothing of the earlier pairs or fits is left to pull a new solve.
    for (int i = 0; i < 3; ++i) {
        fresh.addColourMapping(pairMappedBy(truth, kEverydayColours[i]));
        cleared.addColourMapping(pairMappedBy(truth, kEverydayColours[i]));
    }
    EXPECT_EQ(solveFor(cleared), solveFor(fresh));
}

} // namespace
