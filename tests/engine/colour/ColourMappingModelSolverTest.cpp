/*
 * Fits colour mapping models to synthetic source and target colours in XYZ and compares the
 * resulting 4x4 matrix and score with values known in advance. Small matrix helpers build a known
 * transform, the fixture turns colours into prepared entries, and a factory then constructs a
 * model over those entries. The usual path is to fill the entry list, make the model, reset it,
 * iterate solve() until it reports convergence, and then read getMatrix() and score(). The
 * factories hide the concrete model types, so one table-driven loop can run many models through
 * the same checks.
 */
#include "engine/colour/ColourMappingModelSolver.h"

#include "engine/colour/AlmostFullColourMappingModelSolver.h"
#include "engine/colour/BESModelSolver.h"
#include "engine/colour/BrightnessExposureModelSolver.h"
#include "engine/colour/BrightnessModelSolver.h"
#include "engine/colour/ChromAdaptationModelSolver.h"
#include "engine/colour/ConeResponseMatrix.h"
#include "engine/colour/ContrastModelSolver.h"
#include "engine/colour/ExposureModelSolver.h"
#include "engine/colour/ExposureSaturationModelSolver.h"
#include "engine/colour/FullColourMappingModelSolver.h"
#include "engine/colour/InvChromAdaptationModelSolver.h"
#include "engine/colour/NoBrightnessModelSolver.h"
#include "engine/colour/SaturationModelSolver.h"
#include "foundation/RGBColourSpace.h"
#include "support/ColourPairs.h"

#include <gtest/gtest.h>

#include <Eigen/LU>

#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::applyTransform;
using LumaretTest::bradfordConeMatrix;
using LumaretTest::kWhite;
using LumaretTest::makeColourPair;
using LumaretTest::saturationTransform;
using LumaretTest::translation;

// Source colours spread over XYZ (not coplanar): moderate colours first,
// then the sRGB red and blue primaries and a near-black.
const std::vector<Eigen::Vector3f> kModerateSources = {
    {0.20f, 0.15f, 0.10f}, {0.45f, 0.50f, 0.30f}, {0.30f, 0.25f, 0.60f}, {0.70f, 0.72f, 0.75f}, {0.12f, 0.20f, 0.08f},
};
// The first five colours repeat kModerateSources, so a row that uses the shorter list only drops
// the two primaries and the near-black.
const std::vector<Eigen::Vector3f> kSources = {
    {0.20f, 0.15f, 0.10f}, {0.45f, 0.50f, 0.30f}, {0.30f, 0.25f, 0.60f}, {0.70f, 0.72f, 0.75f},
    {0.12f, 0.20f, 0.08f}, {0.41f, 0.21f, 0.02f}, {0.18f, 0.07f, 0.95f}, {0.03f, 0.03f, 0.04f},
};

using ModelFactory = std::function<std::shared_ptr<ColourMappingModelSolver>(const ColourMappingSolverEntryList&)>;

// Defers construction: a table can be set up while the entry list is still empty, and the model is
// built from whatever the list holds when the function is called.
template <class Model>
ModelFactory factory()
{
    return [](const ColourMappingSolverEntryList& entries) { return std::make_shared<Model>(entries); };
}

// Counterpart of factory() for models whose constructor also takes the cone matrices. The inverse
// matrix is the one addPair() gives to the entries, so model and entries work with the same cone
// space.
template <class Model>
ModelFactory coneFactory()
{
    return [](const ColourMappingSolverEntryList& entries) {
        return std::make_shared<Model>(entries, coneResponseMatrix(), inverseConeResponseMatrix());
    };
}

/// An entry list of prepared pairs, as the solver keeps it.
class PairListFixture : public ::testing::Test
{
protected:
    void addPair(const Eigen::Vector3f& source, const Eigen::Vector3f& target, double weight = 1.0)
    {
        auto entry = std::make_shared<ColourMappingSolverEntry>(makeColourPair(source, target, weight),
                                                                inverseConeResponseMatrix());
        // Prepare the entry before it joins the list, since the models are handed the list as it
        // stands and no test prepares entries later.
        entry->prepare();
        entries.push_back(entry);
    }

    // Targets are exact images of the sources under m, so a model able to represent m can reach
    // zero error. Pairs are appended to those already in the list; call entries.clear() first when
    // switching to another map.
    void addPairsMappedBy(const Eigen::Matrix4f& m, const std::vector<Eigen::Vector3f>& sources = kSources)
    {
        for (const Eigen::Vector3f& s : sources) {
            addPair(s, applyTransform(m, s));
        }
    }

    // Solves as the solver's loop does, until the model reports convergence.
    static bool solveUntilConverged(ColourMappingModelSolver& model)
    {
        const auto srgb = RGBColourSpace::getColourSpace("sRGB");
        // The limit turns a model that never settles into a false result instead of an endless
        // loop. The model keeps its state between calls, so each pass continues from the previous
        // one.
        for (int i = 0; i < 30; ++i) {
            if (model.solve(1e-6, srgb)) {
                return true;
            }
        }
        return false;
    }

    // GoogleTest builds a new fixture for each test, so the list starts empty there, but within
    // one test it keeps growing until cleared.
    ColourMappingSolverEntryList entries;
};

// The fourth diagonal element stays 1 so that the homogeneous coordinate is not scaled: with e =
// 0.8, (0.5, 0.5, 0.5, 1) becomes (0.4, 0.4, 0.4, 1).
Eigen::Matrix4f scale(float e)
{
    return Eigen::Vector4f(e, e, e, 1.0f).asDiagonal();
}

// Read right to left: go to cone space, multiply each response by its gain, come back. toCones
// must be invertible. It may include an offset, as it does when combined with invertAboutWhite(),
// and the result then has a translation too.
Eigen::Matrix4f coneGains(const Eigen::Matrix4f& toCones, const Eigen::Vector3f& a)
{
    return toCones.inverse() * Eigen::Vector4f(a.x(), a.y(), a.z(), 1.0f).asDiagonal() * toCones;
}

// Maps v to white - white * v element by element (0 to white, 1 to black).
Eigen::Matrix4f invertAboutWhite()
{
    // The negated white on the diagonal and the white in the last column give white - white * v. A
    // component of 0.25, for example, becomes 0.75 of the matching white component.
    Eigen::Matrix4f n0 = Eigen::Matrix4f::Identity();
    n0.topLeftCorner<3, 3>() = (-kWhite).asDiagonal();
    n0.topRightCorner<3, 1>() = kWhite;
    return n0;
}

// A map with cross terms and no offset, so diagonal gains alone cannot reproduce it. It takes (1,
// 1, 1) to the row sums (1.13, 1.02, 0.97).
Eigen::Matrix4f someLinearMap()
{
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m.topLeftCorner<3, 3>() << 1.10f, 0.05f, -0.02f, //
        0.03f, 0.95f, 0.04f,                         //
        -0.01f, 0.08f, 0.90f;
    return m;
}

struct RecoveryRow
{
    const char* name;
    ModelFactory make;
    Eigen::Matrix4f truth;
    // Not owned; it must point to a list that outlives the row, as the two namespace-level lists
    // do.
    const std::vector<Eigen::Vector3f>* sources = &kSources;
};

TEST_F(PairListFixture, EachModelRecoversTheMapThatMadeItsPairs)
{
    // Each product applies its rightmost factor first, so the BES truth saturates, then scales,
    // then shifts. The contrast truth expands to 1.3 v - 0.15 white: half the white point stays
    // where it is, and white itself goes to 1.15 white.
    const RecoveryRow rows[] = {
        {"Brightness 0.05", factory<BrightnessModelSolver>(), translation(0.05f * kWhite)},
        // Contrast 1.3 about half the white point.
        {"Contrast 1.3", factory<ContrastModelSolver>(),
         translation(0.5f * kWhite) * scale(1.3f) * translation(-0.5f * kWhite)},
        {"Exposure 0.8", factory<ExposureModelSolver>(), scale(0.8f)},
        {"Saturation 1.4", factory<SaturationModelSolver>(), saturationTransform(1.4f, kWhite)},
        // The ridge term's size follows the largest chroma term, so the
        // primaries would pull the exposure noticeably towards 1.
        {"ExposureSaturation 1.2, 0.7", factory<ExposureSaturationModelSolver>(),
         scale(1.2f) * saturationTransform(0.7f, kWhite), &kModerateSources},
        {"ChromAdaptation", coneFactory<ChromAdaptationModelSolver>(),
         coneGains(bradfordConeMatrix(), {1.10f, 0.95f, 0.85f})},
        {"InvChromAdaptation", coneFactory<InvChromAdaptationModelSolver>(),
         coneGains(bradfordConeMatrix() * invertAboutWhite(), {0.9f, 1.05f, 1.2f})},
        {"BrightnessExposure 0.03, 1.1", factory<BrightnessExposureModelSolver>(),
         translation(0.03f * kWhite) * scale(1.1f)},
        {"BES 0.02, 0.9, 1.25", factory<BESModelSolver>(),
         translation(0.02f * kWhite) * scale(0.9f) * saturationTransform(1.25f, kWhite)},
        {"NoBrightness", factory<NoBrightnessModelSolver>(), someLinearMap()},
        // The brightness term is a multiple of the white point.
        {"AlmostFull", factory<AlmostFullColourMappingModelSolver>(), translation(0.04f * kWhite) * someLinearMap()},
        {"Full", factory<FullColourMappingModelSolver>(), translation({0.03f, -0.02f, 0.05f}) * someLinearMap()},
    };
    for (const RecoveryRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Pairs left from the previous row were made by a different map and would contradict this
        // row's truth.
        entries.clear();
        addPairsMappedBy(row.truth, *row.sources);
        const auto model = row.make(entries);
        model->reset();
        // A failed ASSERT leaves the whole test, so later rows do not run after a model that fails
        // to converge; the EXPECT checks below let the loop go on.
        ASSERT_TRUE(solveUntilConverged(*model));
        const Eigen::Matrix4f& m = model->getMatrix();
        // isApprox() is relative to the norm of the matrices, not a limit on each element. The
        // bottom row is compared exactly afterwards, because an affine matrix must keep it at 0,
        // 0, 0, 1 without rounding.
        EXPECT_TRUE(m.isApprox(row.truth, 1e-4f)) << "fitted\n" << m << "\nexpected\n" << row.truth;
        EXPECT_EQ(m.row(3), Eigen::RowVector4f(0, 0, 0, 1));
        // Pairs it explains exactly score close to the maximum, 1000.
        EXPECT_GT(model->score(), 990.0);
        // Once converged, another solve with the same pairs changes nothing.
        EXPECT_TRUE(model->solve(1e-6, RGBColourSpace::getColourSpace("sRGB")));
    }
}

// The same formula shows how strict the 990 bound of the recovery test is: it tolerates a mean
// misfit of about 0.02 with one parameter, but only about 0.00014 with twelve.
TEST_F(PairListFixture, ScoreOfConflictingPairsPenalisesTheSquareOfTheParameterCount)
{
    // Two pairs that pull the same grey apart (0.1 redder in X, 0.1 less in
    // X), measured with unit covariances: at the neutral matrix each pair
    // misses its target by 0.1, so the mean misfit E is 0.01 whatever the
    // model, and the score is 1000 exp(-k^2 E / 2).
    const float sigma = 1.0f;
    for (float dx : {0.1f, -0.1f}) {
        // Built here rather than with addPair(), which has no argument for sigma.
        auto entry = std::make_shared<ColourMappingSolverEntry>(
            makeColourPair({0.5f, 0.5f, 0.5f}, {0.5f + dx, 0.5f, 0.5f}, 1.0, sigma), inverseConeResponseMatrix());
        entry->prepare();
        entries.push_back(entry);
    }
    struct Row
    {
        const char* name;
        ModelFactory make;
        int parameters;
        double score; // 1000 exp(-k^2 / 200), worked out by hand
    };
    const Row rows[] = {
        {"Brightness", factory<BrightnessModelSolver>(), 1, 995.0125},
        {"ExposureSaturation", factory<ExposureSaturationModelSolver>(), 2, 980.1987},
        {"ChromAdaptation", coneFactory<ChromAdaptationModelSolver>(), 3, 955.9975},
        {"NoBrightness", factory<NoBrightnessModelSolver>(), 9, 666.9768},
        {"Full", factory<FullColourMappingModelSolver>(), 12, 486.7523},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto model = row.make(entries);
        model->reset();
        // Both the parameter count and the neutral matrix are preconditions of the expected score,
        // hence ASSERT. No solve() may come before the score, since fitting would move the matrix
        // and change the misfit.
        ASSERT_EQ(model->getNumParameters(), row.parameters);
        ASSERT_TRUE(model->getMatrix().isIdentity(1e-6f));
        // The tolerance scales with the expected value: about 0.01 for Brightness and about 0.005
        // for Full.
        EXPECT_NEAR(model->score(), row.score, 1e-5 * row.score);
    }
}

TEST_F(PairListFixture, ResetRestoresTheIdentity)
{
    // Mixes an offset, a scale and cross terms so that each model, whatever it can adjust, has a
    // reason to leave the identity.
    addPairsMappedBy(translation(0.1f * kWhite) * scale(1.3f) * someLinearMap());
    const ModelFactory all[] = {
        factory<BrightnessModelSolver>(),
        factory<ContrastModelSolver>(),
        factory<ExposureModelSolver>(),
        factory<SaturationModelSolver>(),
        factory<ExposureSaturationModelSolver>(),
        coneFactory<ChromAdaptationModelSolver>(),
        coneFactory<InvChromAdaptationModelSolver>(),
        factory<BrightnessExposureModelSolver>(),
        factory<BESModelSolver>(),
        factory<NoBrightnessModelSolver>(),
        factory<AlmostFullColourMappingModelSolver>(),
        factory<FullColourMappingModelSolver>(),
    };
    int index = 0;
    for (const ModelFactory& make : all) {
        SCOPED_TRACE("model " + std::to_string(index++));
        const auto model = make(entries);
        // One step is enough and its result is ignored: the matrix only has to move, not converge.
        model->solve(1e-6, nullptr); // a null colour space stands for sRGB
        // Without this check a model that never moves would pass the reset check trivially. The
        // movement has to exceed a tolerance a hundred times wider than the one applied after
        // reset().
        EXPECT_FALSE(model->getMatrix().isIdentity(1e-3f));
        model->reset();
        EXPECT_TRUE(model->getMatrix().isIdentity(1e-5f)) << model->getMatrix();
    }
}

// One pair gives three cone responses for three gains, so an exact fit exists: each gain is the
// target response divided by the source response. The comparison is made in cone space, where
// those gains act.
TEST_F(PairListFixture, OnePairThroughChromAdaptationReachesTheTargetConeResponse)
{
    const Eigen::Vector3f source(0.35f, 0.30f, 0.22f);
    const Eigen::Vector3f target(0.28f, 0.31f, 0.40f);
    addPair(source, target);
    ChromAdaptationModelSolver model(entries, coneResponseMatrix(), inverseConeResponseMatrix());
    ASSERT_TRUE(solveUntilConverged(model));
    const Eigen::Matrix4f b = bradfordConeMatrix();
    const Eigen::Vector4f reached = b * model.getMatrix() * Eigen::Vector4f(source.x(), source.y(), source.z(), 1);
    const Eigen::Vector4f wanted = b * Eigen::Vector4f(target.x(), target.y(), target.z(), 1);
    EXPECT_TRUE(reached.isApprox(wanted, 1e-4f)) << reached.transpose() << "\n" << wanted.transpose();
}

TEST_F(PairListFixture, GreyPairsAtAnyLuminanceKeepSaturationOne)
{
    // Greys brightened unevenly: brightness and exposure change, chroma
    // does not, so the saturation must stay 1 (the 3x3 part stays diagonal).
    for (float k : {0.1f, 0.3f, 0.6f, 0.9f}) {
        // The targets are 0.18, 0.34, 0.58 and 0.82 of white: the darker two greys rise and the
        // lighter two fall, which takes both an offset of 0.1 white and an exposure of 0.8.
        addPair(k * kWhite, (0.8f * k + 0.1f) * kWhite);
    }
    BESModelSolver bes(entries);
    ASSERT_TRUE(solveUntilConverged(bes));
    const Eigen::Matrix4f& m = bes.getMatrix();
    // These elements carry Y into X and Z. They must vanish, and the diagonal must be uniform, for
    // the 3x3 part to be a pure exposure.
    EXPECT_NEAR(m(0, 1), 0.0f, 1e-5f);
    EXPECT_NEAR(m(2, 1), 0.0f, 1e-5f);
    EXPECT_NEAR(m(0, 0), m(1, 1), 1e-5f);
    EXPECT_NEAR(m(2, 2), m(1, 1), 1e-5f);
    EXPECT_NEAR(m(1, 1), 0.8f, 1e-4f);

    // Saturation alone cannot follow the change in luminance, and that leftover error must not
    // push it away from 1.
    SaturationModelSolver saturation(entries);
    ASSERT_TRUE(solveUntilConverged(saturation));
    EXPECT_TRUE(saturation.getMatrix().isIdentity(1e-6f));
}

TEST_F(PairListFixture, LinearModelsKeepUndeterminedDirectionsNeutral)
{
    // Grey-balance pairs only: the pairs say nothing about colours off the
    // grey axis, which must keep their chroma rather than collapse to grey.
    for (float k : {0.2f, 0.4f, 0.6f, 0.8f}) {
        // The sources lie on one line through the origin, so they fix only where white goes: three
        // of the nine numbers in a 3x3 matrix. The other six are left to the model's own
        // preference for neutral.
        addPair(k * kWhite, 1.1f * k * kWhite);
    }
    const Eigen::Vector3f red(0.412456f, 0.212673f, 0.019334f);
    // Dividing by the sum cancels brightness, so only a change of hue or chroma shows; red gives
    // about (0.64, 0.33). The explicit return type forces evaluation, as a deduced Eigen
    // expression would refer to a temporary that is gone after the return. The sum must not be
    // zero.
    const auto chromaticity = [](const Eigen::Vector3f& c) -> Eigen::Vector2f {
        return Eigen::Vector2f(c.x(), c.y()) / c.sum();
    };
    const Eigen::Vector2f whiteXY = chromaticity(kWhite);
    const float redChroma = (chromaticity(red) - whiteXY).norm();

    const std::pair<const char*, ModelFactory> rows[] = {
        {"NoBrightness", factory<NoBrightnessModelSolver>()},
        {"AlmostFull", factory<AlmostFullColourMappingModelSolver>()},
        {"Full", factory<FullColourMappingModelSolver>()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        const auto model = row.second(entries);
        model->reset();
        ASSERT_TRUE(solveUntilConverged(*model));
        // Half white is not among the fitted greys, so the check below also covers a point between
        // them: 1.1 * 0.5 = 0.55. For red, a collapse to grey would give a distance of 0, while
        // the bound accepts a loss of up to a fifth.
        const Eigen::Matrix4f& m = model->getMatrix();
        // The greys are fitted...
        EXPECT_TRUE(applyTransform(m, 0.5f * kWhite).isApprox(0.55f * kWhite, 1e-4f));
        // ...and red stays well away from the grey axis.
        const Eigen::Vector3f mappedRed = applyTransform(m, red);
        EXPECT_GT((chromaticity(mappedRed) - whiteXY).norm(), 0.8f * redChroma) << mappedRed.transpose();
    }
}

TEST_F(PairListFixture, PairsThatNeedNoChangeGiveNeutralModels)
{
    // With equal source and target the identity is an exact solution, whichever parameters a model
    // has.
    for (const Eigen::Vector3f& s : kSources) {
        addPair(s, s);
    }
    const std::pair<const char*, ModelFactory> rows[] = {
        {"Brightness", factory<BrightnessModelSolver>()},
        {"Contrast", factory<ContrastModelSolver>()},
        {"Exposure", factory<ExposureModelSolver>()},
        {"Saturation", factory<SaturationModelSolver>()},
        {"ExposureSaturation", factory<ExposureSaturationModelSolver>()},
        {"ChromAdaptation", coneFactory<ChromAdaptationModelSolver>()},
        {"InvChromAdaptation", coneFactory<InvChromAdaptationModelSolver>()},
        {"BrightnessExposure", factory<BrightnessExposureModelSolver>()},
        {"BES", factory<BESModelSolver>()},
        {"NoBrightness", factory<NoBrightnessModelSolver>()},
        {"AlmostFull", factory<AlmostFullColourMappingModelSolver>()},
        {"Full", factory<FullColourMappingModelSolver>()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        const auto model = row.second(entries);
        model->reset();
        ASSERT_TRUE(solveUntilConverged(*model));
        // Within the pull of the ridge term (towards 0 for the exposure of
        // ExposureSaturation).
        EXPECT_TRUE(model->getMatrix().isIdentity(1e-4f)) << model->getMatrix();
        // Tighter than the 990 bound used for recovered maps: with twelve parameters a score of
        // 999 corresponds to a mean misfit of only about 0.000014.
        EXPECT_NEAR(model->score(), 1000.0, 1.0);
    }
}

} // namespace
