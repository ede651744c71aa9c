#include "foundation/RGBColourSpace.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

namespace
{
using ProcessingEngine::calcColourTemperature;
using ProcessingEngine::colourTemperatureToChromaticity;
using ProcessingEngine::colourTemperatureToXYZ;
using ProcessingEngine::RGBColourSpace;

// Published sRGB (D65) conversion matrices, six decimals.
const float kPublishedRGBToXYZ[3][3] = {
    {0.412456f, 0.357576f, 0.180437f},
    {0.212673f, 0.715152f, 0.072175f},
    {0.019334f, 0.119192f, 0.950304f},
};
const float kPublishedXYZToRGB[3][3] = {
    {3.240455f, -1.537139f, -0.498532f},
    {-0.969266f, 1.876011f, 0.041556f},
    {0.055643f, -0.204026f, 1.057225f},
};

TEST(RGBColourSpace, SRGBMatricesMatchThePublishedValues)
{
    const auto space = RGBColourSpace::getColourSpace("sRGB");
    ASSERT_TRUE(space);
    const Eigen::Matrix4f& toXYZ = space->getRGBToXYZMatrix();
    const Eigen::Matrix4f& toRGB = space->getXYZToRGBMatrix();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(c));
            EXPECT_NEAR(toXYZ(r, c), kPublishedRGBToXYZ[r][c], 2e-6);
            EXPECT_NEAR(toRGB(r, c), kPublishedXYZToRGB[r][c], 2e-5);
        }
    }
    // Homogeneous form: no translation (black point 0), fourth row (0, 0, 0, 1).
    for (const Eigen::Matrix4f* m : {&toXYZ, &toRGB}) {
        EXPECT_EQ(m->row(3), Eigen::RowVector4f(0, 0, 0, 1));
        EXPECT_EQ(m->col(3), Eigen::Vector4f(0, 0, 0, 1));
    }
    EXPECT_TRUE((toXYZ * toRGB).isIdentity(1e-5f));
}

TEST(RGBColourSpace, RGBWhiteMapsToTheWhitePointAndBack)
{
    const auto space = RGBColourSpace::getColourSpace("sRGB");
    const Eigen::Vector3f d65(0.95047f, 1.0f, 1.08883f);
    EXPECT_TRUE(space->getWhitePoint().isApprox(d65));
    EXPECT_TRUE(space->getBlackPoint().isZero());

    const Eigen::Vector4f white = space->rgbToXYZ(Eigen::Vector4f(1, 1, 1, 1));
    EXPECT_NEAR(white.x(), d65.x(), 1e-6);
    EXPECT_NEAR(white.y(), d65.y(), 1e-6);
    EXPECT_NEAR(white.z(), d65.z(), 1e-6);
    EXPECT_EQ(white.w(), 1.0f);

    // Three-component forms extend with w = 1.
    EXPECT_TRUE(space->rgbToXYZ(Eigen::Vector3f(1, 1, 1)).isApprox(d65, 1e-6f));
    EXPECT_TRUE(space->xyzToRGB(d65).isApprox(Eigen::Vector3f(1, 1, 1), 1e-5f));
    EXPECT_TRUE(
        space->xyzToRGB(Eigen::Vector4f(d65.x(), d65.y(), d65.z(), 1)).isApprox(Eigen::Vector4f(1, 1, 1, 1), 1e-5f));

    // Primaries: pure red has the published first column; black stays black.
    const Eigen::Vector3f red = space->rgbToXYZ(Eigen::Vector3f(1, 0, 0));
    EXPECT_NEAR(red.x(), 0.412456f, 2e-6);
    EXPECT_NEAR(red.y(), 0.212673f, 2e-6);
    EXPECT_NEAR(red.z(), 0.019334f, 2e-6);
    EXPECT_TRUE(space->rgbToXYZ(Eigen::Vector3f(0, 0, 0)).isZero());
    // Values outside 0..1 are returned as they are.
    EXPECT_LT(space->xyzToRGB(Eigen::Vector3f(0.0f, 1.0f, 0.0f)).x(), 0.0f);
}

TEST(RGBColourSpace, WhitePointTemperatureIsThatOfD65)
{
    // D65's published correlated colour temperature is about 6504 K; the
    // approximation used gives about 6499 K.
    EXPECT_NEAR(RGBColourSpace::getColourSpace("sRGB")->getWhitePointTemperature(), 6504.0f, 10.0f);
}

TEST(RGBColourSpace, EveryRequestForOneNameGivesTheSameAlignedObject)
{
    const auto byDefault = RGBColourSpace::getColourSpace(nullptr);
    const auto byName = RGBColourSpace::getColourSpace("sRGB");
    ASSERT_TRUE(byDefault);
    EXPECT_EQ(byDefault.get(), byName.get());
    EXPECT_EQ(RGBColourSpace::getColourSpace(nullptr).get(), byName.get());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(byName.get()) % 16, 0u);
}

TEST(RGBColourSpace, ConcurrentFirstRequestsShareOneInstance)
{
    // Each test runs in a process of its own, so this is the first request.
    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<RGBColourSpace>> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&results, i] { results[i] = RGBColourSpace::getColourSpace(i % 2 ? "sRGB" : nullptr); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (const auto& result : results) {
        ASSERT_TRUE(result);
        EXPECT_EQ(result.get(), results[0].get());
    }
}

TEST(RGBColourSpace, RefusesUnknownNames)
{
    for (const char* name : {"srgb", "SRGB", "", "sRGB ", "Adobe RGB"}) {
        SCOPED_TRACE(std::string("name '") + name + "'");
        try {
            RGBColourSpace::getColourSpace(name);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_UNKNOWN);
            EXPECT_EQ(e.getTitle(), "An unknown error occurred");
            EXPECT_EQ(e.getDetails(), "Colour space not found.");
        }
    }
    // The table still answers afterwards.
    EXPECT_TRUE(RGBColourSpace::getColourSpace("sRGB"));
}

// Segment 0 of the locus spline (1 to 21 mired) as published with the knot
// table, independent of how the spline is computed.
Eigen::Vector2f referenceSegment0(float g)
{
    return Eigen::Vector2f(0.2416941f + 0.005494142f * g + 0.0002618489f * g * g * g,
                           0.2330146f + 0.008525744f * g + 0.0003361402f * g * g * g);
}

struct ChromaticityRow
{
    const char* name;
    float temperature;
    Eigen::Vector2f expected;
};

TEST(ColourTemperatureToChromaticity, FollowsTheLocusAcrossBothEnds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const Eigen::Vector2f lastKnot(0.649998f, 0.347316f);
    const ChromaticityRow rows[] = {
        {"first knot, 1 mired", 1000000.0f, {0.241694f, 0.233015f}},
        {"second knot, 21 mired", 1000000.0f / 21.0f, {0.247450f, 0.241876f}},
        {"segment 0 at g = 0.25", 1000000.0f / 6.0f, referenceSegment0(0.25f)},
        {"segment 0 at g = 0.5", 1000000.0f / 11.0f, referenceSegment0(0.5f)},
        {"segment 0 at g = 0.95", 50000.0f, referenceSegment0(0.95f)},
        {"interior knot, 501 mired", 1000000.0f / 501.0f, {0.527105f, 0.417185f}},
        {"interior knot, 301 mired", 1000000.0f / 301.0f, {0.417801f, 0.401150f}},
        {"knot before the last, 981 mired", 1000000.0f / 981.0f, {0.647168f, 0.349831f}},
        {"last knot, 1001 mired", 1000000.0f / 1001.0f, lastKnot},
        {"below 999 K", 500.0f, lastKnot},
        {"tiny positive temperature", 1e-30f, lastKnot},
        {"zero", 0.0f, lastKnot},
        {"negative", -6500.0f, lastKnot},
        {"NaN", std::numeric_limits<float>::quiet_NaN(), lastKnot},
        {"above 1000000 K: segment 0 extended", 2000000.0f, referenceSegment0(-0.025f)},
        {"infinity: 0 mired", inf, referenceSegment0(-0.05f)},
    };
    for (const ChromaticityRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Eigen::Vector2f c = colourTemperatureToChromaticity(row.temperature);
        EXPECT_NEAR(c.x(), row.expected.x(), 2e-6);
        EXPECT_NEAR(c.y(), row.expected.y(), 2e-6);
    }
}

TEST(ColourTemperatureToChromaticity, IsSmoothAtKnotsWhereTheLocusBends)
{
    // A cubic spline has a continuous slope: the half-mired steps just before
    // and just after a knot agree to about 1e-6, whereas a polyline through
    // the knots would jump by the change of slope (2.5e-5 in x at 101 mired,
    // 7e-6 in y at 441 mired, where y turns).
    const struct
    {
        float knotMired;
        int component;
    } rows[] = {{101.0f, 0}, {441.0f, 1}, {901.0f, 0}, {901.0f, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.knotMired) + " mired, component " + std::to_string(row.component));
        const float h = 0.5f;
        const float before = colourTemperatureToChromaticity(1e6f / (row.knotMired - h))(row.component);
        const float at = colourTemperatureToChromaticity(1e6f / row.knotMired)(row.component);
        const float after = colourTemperatureToChromaticity(1e6f / (row.knotMired + h))(row.component);
        EXPECT_NEAR(at - before, after - at, 1.5e-6f);
    }
}

TEST(ColourTemperatureToXYZ, HasLuminanceOneAndTheTemperaturesChromaticity)
{
    for (float t : {2000.0f, 5000.0f, 6500.0f, 20000.0f}) {
        SCOPED_TRACE(t);
        const Eigen::Vector3f xyz = colourTemperatureToXYZ(t);
        const Eigen::Vector2f c = colourTemperatureToChromaticity(t);
        EXPECT_EQ(xyz.y(), 1.0f);
        const float sum = xyz.sum();
        EXPECT_NEAR(xyz.x() / sum, c.x(), 1e-6);
        EXPECT_NEAR(1.0f / sum, c.y(), 1e-6);
    }
}

TEST(CalcColourTemperature, RecoversLocusTemperaturesInBothRanges)
{
    // The locus table and the approximation agree to a few percent; the
    // second range (above 50000 K) relies on its constant term. The
    // approximation is published for 3000 K and above.
    for (float t : {3500.0f, 4000.0f, 6500.0f, 10000.0f, 25000.0f, 62500.0f, 90909.0f}) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(calcColourTemperature(colourTemperatureToXYZ(t)), t, 0.04f * t);
    }
    // Scaling a colour does not change its temperature.
    const Eigen::Vector3f d65(0.95047f, 1.0f, 1.08883f);
    EXPECT_NEAR(calcColourTemperature(d65 * 0.2f), calcColourTemperature(d65), 0.5f);
}

TEST(CalcColourTemperature, ColoursWithoutAValueGiveZero)
{
    const struct
    {
        const char* name;
        Eigen::Vector3f xyz;
    } rows[] = {
        {"black", {0.0f, 0.0f, 0.0f}},
        {"components summing to 0", {0.5f, -0.25f, -0.25f}},
        {"chromaticity y at the formula's epicentre", {0.25f, 0.1735f, 1.0f - 0.25f - 0.1735f}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(calcColourTemperature(row.xyz), 0.0f);
    }
}

} // namespace
