/*
 * Checks the arithmetic and the bookkeeping of the colour controller: which 4x4 matrix its
 * settings give, when that matrix is rebuilt and who is told. Tests change a fresh controller
 * through its setters and compare the matrix with one derived by hand or through colour space
 * conversions. InspectableController counts rebuilds and mapping solves by overriding the two
 * virtual steps, and RecordingListener keeps a copy of the matrix with each notification. Together
 * they show the order a change must follow: rebuild, write the uniforms, then notify. Where a
 * listener is attached after the setup, its record holds just the step under test, and refused
 * input must leave that record empty.
 */
#include "engine/colour/ColourAdjustController.h"

#include "engine/colour/CACColourMapping.h"
#include "engine/colour/ColourMappingSolver.h"
#include "engine/operators/UniformParameter.h"
#include "engine/types/PPDataTypes.h"
#include "foundation/Exception.h"
#include "foundation/RGBColourSpace.h"
#include "support/ColourPairs.h"
#include "support/FakeImage.h"

#include <Eigen/LU>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::applyTransform;
using LumaretTest::bradfordConeMatrix;
using LumaretTest::makeColourPair;

constexpr float kPi = 3.14159265358979f;
// Published sRGB luminance weights (the Y row of its RGB-to-XYZ matrix).
const Eigen::RowVector3f kLuminance(0.212673f, 0.715152f, 0.072175f);
// The neutral band of the temperature shift: 1000 single epsilons.
constexpr float kNeutralBound = 1.1920928955078125e-4f;

/// Exposes what the controller keeps and counts its rebuilds and solves.
class InspectableController : public ColourAdjustController
{
public:
    using ColourAdjustController::addTransformUniform;

    // Counts first and then runs the real build, so an attempt that throws is counted too. A build
    // made by the base constructor cannot reach this override, because virtual calls there stay in
    // the base class; a new controller therefore starts with 0 builds, and the tests can expect
    // exactly 1 after one setter.
    void buildTransform() override
    {
        ++builds;
        ColourAdjustController::buildTransform();
    }
    // A solve is counted separately from a build because changing an adjustment must rebuild the
    // matrix without solving the mappings again.
    void solveColourMappings() override
    {
        ++solves;
        ColourAdjustController::solveColourMappings();
    }

    // Reads the stored temperature itself. The matrix would show it only indirectly, and equal
    // temperatures of any value would give the same identity matrix.
    float source() const { return sourceTemperature; }
    float target() const { return targetTemperature; }
    // Asks the solver for the length of its list, which includes records that take no part in a
    // solve, such as null ones and those of weight 0.
    int mappingCount() const { return solver->getNumColourMappings(); }

    int builds = 0;
    int solves = 0;
};

/// Writes every notification as one line of text, with the transform that
/// the controller held at that moment.
class RecordingListener : public ColourAdjustControllerListener
{
public:
    void brightnessChanged(ColourAdjustController* c, float v) override { record(c, "brightness", v); }
    void contrastChanged(ColourAdjustController* c, float v) override { record(c, "contrast", v); }
    void exposureChanged(ColourAdjustController* c, float v) override { record(c, "exposure", v); }
    void saturationChanged(ColourAdjustController* c, float v) override { record(c, "saturation", v); }
    void hueChanged(ColourAdjustController* c, float v) override { record(c, "hue", v); }
    // Carries three values, so it builds its own text instead of using the template below. In mode
    // 0 the last two are the source and target temperatures; in the shift modes they are the shift
    // and 0, so a shift of 15 in mode 3 reads "temperature 3 15 0".
    void colourTemperatureChanged(ColourAdjustController* c, int mode, float first, float second) override
    {
        std::ostringstream text;
        text << "temperature " << mode << ' ' << first << ' ' << second;
        record(c, text.str());
    }
    void colourMappingAdded(ColourAdjustController* c, int i) override { record(c, "added", i); }
    void colourMappingModified(ColourAdjustController* c, int i) override { record(c, "modified", i); }
    void colourMappingRemoved(ColourAdjustController* c, int i) override { record(c, "removed", i); }
    // With no value to print, this call has two arguments and picks the string overload of record,
    // not the template.
    void colourMappingsCleared(ColourAdjustController* c) override { record(c, "cleared"); }

    // Grows in step with transformsSeen: entry i of both belongs to the same notification.
    std::vector<std::string> events;
    std::vector<Eigen::Matrix4f> transformsSeen;
    ColourAdjustController* lastController = nullptr;

private:
    // Uses the default stream format, which drops trailing zeros and keeps six significant digits.
    // Expected texts must be written that way: -0.25f gives "brightness -0.25" and 0.0f gives
    // "brightness 0".
    template <class T>
    void record(ColourAdjustController* c, const char* kind, T value)
    {
        std::ostringstream text;
        text << kind << ' ' << value;
        record(c, text.str());
    }
    // The matrix is copied into the vector during the callback. A reference would show the latest
    // build instead, and a notification sent before the rebuild would go unnoticed.
    void record(ColourAdjustController* c, const std::string& text)
    {
        events.push_back(text);
        transformsSeen.push_back(c->getTransform());
        lastController = c;
    }
};

using Strings = std::vector<std::string>;

// The matrix of x -> scale * x + offset, the same for red, green and blue. With scale 2 and offset
// -0.3 an input of 0.4 becomes 0.5. The bottom row stays 0 0 0 1, so the result is affine.
Eigen::Matrix4f uniformAffine(float scale, float offset)
{
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m.topLeftCorner<3, 3>() *= scale;
    m.topRightCorner<3, 1>().setConstant(offset);
    return m;
}

// Like uniformAffine, but with a free 3x3 part for adjustments that mix the channels. The offset
// is still one value shared by all three.
Eigen::Matrix4f withRows(const Eigen::Matrix3f& linear, float offset = 0.0f)
{
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m.topLeftCorner<3, 3>() = linear;
    m.topRightCorner<3, 1>().setConstant(offset);
    return m;
}

// A new controller keeps its other settings neutral, so the result is the temperature adaptation
// alone. It is returned by value because the controller ends with this function.
Eigen::Matrix4f withTemperatures(float source, float target)
{
    ColourAdjustController controller;
    controller.setColourTemperatures(source, target);
    return controller.getTransform();
}

/// sRGB primaries around a white point on the locus whose correlated colour
/// temperature is the given one (found by bisection along the locus).
std::shared_ptr<RGBColourSpace> spaceWithWhiteAt(float kelvin)
{
    // The search assumes that the wanted white lies within 500 K of the requested number and that
    // the calculated temperature rises along this range. A search is needed because the
    // temperature calculated back from a white point need not equal the one it was made from.
    double low = kelvin - 500.0;
    double high = kelvin + 500.0;
    // Sixty halvings shrink the 1000 K range to less than doubles can separate at this size. What
    // limits the result is the cast to float, whose steps near 6504 K are about 0.0005 K.
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (low + high);
        if (calcColourTemperature(colourTemperatureToXYZ(static_cast<float>(mid))) < kelvin) {
            low = mid;
        } else {
            high = mid;
        }
    }
    // The empty braces zero whatever the lines below do not set.
    RGBColourSpace::Definition definition{};
    definition.name = "locus white";
    const Eigen::Vector3f ones = Eigen::Vector3f::Ones();
    const Eigen::Vector3f zeros = Eigen::Vector3f::Zero();
    definition.curve = {ones, ones, zeros, ones, zeros, zeros, zeros};
    definition.whitePoint = colourTemperatureToXYZ(static_cast<float>(0.5 * (low + high)));
    definition.blackPoint = zeros;
    definition.primaries[0] = {0.64f, 0.33f};
    definition.primaries[1] = {0.30f, 0.60f};
    definition.primaries[2] = {0.15f, 0.06f};
    // Each call makes a new object, even for the same temperature. The controller compares colour
    // spaces by object, so a test that wants the same space on both sides must pass one pointer
    // twice.
    return std::make_shared<RGBColourSpace>(definition);
}

// No setter and no update runs here: the matrix must already be valid when the constructor
// returns.
TEST(ColourAdjustController, NewControllerHasTheIdentityTransform)
{
    ColourAdjustController controller;
    EXPECT_TRUE(controller.getTransform().isIdentity(1e-6f)) << controller.getTransform();
}

// Fixes the order in which the adjustments act: exposure, brightness, contrast, saturation. The
// order of the setter calls does not matter; the first row sets brightness before exposure and
// still expects 2x + 0.1, not 2 (x + 0.1).
TEST(ColourAdjustController, AdjustmentsGiveTheirHandDerivedMatrices)
{
    // A half turn about the unit grey axis n is 2 n n^T - I. Each entry of n n^T is 1/3, which
    // gives 2/3 off the diagonal and 2/3 - 1 = -1/3 on it.
    Eigen::Matrix3f hueHalfTurn = Eigen::Matrix3f::Constant(2.0f / 3.0f);
    hueHalfTurn.diagonal().setConstant(-1.0f / 3.0f);
    Eigen::Matrix3f hueThirdTurn; // red takes blue's value, green red's, blue green's
    hueThirdTurn << 0, 0, 1,      //
        1, 0, 0,                  //
        0, 1, 0;
    // A column of ones times the row of weights makes three equal rows, so each output channel
    // receives the luminance of the input.
    const Eigen::Matrix3f allToLuminance = Eigen::Vector3f::Ones() * kLuminance;

    const struct
    {
        const char* name;
        std::function<void(ColourAdjustController&)> set;
        Eigen::Matrix4f expected;
    } rows[] = {
        // Exposure acts before brightness: x -> 2x + 0.1.
        {"brightness 0.1, exposure 2", [](ColourAdjustController& c) { c.setBrightness(0.1f), c.setExposure(2.0f); },
         uniformAffine(2.0f, 0.1f)},
        // Contrast scales about 0.5 after brightness: 2 (x + 0.1) - 0.5.
        {"brightness 0.1, contrast 2", [](ColourAdjustController& c) { c.setBrightness(0.1f), c.setContrast(2.0f); },
         uniformAffine(2.0f, -0.3f)},
        // 2 (3x) - 0.5.
        {"contrast 2, exposure 3", [](ColourAdjustController& c) { c.setContrast(2.0f), c.setExposure(3.0f); },
         uniformAffine(6.0f, -0.5f)},
        {"saturation 0", [](ColourAdjustController& c) { c.setSaturation(0.0f); }, withRows(allToLuminance)},
        // Saturation after contrast: the grey of 2 (2x + 0.1) - 0.5, with
        // luminance weights that sum to 1.
        {"exposure 2, brightness 0.1, contrast 2, saturation 0",
         [](ColourAdjustController& c) {
             // For pure red of 0.5 the luminance is 0.5 * 0.212673 = 0.1063, and each channel
             // becomes 4 * 0.1063 - 0.3 = 0.1253. The offset passes through the saturation step
             // unchanged only because the weights sum to 1.
             c.setExposure(2.0f), c.setBrightness(0.1f), c.setContrast(2.0f), c.setSaturation(0.0f);
         },
         withRows(4.0f * allToLuminance, -0.3f)},
        {"hue pi", [](ColourAdjustController& c) { c.setHue(kPi); }, withRows(hueHalfTurn)},
        {"hue 2 pi", [](ColourAdjustController& c) { c.setHue(2.0f * kPi); }, Eigen::Matrix4f::Identity()},
        {"hue 2 pi / 3", [](ColourAdjustController& c) { c.setHue(2.0f * kPi / 3.0f); }, withRows(hueThirdTurn)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ColourAdjustController controller;
        row.set(controller);
        const Eigen::Matrix4f& t = controller.getTransform();
        // Compares the largest single difference, an absolute limit. A relative comparison would
        // be dominated by the large entries and could hide an error in a small one.
        EXPECT_LT((t - row.expected).cwiseAbs().maxCoeff(), 1e-5f) << "got\n" << t << "\nexpected\n" << row.expected;
        // The bottom row is compared exactly: any other value there would make the transform
        // depend on, or change, the fourth component.
        EXPECT_EQ(t.row(3), Eigen::RowVector4f(0, 0, 0, 1));
    }
}

// The limit of 5e-7 is half a unit in the sixth decimal. Weights rounded to five places would pass
// the table above but fail here: 0.21267 is 3e-6 away from 0.212673.
TEST(ColourAdjustController, SaturationZeroRowsAreTheLuminanceWeightsToSixPlaces)
{
    ColourAdjustController controller;
    controller.setSaturation(0.0f);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(controller.getTransform()(r, c), kLuminance(c), 5e-7) << "row " << r << " column " << c;
        }
    }
}

TEST(ColourAdjustController, HueIsARotationThatKeepsGrey)
{
    // A rotation about the grey axis leaves every grey where it is.
    for (float angle : {0.3f, 1.0f, -2.5f, 4.0f}) {
        SCOPED_TRACE(angle);
        ColourAdjustController controller;
        controller.setHue(angle);
        // The fourth component is 1 so that an unwanted offset would show up in the result as
        // well.
        const Eigen::Vector4f grey(0.4f, 0.4f, 0.4f, 1.0f);
        EXPECT_TRUE((controller.getTransform() * grey).isApprox(grey, 1e-5f));
        // It is a rotation: orthogonal with determinant 1.
        const Eigen::Matrix3f h = controller.getTransform().topLeftCorner<3, 3>();
        EXPECT_TRUE((h * h.transpose()).isIdentity(1e-5f));
        // Orthogonality alone would also accept a mirror image, whose determinant is -1.
        EXPECT_NEAR(h.determinant(), 1.0f, 1e-5f);
    }
}

// Checks the adaptation matrix by undoing its changes of basis, which leaves a diagonal that can
// be compared with the white points.
TEST(ColourAdjustController, TemperatureAdaptationScalesConeResponsesByWhitePointRatios)
{
    const auto srgb = RGBColourSpace::getColourSpace("sRGB");
    const Eigen::Matrix4f a = withTemperatures(5000.0f, 6500.0f);
    // An adaptation that did nothing would satisfy the check of the reverse direction at the end,
    // since identity times identity is identity. This rules it out first.
    ASSERT_FALSE(a.isIdentity(1e-3f));

    // Seen from XYZ and then from the cone space, the adaptation is the
    // diagonal of the two white points' XYZ ratios, with 1 in the middle.
    const Eigen::Matrix4f b = bradfordConeMatrix();
    // Read from right to left: cone responses go back to XYZ, then to RGB, through the adaptation,
    // and forward again to XYZ and to cones. If the adaptation really works in cone space, this
    // product has nothing off the diagonal.
    const Eigen::Matrix4f inCones = b * srgb->getRGBToXYZMatrix() * a * srgb->getXYZToRGBMatrix() * b.inverse();
    const Eigen::Vector3f ws = colourTemperatureToXYZ(5000.0f);
    const Eigen::Vector3f wt = colourTemperatureToXYZ(6500.0f);
    const Eigen::Vector4f ratios(wt.x() / ws.x(), 1.0f, wt.z() / ws.z(), 1.0f);
    EXPECT_LT((inCones - Eigen::Matrix4f(ratios.asDiagonal())).cwiseAbs().maxCoeff(), 1e-4f) << inCones;

    // Towards a hotter target white a grey turns bluer.
    const Eigen::Vector4f grey = a * Eigen::Vector4f(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_GT(grey.z(), grey.x());

    // The reverse adaptation undoes it.
    EXPECT_TRUE((withTemperatures(6500.0f, 5000.0f) * a).isIdentity(1e-5f));
}

// A zero at either end switches the adaptation off, just as equal ends do, so 5000 K to 0 K leaves
// colours alone instead of producing an extreme shift.
TEST(ColourAdjustController, EqualOrZeroTemperaturesDoNotAdapt)
{
    const struct
    {
        float source;
        float target;
    } rows[] = {{6500.0f, 6500.0f}, {0.0f, 6500.0f}, {5000.0f, 0.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.source) + " K to " + std::to_string(row.target) + " K");
        EXPECT_TRUE(withTemperatures(row.source, row.target).isIdentity(1e-6f));
    }
}

// The shift is in mired, 1e6 divided by kelvin. The white of 6504 K is 153.75 mired. Mode 1 moves
// the source: 153.75 - 20 = 133.75 mired, or 7476.55 K. Mode 2 moves the target: 173.75 mired, or
// 5755.34 K. Mode 3 moves both ends equally far in kelvin, 421.25 K each way, which puts them 20
// mired apart. A shift of 200 in mode 1 would give -46.25 mired, which is no temperature, hence
// the replacement.
TEST(ColourAdjustController, TemperatureModesGiveTheStatedTemperaturesAroundA6504KWhite)
{
    const auto space = spaceWithWhiteAt(6504.0f);
    // The expected numbers below hold for this white point only, so the test stops here if the
    // search missed it.
    ASSERT_NEAR(space->getWhitePointTemperature(), 6504.0f, 0.01f);
    const struct
    {
        int mode;
        float shift;
        float source;
        float target;
    } rows[] = {
        {1, 20.0f, 7476.55f, 6504.0f},
        {2, 20.0f, 6504.0f, 5755.34f},
        {3, 20.0f, 6925.25f, 6082.75f},
        {1, 200.0f, 1e6f, 6504.0f}, // beyond infinite kelvin: replaced by 1e6 K
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + ", " + std::to_string(row.shift) + " mired");
        InspectableController controller;
        // Using the space on both sides keeps a conversion out of the matrix; the shift is then
        // measured from the white of this space and not from that of sRGB.
        controller.setColourSpaces(space, space);
        controller.setColourTempAdjust(row.mode, row.shift);
        EXPECT_NEAR(controller.source(), row.source, 0.02f);
        EXPECT_NEAR(controller.target(), row.target, 0.02f);
    }
}

// States the rule behind the fixed numbers of the test above for several shifts: target mired
// minus source mired equals the shift, whichever end moves.
TEST(ColourAdjustController, TemperatureShiftMovesTheTargetMiredValue)
{
    // A controller that was given no colour space measures from the white of sRGB.
    const float white = RGBColourSpace::getColourSpace("sRGB")->getWhitePointTemperature();
    const auto mired = [](float kelvin) { return 1e6 / kelvin; };
    for (int mode = 1; mode <= 3; ++mode) {
        for (float shift : {-40.0f, -3.0f, 0.5f, 25.0f, 60.0f}) {
            SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(shift) + " mired");
            InspectableController controller;
            controller.setColourTempAdjust(mode, shift);
            // The tolerance shrinks with the shift. A fixed one wide enough for 60 mired could be
            // a large part of the 0.5 mired case.
            EXPECT_NEAR(mired(controller.target()) - mired(controller.source()), shift, 1e-3 * std::abs(shift));
            // Which end stays at the white point.
            if (mode == 1) {
                // Exact equality is intended: the end that stays must be the white point itself,
                // not a value that went through mired and back.
                EXPECT_EQ(controller.target(), white);
            } else if (mode == 2) {
                EXPECT_EQ(controller.source(), white);
            } else {
                // In mode 3 the two ends lie equally far from the white point in kelvin, so their
                // sum is twice the white. The distances in mired are not equal.
                EXPECT_NEAR(controller.source() + controller.target(), 2.0f * white, 0.01f);
            }
            // A positive shift lowers the target temperature.
            EXPECT_EQ(controller.target() < controller.source(), shift > 0.0f);
        }
    }
}

// Tests both sides of the band's edge. Its fourth row uses the largest float below the bound, so a
// comparison that included the bound, or one with a slightly different bound, would fail.
TEST(ColourAdjustController, ShiftsInsideTheNeutralBandUseTheWhitePointForBoth)
{
    const float white = RGBColourSpace::getColourSpace("sRGB")->getWhitePointTemperature();
    const struct
    {
        float shift;
        bool neutral;
    } rows[] = {
        {0.0f, true},
        {0.0001f, true},
        {-0.0001f, true},
        {std::nextafter(kNeutralBound, 0.0f), true},
        {kNeutralBound, false}, // the bound itself is outside
        {-kNeutralBound, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shift);
        InspectableController controller;
        // Starts from temperatures far from the white point. Otherwise a setter that simply
        // ignored small shifts would leave the right values in place by chance.
        controller.setColourTemperatures(3000.0f, 9000.0f);
        controller.setColourTempAdjust(3, row.shift);
        if (row.neutral) {
            EXPECT_EQ(controller.source(), white);
            EXPECT_EQ(controller.target(), white);
            EXPECT_TRUE(controller.getTransform().isIdentity(1e-6f));
        } else {
            // Even the smallest shift outside the band is visible in floats: near 6500 K one mired
            // is about 42 K, so 1.19e-4 mired is about 0.005 K, roughly ten float steps.
            EXPECT_NE(controller.source(), controller.target());
        }
    }
}

// Mode 0 means that the temperatures were given directly, so selecting it must keep them and
// ignore the shift argument, here 35.
TEST(ColourAdjustController, DirectTemperaturesSurviveModeZeroOfTheShiftSetter)
{
    InspectableController controller;
    RecordingListener listener;
    controller.setColourTemperatures(4000.0f, 7000.0f);
    const Eigen::Matrix4f before = controller.getTransform();
    controller.addListener(&listener);
    controller.setColourTempAdjust(0, 35.0f);
    EXPECT_EQ(controller.source(), 4000.0f);
    EXPECT_EQ(controller.target(), 7000.0f);
    EXPECT_EQ(controller.getTransform(), before);
    // The notification of mode 0 carries the two temperatures.
    EXPECT_EQ(listener.events, (Strings{"temperature 0 4000 7000"}));
}

// The two small shifts lie on either side of the neutral band. Mode 7 must be refused for both, so
// the mode has to be checked before the shortcut for neutral shifts can return.
TEST(ColourAdjustController, UnknownTemperatureModeIsRefusedBeforeAnythingChanges)
{
    const struct
    {
        int mode;
        float shift;
    } rows[] = {{7, 0.0002f}, {7, 0.0001f}, {-1, 20.0f}, {4, 20.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE("mode " + std::to_string(row.mode) + ", " + std::to_string(row.shift) + " mired");
        InspectableController controller;
        RecordingListener listener;
        // A valid shift mode is in force first, so that a lost mode or changed temperatures can be
        // told from the defaults.
        controller.setColourTempAdjust(3, 20.0f);
        const Eigen::Matrix4f before = controller.getTransform();
        const float source = controller.source();
        const float target = controller.target();
        controller.addListener(&listener);
        try {
            controller.setColourTempAdjust(row.mode, row.shift);
            // Reached only when the call above did not throw; without it a setter that accepted
            // the bad mode would skip the checks in the catch block.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.getKind(), ET_INVALID_PARAMETERS);
            EXPECT_EQ(error.getDetails(), "Invalid colour temperature mode in "
                                          "ProcessingEngine::ColourAdjustController::calcColourTempAdjustTemperatures");
        }
        EXPECT_EQ(controller.getTransform(), before);
        EXPECT_EQ(controller.source(), source);
        EXPECT_EQ(controller.target(), target);
        EXPECT_TRUE(listener.events.empty());
        // The old mode is still in force: later builds work and keep it.
        controller.setBrightness(0.0f);
        EXPECT_EQ(controller.getTransform(), before);
    }
}

// Runs each setter with NaN and both infinities. A value stored before the check would stay hidden
// until the next build, which is why the test ends with an explicit update.
TEST(ColourAdjustController, ValuesThatAreNotFiniteAreRefusedBeforeAnythingChanges)
{
    const struct
    {
        // In the two temperature rows the other argument is finite, so each end is shown to be
        // checked by itself. Mode 0 ignores its shift but must still refuse one that is not
        // finite.
        const char* name;
        std::function<void(ColourAdjustController&, float)> set;
    } setters[] = {
        {"brightness", [](ColourAdjustController& c, float v) { c.setBrightness(v); }},
        {"contrast", [](ColourAdjustController& c, float v) { c.setContrast(v); }},
        {"exposure", [](ColourAdjustController& c, float v) { c.setExposure(v); }},
        {"saturation", [](ColourAdjustController& c, float v) { c.setSaturation(v); }},
        {"hue", [](ColourAdjustController& c, float v) { c.setHue(v); }},
        {"source temperature", [](ColourAdjustController& c, float v) { c.setColourTemperatures(v, 6000.0f); }},
        {"target temperature", [](ColourAdjustController& c, float v) { c.setColourTemperatures(4000.0f, v); }},
        {"shift", [](ColourAdjustController& c, float v) { c.setColourTempAdjust(3, v); }},
        {"shift in mode 0", [](ColourAdjustController& c, float v) { c.setColourTempAdjust(0, v); }},
    };
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    for (const auto& setter : setters) {
        for (const float value : values) {
            SCOPED_TRACE(std::string(setter.name) + " " + std::to_string(value));
            InspectableController controller;
            // Settings away from their defaults make a setter that resets the controller on
            // failure visible.
            controller.setBrightness(0.25f);
            controller.setColourTempAdjust(3, 20.0f);
            const Eigen::Matrix4f before = controller.getTransform();
            const float source = controller.source();
            const float target = controller.target();
            const int builds = controller.builds;
            RecordingListener listener;
            controller.addListener(&listener);
            try {
                setter.set(controller, value);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& error) {
                EXPECT_EQ(error.getKind(), ET_INVALID_PARAMETERS);
            }
            EXPECT_EQ(controller.builds, builds);
            EXPECT_TRUE(listener.events.empty());
            EXPECT_EQ(controller.source(), source);
            EXPECT_EQ(controller.target(), target);
            // The values in force are unchanged: a later build gives the same
            // transform.
            controller.update();
            EXPECT_EQ(controller.getTransform(), before);
        }
    }
}

// One setter call means one build and one notification per listener. The first row sets the value
// already in force: there is no shortcut for unchanged values, so listeners may rely on being
// told.
TEST(ColourAdjustController, EverySetterUpdatesThenNotifiesOnce)
{
    const struct
    {
        const char* name;
        std::function<void(ColourAdjustController&)> set;
        const char* event;
    } rows[] = {
        {"unchanged brightness", [](ColourAdjustController& c) { c.setBrightness(0.0f); }, "brightness 0"},
        {"brightness", [](ColourAdjustController& c) { c.setBrightness(-0.25f); }, "brightness -0.25"},
        {"contrast", [](ColourAdjustController& c) { c.setContrast(1.5f); }, "contrast 1.5"},
        {"exposure", [](ColourAdjustController& c) { c.setExposure(0.5f); }, "exposure 0.5"},
        {"saturation", [](ColourAdjustController& c) { c.setSaturation(2.0f); }, "saturation 2"},
        {"hue", [](ColourAdjustController& c) { c.setHue(0.5f); }, "hue 0.5"},
        {"temperatures", [](ColourAdjustController& c) { c.setColourTemperatures(4500.0f, 6000.0f); },
         "temperature 0 4500 6000"},
        {"shift", [](ColourAdjustController& c) { c.setColourTempAdjust(3, 15.0f); }, "temperature 3 15 0"},
        {"shift in the neutral band", [](ColourAdjustController& c) { c.setColourTempAdjust(3, 0.0001f); },
         "temperature 3 0.0001 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        InspectableController controller;
        RecordingListener first;
        RecordingListener second;
        controller.addListener(&first);
        controller.addListener(&second);
        row.set(controller);
        // Two listeners are attached, yet one build is expected; the build belongs to the change
        // and not to the notification.
        EXPECT_EQ(controller.builds, 1);
        for (const RecordingListener* listener : {&first, &second}) {
            EXPECT_EQ(listener->events, (Strings{row.event}));
            EXPECT_EQ(listener->lastController, &controller);
            // The listener already saw the transform of the new value.
            ASSERT_EQ(listener->transformsSeen.size(), 1u);
            EXPECT_EQ(listener->transformsSeen[0], controller.getTransform());
        }
    }
}

// Solved mappings act before the adjustments. Their tolerance is 5e-3 because the matrix is fitted
// to the pairs and not set directly.
TEST(ColourAdjustController, WeightedMappingsBecomePartOfTheTransform)
{
    // XYZ of everyday colours, each asked to become 1.2 times as bright: the
    // solution is an exposure of 1.2, the same in RGB.
    const std::vector<Eigen::Vector3f> colours = {
        {0.3915f, 0.3649f, 0.2651f}, {0.2250f, 0.2410f, 0.4700f}, {0.0930f, 0.1270f, 0.0530f},
        {0.2034f, 0.2140f, 0.2330f}, {0.2100f, 0.1400f, 0.0700f}, {0.0600f, 0.0500f, 0.1900f},
    };
    InspectableController controller;
    for (const Eigen::Vector3f& colour : colours) {
        controller.addColourMapping(makeColourPair(colour, 1.2f * colour));
    }
    // Each added pair with a weight solves the whole list again, so six additions give six solves.
    EXPECT_EQ(controller.solves, static_cast<int>(colours.size()));
    const Eigen::Matrix4f expected = uniformAffine(1.2f, 0.0f);
    EXPECT_LT((controller.getTransform() - expected).cwiseAbs().maxCoeff(), 5e-3f) << controller.getTransform();

    // The adjustments act on the mapped colours.
    controller.setBrightness(0.1f);
    // The order is visible in the offset. Brightness after the mapping gives 1.2x + 0.1; before
    // it, 1.2 (x + 0.1) would give an offset of 0.12, and the difference of 0.02 is above the
    // tolerance.
    EXPECT_LT((controller.getTransform() - uniformAffine(1.2f, 0.1f)).cwiseAbs().maxCoeff(), 5e-3f);
    EXPECT_EQ(controller.solves, static_cast<int>(colours.size())); // no change of the list, no solve

    controller.clearColourMappings();
    // Clearing takes away the mappings but not the brightness. With nothing fitted any more, the
    // tight limit applies again.
    EXPECT_LT((controller.getTransform() - uniformAffine(1.0f, 0.1f)).cwiseAbs().maxCoeff(), 1e-6f);
}

// A null record or one of weight 0 still takes a place in the list and is announced, so the
// indices seen by listeners and by callers stay the same.
TEST(ColourAdjustController, IncompleteRecordsAreListedWithoutASolve)
{
    InspectableController controller;
    RecordingListener listener;
    controller.addListener(&listener);
    const auto incomplete = makeColourPair({0.2f, 0.2f, 0.2f}, {0.4f, 0.3f, 0.2f}, 0.0);
    const Eigen::Matrix4f before = controller.getTransform();

    controller.addColourMapping(incomplete);
    controller.addColourMapping(nullptr);
    // Inserting at 0 moves the two earlier records up: the incomplete pair is now at 1 and the
    // null record at 2.
    EXPECT_EQ(controller.insertColourMapping(0, makeColourPair({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, 0.0)), 0);
    EXPECT_EQ(listener.events, (Strings{"added 0", "added 1", "added 0"}));
    EXPECT_EQ(controller.solves, 0);
    EXPECT_EQ(controller.getTransform(), before);
    EXPECT_EQ(controller.mappingCount(), 3);

    // Completing the pair re-solves it into the transform.
    controller.modifyColourMapping(1, makeColourPair({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}));
    EXPECT_EQ(controller.solves, 1);
    EXPECT_EQ(listener.events.back(), "modified 1");
    EXPECT_FALSE(controller.getTransform().isIdentity(1e-3f));

    // A NaN weight is not 0: it asks for a solve (which then skips the pair).
    auto unweighable = makeColourPair({0.5f, 0.5f, 0.5f}, {0.6f, 0.6f, 0.6f});
    // NaN compares unequal to 0, so a test for a weight of 0 does not catch it.
    unweighable->weight = std::numeric_limits<double>::quiet_NaN();
    controller.addColourMapping(unweighable);
    EXPECT_EQ(controller.solves, 2);
    EXPECT_EQ(listener.events.back(), "added 3");
}

// The returned index and the notification both give the place where the record really went, not
// the one asked for. With two pairs listed, -5 becomes 0; with four, 40 becomes 4.
TEST(ColourAdjustController, InsertionIndexIsClampedToTheList)
{
    InspectableController controller;
    RecordingListener listener;
    controller.addListener(&listener);
    const auto pair = [](float target) { return makeColourPair({0.2f, 0.2f, 0.2f}, {target, target, target}); };
    controller.addColourMapping(pair(0.25f));
    controller.addColourMapping(pair(0.30f));
    EXPECT_EQ(controller.insertColourMapping(-5, pair(0.35f)), 0);
    EXPECT_EQ(controller.insertColourMapping(3, pair(0.40f)), 3);  // equal to the count: appended
    EXPECT_EQ(controller.insertColourMapping(40, pair(0.45f)), 4); // past the end: appended
    // A place inside the list is used as given, even after the clamped calls; the records from
    // there on move up by one.
    EXPECT_EQ(controller.insertColourMapping(2, pair(0.50f)), 2);
    EXPECT_EQ(listener.events, (Strings{"added 0", "added 1", "added 0", "added 3", "added 4", "added 2"}));
    EXPECT_EQ(controller.solves, 6);
    EXPECT_EQ(controller.mappingCount(), 6);
}

// An index outside the list is an ordinary answer of false here, unlike in modifyColourMapping,
// which throws.
TEST(ColourAdjustController, RemovingOutsideTheListChangesAndTellsNothing)
{
    InspectableController controller;
    controller.addColourMapping(makeColourPair({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}));
    controller.addColourMapping(makeColourPair({0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}));
    const Eigen::Matrix4f twoPairs = controller.getTransform();
    RecordingListener listener;
    controller.addListener(&listener);
    const int solves = controller.solves;

    // Two pairs make 0 and 1 the valid indices, so 2 is the first one past the end.
    EXPECT_FALSE(controller.removeColourMapping(2));
    EXPECT_FALSE(controller.removeColourMapping(-1));
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(controller.solves, solves);
    EXPECT_EQ(controller.getTransform(), twoPairs);

    EXPECT_TRUE(controller.removeColourMapping(0));
    EXPECT_EQ(listener.events, (Strings{"removed 0"}));
    EXPECT_EQ(controller.solves, solves + 1);
    EXPECT_EQ(controller.mappingCount(), 1);
    // Only the pair from 0.4 to 0.5 is left, so the solve after the removal has to give another
    // matrix.
    EXPECT_NE(controller.getTransform(), twoPairs);
}

TEST(ColourAdjustController, ModifyingOutsideTheListThrows)
{
    InspectableController controller;
    controller.addColourMapping(makeColourPair({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}));
    RecordingListener listener;
    controller.addListener(&listener);
    const Eigen::Matrix4f before = controller.getTransform();
    const int solves = controller.solves;
    // With one record, 1 equals the count. Insertion accepts that index as an append, but there is
    // nothing there to modify.
    for (int index : {-1, 1, 7}) {
        SCOPED_TRACE(index);
        try {
            controller.modifyColourMapping(index, makeColourPair({0.1f, 0.1f, 0.1f}, {0.9f, 0.9f, 0.9f}));
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.getKind(), ET_INVALID_PARAMETERS);
            // The message names the solver: the exception passes through the controller as it is,
            // before any solve or notification.
            EXPECT_EQ(error.getDetails(),
                      "Invalid index in ProcessingEngine::ColourMappingSolver::modifyColourMapping");
        }
    }
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(controller.solves, solves);
    EXPECT_EQ(controller.getTransform(), before);
}

TEST(ColourAdjustController, ClearingEmptiesTheListAndNotifiesOnce)
{
    InspectableController controller;
    controller.addColourMapping(makeColourPair({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}));
    // A record of weight 0 is cleared along with the weighted one, although it had no part in the
    // matrix.
    controller.addColourMapping(makeColourPair({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, 0.0));
    RecordingListener listener;
    controller.addListener(&listener);
    controller.clearColourMappings();
    EXPECT_EQ(controller.mappingCount(), 0);
    EXPECT_EQ(listener.events, (Strings{"cleared"}));
    // The copy taken during the notification is already the identity, so the rebuild came before
    // the listener was told.
    EXPECT_TRUE(listener.transformsSeen[0].isIdentity(1e-6f));
    // Even an empty list clears (and tells) again.
    controller.clearColourMappings();
    EXPECT_EQ(listener.events, (Strings{"cleared", "cleared"}));
}

// Null stands for sRGB on either side, and sRGB is also what a new controller uses. The first
// three calls therefore change nothing and must not build.
TEST(ColourAdjustController, ColourSpacesUpdateOnlyWhenAnotherObjectIsGiven)
{
    const auto srgb = RGBColourSpace::getColourSpace("sRGB");
    const auto other = spaceWithWhiteAt(5500.0f);
    InspectableController controller;
    RecordingListener listener;
    controller.addListener(&listener);

    controller.setColourSpaces(srgb, srgb);
    controller.setColourSpaces(nullptr, nullptr);
    controller.setColourSpaces(srgb, nullptr);
    EXPECT_EQ(controller.builds, 0);

    // Input in another space, output in sRGB: the neutral transform converts
    // between the two through XYZ.
    controller.setColourSpaces(other, nullptr);
    EXPECT_EQ(controller.builds, 1);
    for (const Eigen::Vector3f& rgb :
         {Eigen::Vector3f(1, 1, 1), Eigen::Vector3f(0.8f, 0.2f, 0.1f), Eigen::Vector3f(0.05f, 0.4f, 0.9f)}) {
        // The expected colour goes through the two spaces' own conversions, independent of the
        // matrix the controller built.
        const Eigen::Vector3f expected = srgb->xyzToRGB(other->rgbToXYZ(rgb));
        EXPECT_TRUE(applyTransform(controller.getTransform(), rgb).isApprox(expected, 1e-5f));
    }
    // The output was given as null before, so naming sRGB now selects the object already in force.
    controller.setColourSpaces(other, srgb);
    EXPECT_EQ(controller.builds, 1);
    // The same space on both sides needs no conversion.
    controller.setColourSpaces(other, other);
    EXPECT_EQ(controller.builds, 2);
    EXPECT_TRUE(controller.getTransform().isIdentity(1e-5f));
    // Two builds happened, but a change of colour space is not an adjustment and listeners hear
    // nothing of it.
    EXPECT_TRUE(listener.events.empty());
}

// In mode 1 the target is the white point of the input space. Keeping the temperatures derived
// from the old space would leave it at the white of sRGB.
TEST(ColourAdjustController, ShiftModesFollowTheInputWhitePoint)
{
    // The derived temperatures are recomputed from the new input space.
    const auto warm = spaceWithWhiteAt(5500.0f);
    InspectableController controller;
    controller.setColourTempAdjust(1, 10.0f);
    EXPECT_NEAR(controller.target(), RGBColourSpace::getColourSpace("sRGB")->getWhitePointTemperature(), 1e-3f);
    controller.setColourSpaces(warm, warm);
    EXPECT_NEAR(controller.target(), 5500.0f, 0.01f);
}

// The one shape that addTransformUniform accepts: a single 4x4 matrix of floats, 16 * 4 = 64
// bytes.
std::shared_ptr<UniformParameter> makeTransformUniform()
{
    return std::make_shared<UniformParameter>(1, "transform", PPDT_MATRIX, 16, PPET_FLOAT);
}

// Copies the 16 floats in the order in which Eigen stores them, column by column. The uniform must
// hold at least 64 bytes, so this is for uniforms made by makeTransformUniform.
Eigen::Matrix4f valueOf(const UniformParameter& uniform)
{
    Eigen::Matrix4f value;
    std::memcpy(value.data(), uniform.getData(), sizeof(float) * 16);
    return value;
}

/// Reads the uniform when the controller reports a change.
class UniformReader : public ColourAdjustControllerListener
{
public:
    // Parameter and member share a name: outside the parentheses it means the member, inside them
    // the parameter.
    explicit UniformReader(std::shared_ptr<UniformParameter> uniform) : uniform(std::move(uniform)) {}
    // Reads the uniform during the callback, which is the moment that matters: a listener that
    // starts a redraw must find the new matrix there.
    void exposureChanged(ColourAdjustController*, float) override { seen.push_back(valueOf(*uniform)); }

    std::shared_ptr<UniformParameter> uniform;
    std::vector<Eigen::Matrix4f> seen;
};

TEST(ColourAdjustController, TransformUniformsHoldTheTransformBeforeListenersAreTold)
{
    InspectableController controller;
    const auto uniform = makeTransformUniform();
    controller.addTransformUniform(uniform);
    controller.update();
    EXPECT_EQ(valueOf(*uniform), controller.getTransform());
    EXPECT_TRUE(valueOf(*uniform).isIdentity(1e-6f));

    // Resets the mark left by the first update, so that the last check can only be met by the
    // write that setExposure causes.
    uniform->clearChanged();
    UniformReader reader(uniform);
    controller.addListener(&reader);
    controller.setExposure(2.0f);
    ASSERT_EQ(reader.seen.size(), 1u);
    EXPECT_EQ(reader.seen[0], controller.getTransform());
    EXPECT_LT((reader.seen[0] - uniformAffine(2.0f, 0.0f)).cwiseAbs().maxCoeff(), 1e-5f);
    // Written, so the operator uploads it on its next run.
    EXPECT_TRUE(uniform->hasChanged());
}

// Lets the first, middle and last of three uniforms end in turn, since dropping an entry from a
// list while walking it can easily miss a neighbour at one of these places.
TEST(ColourAdjustController, UniformsOfDestroyedOperatorsAreSkipped)
{
    for (int dead = 0; dead < 3; ++dead) {
        SCOPED_TRACE("uniform " + std::to_string(dead) + " gone");
        InspectableController controller;
        std::vector<std::shared_ptr<UniformParameter>> uniforms;
        for (int i = 0; i < 3; ++i) {
            uniforms.push_back(makeTransformUniform());
            controller.addTransformUniform(uniforms.back());
        }
        controller.update();
        // Gives up the test's only reference. The controller is not expected to keep the uniform
        // alive for an operator that is gone.
        uniforms[dead].reset();
        // The first step meets the dead entry, and the second shows that the list still works
        // afterwards.
        for (int step = 1; step <= 2; ++step) {
            controller.setBrightness(0.1f * step);
            for (const auto& uniform : uniforms) {
                if (uniform) {
                    EXPECT_EQ(valueOf(*uniform), controller.getTransform()) << "step " << step;
                }
            }
        }
    }
}

// A check of the size alone would not do: four vectors of four floats are also 4 * 4 * 4 = 64
// bytes. Kind, element count, element type and array length all have to match.
TEST(ColourAdjustController, RefusesUniformsThatAreNotOneFloatMatrix)
{
    const struct
    {
        const char* name;
        std::shared_ptr<UniformParameter> uniform;
        const char* details;
    } rows[] = {
        {"none", nullptr,
         "The target image operator doesn't have a uniform parameter. Expected one called \"transform\"."},
        {"four float vectors, also 64 bytes", std::make_shared<UniformParameter>(4, "v", PPDT_VECTOR, 4, PPET_FLOAT),
         "The target image operator's uniform parameter is not one 4x4 float matrix. "
         "Expected one called \"transform\"."},
        {"double matrix", std::make_shared<UniformParameter>(1, "d", PPDT_MATRIX, 16, PPET_DOUBLE),
         "The target image operator's uniform parameter is not one 4x4 float matrix. "
         "Expected one called \"transform\"."},
        {"3x3 matrix", std::make_shared<UniformParameter>(1, "m", PPDT_MATRIX, 9, PPET_FLOAT),
         "The target image operator's uniform parameter is not one 4x4 float matrix. "
         "Expected one called \"transform\"."},
        {"array of two matrices", std::make_shared<UniformParameter>(2, "a", PPDT_MATRIX, 16, PPET_FLOAT),
         "The target image operator's uniform parameter is not one 4x4 float matrix. "
         "Expected one called \"transform\"."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        InspectableController controller;
        try {
            controller.addTransformUniform(row.uniform);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.getKind(), ET_UNKNOWN);
            EXPECT_EQ(error.getDetails(), row.details);
        }
        // Forces a build after the refusal. Had the uniform been registered before it was checked,
        // this build would write the hue matrix into it.
        controller.setHue(1.0f);
        if (row.uniform) {
            const auto* bytes = static_cast<const unsigned char*>(row.uniform->getData());
            const auto zero = [](unsigned char b) { return b == 0; };
            // A new uniform holds zero bytes, while a hue matrix contains values other than 0, so
            // one changed byte reveals a write.
            EXPECT_TRUE(std::all_of(bytes, bytes + row.uniform->getSizeInBytes(), zero)) << "written although refused";
        }
    }
}

/// Calls one begin callback of the generated operators as an operator run
/// would.
using BeginCallback = std::function<void(Image**, Image**, void*)>;

// Gives both callbacks one signature so that the tests can loop over them. The preview callback
// takes one more number, fixed here at 0.5. The names are also compared with the error messages
// and must match the functions exactly.
const struct
{
    const char* name;
    BeginCallback call;
} kBeginCallbacks[] = {
    {"cacBeginProcessFunc",
     [](Image** in, Image** out, void* data) { cacBeginProcessFunc(nullptr, in, out, {}, data); }},
    {"cacBeginPreviewFunc",
     [](Image** in, Image** out, void* data) { cacBeginPreviewFunc(nullptr, in, out, 0.5, {}, data); }},
};

// The spaces come from the first input and the first output image. A repeated run with the same
// images must not build again, as these callbacks run at the start of each operator run.
TEST(ColourAdjustController, BeginCallbacksTakeTheColourSpacesOfTheImages)
{
    const auto srgb = RGBColourSpace::getColourSpace("sRGB");
    const auto other = spaceWithWhiteAt(5500.0f);
    for (const auto& callback : kBeginCallbacks) {
        SCOPED_TRACE(callback.name);
        InspectableController controller;
        FakeImage source(IL_GPU, 4, 3, PF_RGBA, PET_UINT8, false, other);
        FakeImage target(IL_GPU, 4, 3, PF_RGBA, PET_UINT8, false, srgb);
        Image* inputs[] = {&source};
        Image* outputs[] = {&target};

        callback.call(inputs, outputs, &controller);
        EXPECT_EQ(controller.builds, 1);
        const Eigen::Vector3f rgb(0.8f, 0.2f, 0.1f);
        const Eigen::Vector3f converted = srgb->xyzToRGB(other->rgbToXYZ(rgb));
        EXPECT_TRUE(applyTransform(controller.getTransform(), rgb).isApprox(converted, 1e-5f));
        // The same images again: nothing to do.
        callback.call(inputs, outputs, &controller);
        EXPECT_EQ(controller.builds, 1);
    }
}

// Each row leaves out one pointer and keeps the others valid, so one missing check cannot hide
// behind another. An array that exists but starts with null is refused like a missing array.
TEST(ColourAdjustController, BeginCallbacksRefuseNullPointers)
{
    FakeImage image(IL_GPU);
    Image* images[] = {&image};
    Image* none[] = {nullptr};
    const struct
    {
        const char* name;
        Image** inputs;
        Image** outputs;
        // A flag and not a pointer, because the controller is made anew inside the loop.
        bool controller;
    } rows[] = {
        {"no input array", nullptr, images, true}, {"no output array", images, nullptr, true},
        {"no first input", none, images, true},    {"no first output", images, none, true},
        {"no controller", images, images, false},
    };
    for (const auto& callback : kBeginCallbacks) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(callback.name) + ", " + row.name);
            InspectableController controller;
            try {
                callback.call(row.inputs, row.outputs, row.controller ? &controller : nullptr);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& error) {
                EXPECT_EQ(error.getKind(), ET_NULL_POINTER);
                EXPECT_EQ(error.getDetails(), std::string("NULL pointer(s) passed to ") + callback.name);
            }
            // The pointers must be checked before a colour space is taken over, so no build may
            // have happened.
            EXPECT_EQ(controller.builds, 0);
        }
    }
}

// The types are plain numbers here. Type 1 is known but refused with a message of its own, while 0
// and 3 are refused as invalid.
TEST(ColourAdjustController, RefusesImplementationsOtherThanTheGPUOne)
{
    // Neither refusal needs the graphics card, and neither changes the
    // controller: no build, no notification.
    const struct
    {
        int type;
        const char* details;
    } rows[] = {
        {1, "ProcessingEngine::PixelProcessorMeta::generatePixelProcessorCPU is not implemented yet."},
        {0, "Invalid PixelProcessor type in ProcessingEngine::ColourAdjustController::generatePixelProcessorImpl"},
        {3, "Invalid PixelProcessor type in ProcessingEngine::ColourAdjustController::generatePixelProcessorImpl"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        InspectableController controller;
        RecordingListener listener;
        controller.addListener(&listener);
        const int buildsBefore = controller.builds;
        try {
            controller.generatePixelProcessorImpl(row.type);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& error) {
            EXPECT_EQ(error.getKind(), ET_UNKNOWN);
            EXPECT_EQ(error.getTitle(), "An unknown error occurred");
            EXPECT_EQ(error.getDetails(), row.details);
        }
        EXPECT_EQ(controller.builds, buildsBefore);
        EXPECT_TRUE(listener.events.empty());
        // The refused request must also leave the controller usable, with its matrix as it was at
        // construction.
        EXPECT_TRUE(controller.getTransform().isIdentity(1e-6f));
    }
}

} // namespace
