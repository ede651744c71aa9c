/*
 * Checks a colour mapping through its two records: the raw one, which holds the colours as they
 * were set, and the published one, which is the same object until "ignore brightness" gives it a
 * record of its own. A test typically builds a mapping, applies one change and compares records,
 * stored weight and regions, or the reports a RecordingListener collected. Where cases differ only
 * in their data they sit in a table, and SCOPED_TRACE names the failing row. Values that are
 * merely copied are compared exactly, calculated ones with a tolerance.
 */
#include "GUI/colourmapping/ColourMapping.h"

#include "ColourMappingTestSupport.h"
#include "GUI/colourmapping/CMColourPreset.h"
#include "engine/colour/ColourMappingSolver.h"
#include "foundation/RGBColourSpace.h"
#include "foundation/Exception.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The colour pair itself: records, the weight rule, colours set directly,
// "ignore brightness", assign and the listeners. Region probes are in
// ColourMappingProbeTest.cpp, undo entries in ColourMappingUndoTest.cpp.

namespace
{

using namespace ColourMappingTestSupport;
using GUI::ColourMapping;
using GUI::ImageRect;
using MappingCovariance = GUI::ColourMapping::Covariance;

// Both colours have Y = 0.21, so a complete mapping that ignores brightness publishes a target
// mean practically equal to the raw one. A test of the luminance scaling needs colours with
// different Y.
const Eigen::Vector3f kRed(0.41f, 0.21f, 0.02f);
const Eigen::Vector3f kGrey(0.2f, 0.21f, 0.23f);

MappingCovariance diagonal(float a, float b, float c)
{
    // Eigen leaves a fixed-size matrix uninitialised, and only the diagonal is assigned below, so
    // the zeros have to be set first.
    MappingCovariance k = MappingCovariance::Zero();
    k(0, 0) = a;
    k(1, 1) = b;
    k(2, 2) = c;
    return k;
}

/// A mapping with both sides set to regions of stand-in images (statistics
/// given, so no probe runs), and the history emptied before and after.
class ColourMappingFixture : public ::testing::Test
{
protected:
    // The history is global to the process, so entries from one test would otherwise still be
    // there in the next. The destructor body runs before the members are destroyed, so the history
    // is emptied while the images still exist.
    ColourMappingFixture() { emptyGlobalHistory(); }
    ~ColourMappingFixture() override { emptyGlobalHistory(); }

    // The two sides differ in image, rectangle, file name, colour, covariance and entry id, so a
    // value that ends up on the wrong side shows in the comparisons. The source has no file name,
    // the target has one.
    std::shared_ptr<ColourMapping> completeMapping()
    {
        auto m = std::make_shared<ColourMapping>();
        m->setSourceRegionColour(sourceImage, ImageRect(1, 2, 3, 4), nullptr, kRed, diagonal(1, 2, 3), 4, false, true);
        m->setTargetRegionColour(targetImage, ImageRect(5, 6, 7, 8), otherFile, kGrey, diagonal(4, 5, 6), 5, false,
                                 true);
        return m;
    }

    std::shared_ptr<FakeImage> sourceImage = FakeImage::cpu(20, 20);
    std::shared_ptr<FakeImage> targetImage = FakeImage::cpu(30, 30);
    ColourMapping::FileName otherFile = std::make_shared<const std::string>("other.jpg");
};

TEST_F(ColourMappingFixture, ColourMapping_StartsIncompleteWithFreshSharedRecord)
{
    ColourMapping m;
    ASSERT_TRUE(m.getCACColourMapping());
    // Pointers are compared, not contents: a new mapping has one record serving both purposes, so
    // a change to the raw colours is published without a copy.
    EXPECT_EQ(m.getCACColourMapping(), m.getPublishedCACColourMapping());
    const auto& record = *m.getCACColourMapping();
    expectNear(record.sourceMean, Eigen::Vector3f(0.25f, 0.25f, 0.25f), 0.0f);
    expectNear(record.targetMean, Eigen::Vector3f(0.25f, 0.25f, 0.25f), 0.0f);
    EXPECT_EQ(record.sourceCovariance, MappingCovariance::Identity());
    EXPECT_EQ(record.targetCovariance, MappingCovariance::Identity());
    // The record says 0 while the mapping remembers 1. The user's weight waits in the mapping
    // until both sides hold a colour.
    EXPECT_EQ(record.weight, 0.0);
    EXPECT_EQ(m.getWeight(), 1.0);
    EXPECT_FALSE(m.isSourceValid());
    EXPECT_FALSE(m.isTargetValid());
    EXPECT_FALSE(m.isIgnoreBrightness());
    EXPECT_EQ(m.getSourceColourEntryId(), -1);
    EXPECT_EQ(m.getTargetColourEntryId(), -1);
    EXPECT_EQ(m.getSourceRect(), ImageRect());
    EXPECT_EQ(m.getTargetRequestedRect(), ImageRect());
    EXPECT_FALSE(m.getSourceImage());
    EXPECT_FALSE(m.getTargetFileName());
}

// The records carry the user's weight only while both sides hold a colour;
// a weight equal to the one the record carries is not stored.
TEST_F(ColourMappingFixture, ColourMapping_AppliesWeightRule)
{
    struct Row
    {
        const char* name;
        bool setSource;
        bool setTarget;
        double weightGiven; // < 0: no setWeight
        double recordWeight;
        double storedWeight;
    };
    // The source-only rows show which value a new weight is compared with. The record carries 0
    // there, so 0.4 differs and is stored although the record stays at 0, whereas 0 equals the
    // record's weight and the stored 1 remains. With both sides set the record carries 1, so 0 is
    // a change and is stored.
    const Row rows[] = {
        {"new mapping", false, false, -1, 0.0, 1.0},
        {"source only", true, false, -1, 0.0, 1.0},
        {"target only", false, true, -1, 0.0, 1.0},
        {"both sides", true, true, -1, 1.0, 1.0},
        {"both sides, weight 0.4", true, true, 0.4, 0.4, 0.4},
        {"source only, weight 0.4", true, false, 0.4, 0.0, 0.4},
        {"source only, weight 0 equals the record's", true, false, 0.0, 0.0, 1.0},
        {"both sides, weight 0", true, true, 0.0, 0.0, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto m = std::make_shared<ColourMapping>();
        if (row.setSource)
            m->setSourceColour(kRed, std::nullopt, 0, true);
        if (row.setTarget)
            m->setTargetColour(kGrey, std::nullopt, 1, true);
        if (row.weightGiven >= 0.0)
            m->setWeight(true, row.weightGiven);
        // Exact comparison also holds the weight to double precision: 0.4 passed through a float
        // would come back as a slightly different number.
        EXPECT_EQ(m->getCACColourMapping()->weight, row.recordWeight);
        EXPECT_EQ(m->getPublishedCACColourMapping()->weight, row.recordWeight);
        EXPECT_EQ(m->getWeight(), row.storedWeight);
    }
}

TEST_F(ColourMappingFixture, ColourMapping_SetsColourDirectlyAndDropsTheRegion)
{
    auto m = completeMapping();
    m->setSourceColour(kGrey, std::nullopt, 2, true);

    EXPECT_FALSE(m->getSourceImage());
    EXPECT_FALSE(m->getSourceFileName());
    EXPECT_EQ(m->getSourceRect(), ImageRect());
    // A colour set directly needs no image to be valid, unlike a region colour, which is invalid
    // without one.
    EXPECT_TRUE(m->isSourceValid());
    EXPECT_EQ(m->getSourceColourEntryId(), 2);
    expectNear(m->getCACColourMapping()->sourceMean, kGrey, 0.0f);
    // Without a covariance the recorded one stays.
    EXPECT_EQ(m->getCACColourMapping()->sourceCovariance, diagonal(1, 2, 3));

    // A covariance that is given replaces the one that survived the previous call.
    m->setSourceColour(kRed, diagonal(7, 8, 9), 3, true);
    EXPECT_EQ(m->getCACColourMapping()->sourceCovariance, diagonal(7, 8, 9));
    // The target is untouched.
    EXPECT_EQ(m->getTargetImage(), targetImage);
    expectNear(m->getCACColourMapping()->targetMean, kGrey, 0.0f);
    EXPECT_EQ(m->getCACColourMapping()->weight, 1.0);
}

TEST_F(ColourMappingFixture, ColourMapping_SetsRegionWithKnownStatistics)
{
    auto m = completeMapping();
    EXPECT_EQ(m->getSourceImage(), sourceImage);
    EXPECT_EQ(m->getSourceRect(), ImageRect(1, 2, 3, 4));
    // With the statistics given, the rectangle is taken as it stands, so the used and the
    // requested one agree.
    EXPECT_EQ(m->getSourceRequestedRect(), ImageRect(1, 2, 3, 4));
    EXPECT_FALSE(m->getSourceFileName());
    EXPECT_EQ(m->getTargetFileName(), otherFile);
    EXPECT_EQ(m->getTargetColourEntryId(), 5);
    EXPECT_EQ(m->getCACColourMapping()->targetCovariance, diagonal(4, 5, 6));
    EXPECT_TRUE(m->isSourceValid());
    EXPECT_TRUE(m->isTargetValid());

    // A region without an image holds no colour.
    m->setTargetRegionColour(nullptr, ImageRect(0, 0, 2, 2), nullptr, kRed, diagonal(1, 1, 1), 6, false, true);
    // Losing the side this way applies the weight rule at once and the record drops from 1 to 0.
    // Clearing a region does not do that.
    EXPECT_FALSE(m->isTargetValid());
    EXPECT_EQ(m->getCACColourMapping()->weight, 0.0);
}

TEST_F(ColourMappingFixture, ColourMapping_ClearKeepsColourAndWeightUntilNextWeightChange)
{
    auto m = completeMapping();
    m->clearSourceRegion();

    EXPECT_FALSE(m->isSourceValid());
    EXPECT_FALSE(m->getSourceImage());
    EXPECT_EQ(m->getSourceRect(), ImageRect());
    // The requested rectangle is left as it was.
    EXPECT_EQ(m->getSourceRequestedRect(), ImageRect(1, 2, 3, 4));
    expectNear(m->getCACColourMapping()->sourceMean, kRed, 0.0f);
    // The record is now out of step with the weight rule: the source is invalid, yet the weight is
    // still 1. Code that reads the record straight after a clear sees the old colour at full
    // weight.
    EXPECT_EQ(m->getCACColourMapping()->weight, 1.0);

    // 0.7 differs from the record's 1, so it is stored and the rule runs again. It finds the
    // source invalid and writes 0 into the record.
    m->setWeight(true, 0.7);
    EXPECT_EQ(m->getCACColourMapping()->weight, 0.0);
    EXPECT_EQ(m->getWeight(), 0.7);
}

// Source Y 0.3, target (0.2, 0.1, 0.05): the published target takes the
// source's luminance at the target's chromaticity, (0.6, 0.3, 0.15), and
// gains 100 v v^T along v = (x/y, 1, z/y) = (2, 1, 0.5).
TEST_F(ColourMappingFixture, ColourMapping_IgnoreBrightnessPublishesTargetAtSourceLuminance)
{
    auto m = std::make_shared<ColourMapping>();
    m->setSourceColour(Eigen::Vector3f(0.25f, 0.3f, 0.2f), diagonal(0.01f, 0.02f, 0.03f), 0, true);
    m->setTargetColour(Eigen::Vector3f(0.2f, 0.1f, 0.05f), diagonal(0.04f, 0.05f, 0.06f), 1, true);
    m->setIgnoreBrightness(true, false);

    ASSERT_TRUE(m->isIgnoreBrightness());
    const auto& published = *m->getPublishedCACColourMapping();
    const auto& raw = *m->getCACColourMapping();
    expectNear(published.targetMean, Eigen::Vector3f(0.6f, 0.3f, 0.15f), 1e-5f);
    Eigen::Matrix3f expected;
    // The target's own covariance is added unscaled, although the mean is tripled. The top left
    // entry is 0.04 + 100 * 2 * 2 = 400.04, its neighbour 100 * 2 * 1 = 200, and the bottom right
    // entry 0.06 + 100 * 0.5 * 0.5 = 25.06.
    expected << 400.04f, 200.0f, 100.0f, //
        200.0f, 100.05f, 50.0f,          //
        100.0f, 50.0f, 25.06f;
    // Near 400 neighbouring floats are about 3e-5 apart, so this tolerance leaves room for
    // rounding but would still reveal a scaled covariance, such as 0.36 in place of 0.04.
    expectNear(published.targetCovariance, expected, 2e-3f);
    // The source is published as measured, the raw record is unchanged.
    expectNear(published.sourceMean, raw.sourceMean, 0.0f);
    EXPECT_EQ(published.sourceCovariance, raw.sourceCovariance);
    EXPECT_EQ(published.weight, 1.0);
    expectNear(raw.targetMean, Eigen::Vector3f(0.2f, 0.1f, 0.05f), 0.0f);
    EXPECT_EQ(raw.targetCovariance, diagonal(0.04f, 0.05f, 0.06f));

    // The published target follows a new source luminance.
    m->setSourceColour(Eigen::Vector3f(0.25f, 0.05f, 0.2f), std::nullopt, 0, true);
    // The source's Y is now 0.05, half of the target's 0.1, so each target component is halved.
    // Setting the source alone has to refresh the published target.
    expectNear(m->getPublishedCACColourMapping()->targetMean, Eigen::Vector3f(0.1f, 0.05f, 0.025f), 1e-5f);
}

// "Ignore brightness" asks for the target's colour, not its brightness: a
// pinkish reference mapped to White becomes a neutral grey about as bright as
// it was (without the switch it becomes white).
TEST_F(ColourMappingFixture, ColourMapping_IgnoreBrightnessToWhiteGivesANeutralGreyOfTheSameBrightness)
{
    const auto srgb = ProcessingEngine::RGBColourSpace::getColourSpace("sRGB");
    const Eigen::Vector3f sources[] = {{0.9f, 0.75f, 0.7f}, {0.6f, 0.45f, 0.42f}, {0.85f, 0.7f, 0.72f}};
    for (const Eigen::Vector3f& rgb : sources) {
        SCOPED_TRACE(::testing::Message() << rgb.transpose());
        const Eigen::Vector3f source = srgb->rgbToXYZ(rgb);
        auto m = std::make_shared<ColourMapping>();
        // Without a covariance the identity of the new record would stay, a variance of 1 that is
        // huge beside colours below 1, and the source would hardly be held in place.
        m->setSourceColour(source, MappingCovariance(MappingCovariance::Identity() * 1e-5f), -1,
                           true);                                  // a measured region
        GUI::CMColourPreset::presets()[0].apply(m, true, true, 0); // White
        // The preset is picked by index, so this stops the test if another one moves to the front
        // of the list.
        ASSERT_EQ(GUI::CMColourPreset::presets()[0].name, "White");
        m->setIgnoreBrightness(true, false);

        // A new solver for each source keeps the pairs of earlier rounds out of the result.
        ProcessingEngine::ColourMappingSolver solver;
        // The published record is the one to solve with. The raw record still has White's own
        // brightness as its target, so it would test the mapping without the switch.
        solver.addColourMapping(m->getPublishedCACColourMapping());
        Eigen::Matrix4f transform;
        solver.solve(transform, srgb);
        // The fourth component of 1 lets the translation part of the matrix take effect. head<3>()
        // then drops that component without dividing by it, which fits an affine transform.
        const Eigen::Vector3f out = (transform * Eigen::Vector4f(source.x(), source.y(), source.z(), 1.0f)).head<3>();
        const Eigen::Vector3f outRGB = srgb->xyzToRGB(out);

        // Neutral: the three channels agree within 1 % (the pinkish sources
        // differ by 20 % and more; before, the result kept about half of it).
        EXPECT_LT((outRGB.maxCoeff() - outRGB.minCoeff()) / outRGB.mean(), 0.01f) << outRGB.transpose();
        // The same brightness: the published target leaves brightness free
        // (a variance of 100 along it), so it is held only by the models'
        // pull towards their neutral settings, which moves it a few percent;
        // White's own brightness would be 25 % brighter and more.
        EXPECT_NEAR(out.y() / source.y(), 1.0f, 0.08f);
    }
}

TEST_F(ColourMappingFixture, ColourMapping_IgnoreBrightnessKeepsOneSeparateRecordAndSwitchesBack)
{
    auto m = completeMapping();
    const auto raw = m->getCACColourMapping();
    m->setIgnoreBrightness(true, false);
    const auto separate = m->getPublishedCACColourMapping();
    EXPECT_NE(separate, raw);

    // Switching on what is already on must keep both record objects. A replaced record would leave
    // anyone who holds the earlier pointer with values that no longer follow the mapping.
    m->setIgnoreBrightness(true, false);
    EXPECT_EQ(m->getPublishedCACColourMapping(), separate);
    EXPECT_EQ(m->getCACColourMapping(), raw);

    m->setIgnoreBrightness(false, false);
    EXPECT_FALSE(m->isIgnoreBrightness());
    EXPECT_EQ(m->getPublishedCACColourMapping(), raw);
    // Nothing has to be calculated back when the switch goes off: the adjusted target was written
    // to the separate record only, so the raw one still has the colour as set.
    expectNear(raw->targetMean, kGrey, 0.0f);
}

// A black target has no chromaticity: the small offset keeps the published
// record finite.
TEST_F(ColourMappingFixture, ColourMapping_IgnoreBrightnessStaysFiniteForBlack)
{
    // With Y = 0 on both sides, x/y, z/y and the luminance ratio would each be 0/0, which is NaN
    // in floating point and would spread through the mean and the covariance.
    auto m = std::make_shared<ColourMapping>();
    m->setSourceColour(Eigen::Vector3f(0.0f, 0.0f, 0.0f), std::nullopt, 0, true);
    m->setTargetColour(Eigen::Vector3f(0.0f, 0.0f, 0.0f), std::nullopt, 1, true);
    m->setIgnoreBrightness(true, false);
    const auto& published = *m->getPublishedCACColourMapping();
    EXPECT_TRUE(published.targetMean.allFinite());
    // No covariance was given, so the target still has the identity of a new record. Adding 100 v
    // v^T with v = (1, 1, 1) makes the first row 1 + 100, 100, 100.
    EXPECT_TRUE(published.targetCovariance.allFinite());
    // Neutral black keeps a neutral direction: (1, 1, 1) with Y = 1.
    expectNear(published.targetCovariance.row(0).transpose(), Eigen::Vector3f(101.0f, 100.0f, 100.0f), 1e-3f);
}

TEST_F(ColourMappingFixture, ColourMapping_AssignCopiesStateAndRecordSharing)
{
    auto original = completeMapping();
    original->setIgnoreBrightness(true, false);
    original->setWeight(true, 0.6);

    // The copy starts with one shared record, so assign has to create the second one before it can
    // take over the published values.
    auto copy = std::make_shared<ColourMapping>();
    copy->assign(*original);
    EXPECT_TRUE(copy->isIgnoreBrightness());
    // Contents are copied, never the pointers. With a shared record, a later change to one mapping
    // would show up in the other without its listeners hearing of it.
    EXPECT_NE(copy->getCACColourMapping(), original->getCACColourMapping());
    EXPECT_NE(copy->getPublishedCACColourMapping(), original->getPublishedCACColourMapping());
    expectNear(copy->getPublishedCACColourMapping()->targetMean, original->getPublishedCACColourMapping()->targetMean,
               0.0f);
    expectNear(copy->getCACColourMapping()->targetMean, kGrey, 0.0f);
    EXPECT_EQ(copy->getPublishedCACColourMapping()->weight, 0.6);
    EXPECT_EQ(copy->getWeight(), 0.6);
    EXPECT_EQ(copy->getSourceImage(), sourceImage);
    EXPECT_EQ(copy->getTargetFileName(), otherFile);
    EXPECT_EQ(copy->getTargetRect(), ImageRect(5, 6, 7, 8));
    EXPECT_EQ(copy->getTargetRequestedRect(), ImageRect(5, 6, 7, 8));
    EXPECT_EQ(copy->getSourceColourEntryId(), 4);
    EXPECT_TRUE(copy->isSourceValid());
    EXPECT_TRUE(copy->isTargetValid());

    // Back to one shared record when the other shares one.
    original->setIgnoreBrightness(false, false);
    // The copy still has two records from the first assign, and this one has to bring them back to
    // a single object. Equal contents in two objects would not do, since raw changes would no
    // longer be published.
    copy->assign(*original);
    EXPECT_FALSE(copy->isIgnoreBrightness());
    EXPECT_EQ(copy->getCACColourMapping(), copy->getPublishedCACColourMapping());

    // The copy constructor makes an independent mapping in the same state.
    ColourMapping snapshot(*original);
    EXPECT_EQ(snapshot.getSourceImage(), sourceImage);
    EXPECT_NE(snapshot.getCACColourMapping(), original->getCACColourMapping());
    EXPECT_EQ(snapshot.getCACColourMapping(), snapshot.getPublishedCACColourMapping());
    EXPECT_EQ(snapshot.getWeight(), 0.6);
}

// Which sides `assign` reports: the ones whose distribution or region
// differs; a weight or "ignore brightness" difference reports both (the
// solvers read the weight), and an identical state reports nothing.
TEST_F(ColourMappingFixture, ColourMapping_AssignReportsChangedSides)
{
    struct Row
    {
        const char* name;
        std::function<void(ColourMapping&)> change;
        // The reports in order, each as source and target flag. An empty list expects silence, and
        // a second report for one assign would fail the comparison too.
        std::vector<std::pair<bool, bool>> heard;
    };
    const ImageRect moved(2, 2, 3, 4);
    // The cleared source reports one side only: clearing leaves the recorded weight at 1, so no
    // weight difference arises that would report both.
    const Row rows[] = {
        {"nothing", [](ColourMapping&) {}, {}},
        {"source colour", [](ColourMapping& m) { m.setSourceColour(kGrey, std::nullopt, 4, true); }, {{true, false}}},
        {"target region moved",
         [&](ColourMapping& m) {
             // Colour, covariance, image, file name and entry id are those of the complete
             // mapping. Only the rectangle differs, so the position alone must count as a change.
             m.setTargetRegionColour(m.getTargetImage(), moved, m.getTargetFileName(), kGrey, diagonal(4, 5, 6), 5,
                                     false, true);
         },
         {{false, true}}},
        {"weight", [](ColourMapping& m) { m.setWeight(true, 0.25); }, {{true, true}}},
        {"ignore brightness", [](ColourMapping& m) { m.setIgnoreBrightness(true, false); }, {{true, true}}},
        {"source cleared", [](ColourMapping& m) { m.clearSourceRegion(); }, {{true, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto live = completeMapping();
        // The change is made on a copy, before the listener joins the live mapping, so everything
        // heard comes from assign.
        auto changed = std::make_shared<ColourMapping>(*live);
        row.change(*changed);
        RecordingListener listener;
        live->addListener(&listener, 3);
        live->assign(*changed);
        std::vector<std::pair<bool, bool>> sides;
        for (const Heard& h : listener.take())
            sides.emplace_back(h.source, h.target);
        EXPECT_EQ(sides, row.heard);
    }
}

// Which sides each operation reports, with "ignore brightness" off and on.
TEST_F(ColourMappingFixture, ColourMapping_TellsListenersWhichSidesChanged)
{
    struct Row
    {
        const char* name;
        bool ignore;
        std::function<void(ColourMapping&)> operation;
        bool source;
        bool target;
    };
    // The colours are swapped against the complete mapping, where the source is kRed and the
    // target kGrey, so each call really changes its side.
    const auto setSource = [](ColourMapping& m) { m.setSourceColour(kGrey, std::nullopt, 1, true); };
    const auto setTarget = [](ColourMapping& m) { m.setTargetColour(kRed, std::nullopt, 1, true); };
    const auto setSourceRegion = [this](ColourMapping& m) {
        m.setSourceRegionColour(sourceImage, ImageRect(0, 0, 2, 2), nullptr, kGrey, diagonal(1, 1, 1), 1, true, true);
    };
    const auto setTargetRegion = [this](ColourMapping& m) {
        m.setTargetRegionColour(targetImage, ImageRect(0, 0, 2, 2), nullptr, kRed, diagonal(1, 1, 1), 1, true, true);
    };
    // With the switch on, setting one side reports both. For the source this is needed because the
    // published target depends on its luminance. Clearing reports its own side even then, as it
    // leaves the recorded colours alone. The weight of 1 equals the current one and is still
    // reported.
    const Row rows[] = {
        {"source colour", false, setSource, true, false},
        {"source colour, ignoring brightness", true, setSource, true, true},
        {"target colour", false, setTarget, false, true},
        {"target colour, ignoring brightness", true, setTarget, true, true},
        {"source region colour", false, setSourceRegion, true, false},
        {"source region colour, ignoring brightness", true, setSourceRegion, true, true},
        {"target region colour", false, setTargetRegion, false, true},
        {"target region colour, ignoring brightness", true, setTargetRegion, true, true},
        {"clear source region", true, [](ColourMapping& m) { m.clearSourceRegion(); }, true, false},
        {"clear target region", true, [](ColourMapping& m) { m.clearTargetRegion(); }, false, true},
        {"weight", false, [](ColourMapping& m) { m.setWeight(false, 0.5); }, true, true},
        {"unchanged weight", false, [](ColourMapping& m) { m.setWeight(true, 1.0); }, true, true},
        {"ignore brightness", false, [](ColourMapping& m) { m.setIgnoreBrightness(true, true); }, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto m = completeMapping();
        // The switch is set before the listener is added, because setting it is itself reported
        // and would add an entry to the list.
        m->setIgnoreBrightness(row.ignore, false);
        RecordingListener listener;
        m->addListener(&listener, 11);
        row.operation(*m);
        // Exactly one report is expected, carrying this mapping and the number given at
        // registration.
        EXPECT_EQ(listener.take(), (std::vector<Heard>{{m.get(), row.source, row.target, 11}}));
    }
}

TEST_F(ColourMappingFixture, ColourMapping_NotifiesInRegistrationOrderWithUserValues)
{
    std::vector<std::string> log;
    // Both listeners write to one log, which makes the order between them visible. Separate lists
    // would only show the order within each.
    RecordingListener a(&log, "a");
    RecordingListener b(&log, "b");
    auto m = completeMapping();
    m->addListener(&a, 7);
    m->addListener(&b, 3);
    m->addListener(&a, 9);
    // The count goes by registrations, not by distinct mappings: two registrations with the same
    // mapping make 2, and removing one of them leaves 1.
    EXPECT_EQ(a.getEmitterCount(), 2u);

    m->setWeight(true, 0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"a 7", "b 3", "a 9"}));

    // The newer registration goes first.
    log.clear();
    // One call takes out one registration, here the one with 9. The entry with 7 keeps its place
    // ahead of b.
    EXPECT_TRUE(m->removeListener(&a));
    m->setWeight(true, 0.25);
    EXPECT_EQ(log, (std::vector<std::string>{"a 7", "b 3"}));
    EXPECT_EQ(a.getEmitterCount(), 1u);

    RecordingListener stranger;
    EXPECT_FALSE(m->removeListener(&stranger));
}

TEST_F(ColourMappingFixture, ColourMapping_RefusesNullListener)
{
    ColourMapping m;
    // The kind of the exception has to be read, which EXPECT_THROW does not allow. FAIL() leaves
    // the test if nothing was thrown.
    try {
        m.addListener(nullptr, 0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
    }
}

TEST_F(ColourMappingFixture, ColourMapping_ListenerAndMappingDetachWhicheverGoesFirst)
{
    auto first = completeMapping();
    auto second = completeMapping();
    RecordingListener survivor;
    {
        // Destroyed at the end of the block while both mappings live on. Its destructor has to
        // take it off both lists, or the weight changes below would call a dead object.
        RecordingListener shortLived;
        first->addListener(&shortLived, 1);
        first->addListener(&survivor, 2);
        second->addListener(&shortLived, 3);
        second->addListener(&survivor, 4);
    }
    // The gone listener left both mappings: they tell only the survivor.
    first->setWeight(true, 0.5);
    second->setWeight(true, 0.5);
    EXPECT_EQ(survivor.take(), (std::vector<Heard>{{first.get(), true, true, 2}, {second.get(), true, true, 4}}));

    // A mapping that goes first leaves the listener's list.
    EXPECT_EQ(survivor.getEmitterCount(), 2u);
    // The count falls only if this destroys the mapping, so nothing else may still own it at this
    // point. A shared pointer kept elsewhere would make the next check fail.
    first.reset();
    EXPECT_EQ(survivor.getEmitterCount(), 1u);
    second.reset();
    EXPECT_EQ(survivor.getEmitterCount(), 0u);
}

/// Removes a listener (itself or another) when told.
class RemovingListener : public RecordingListener
{
public:
    // Not owned; null means nothing is removed. It stays set after the removal, so later rounds
    // try again and ignore the result.
    GUI::ColourMappingListener* victim = nullptr;
    void colourMappingChanged(ColourMapping* mapping, bool s, bool t, int userValue) override
    {
        // The call is recorded before the removal, so it is noted even when the listener removes
        // itself.
        RecordingListener::colourMappingChanged(mapping, s, t, userValue);
        if (victim)
            mapping->removeListener(victim);
    }
};

TEST_F(ColourMappingFixture, ColourMapping_SkipsListenerRemovedDuringTheRound)
{
    auto m = completeMapping();
    RemovingListener first;
    RecordingListener second;
    RecordingListener third;
    // The victim is registered behind the remover, so its turn has not come when it is removed. In
    // the opposite order it would already have been told.
    first.victim = &second;
    m->addListener(&first, 1);
    m->addListener(&second, 2);
    m->addListener(&third, 3);

    m->setWeight(true, 0.5);
    EXPECT_EQ(first.take().size(), 1u);
    // A round over a plain copy of the list, as in RowListDouble, would still call the removed
    // listener. The mapping has to check that a registration still exists before using it.
    EXPECT_TRUE(second.take().empty());
    // The removal must not cost the listeners behind the gap their turn, nor call them twice.
    EXPECT_EQ(third.take().size(), 1u);
    EXPECT_EQ(second.getEmitterCount(), 0u);
}

} // namespace
