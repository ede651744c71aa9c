/*
 * Drives ImageProject through crop, aspect ratio, output size, scale and rotation edits, and
 * checks the numbers it reports and the undo entries it leaves. A test builds a project of a given
 * pixel size, edits it and reads the result back, often again after undo and redo through
 * globalUndoStack. In fitCropRegion, setScale and setRotation the first flag asks for history and
 * the second says that the edit is finished; an unfinished edit stays pending in the project.
 * Setup steps mostly pass false for history so that the entry under test stands alone. The undo
 * stack is shared by the whole process, so it must be emptied between tests.
 */
#include "GUI/project/CropUndo.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/RotateUndo.h"
#include "GUI/project/ScaleUndo.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/project/ProjectTestSupport.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cmath>

using GUI::globalUndoStack;
using GUI::ImageProject;
using ProjectTest::SizedProject;

namespace
{
// Needs the whole precision of a double: a quarter turn wrong by 1e-6 radians would move a point
// 100 pixels from the centre by 1e-4, far outside the 1e-9 tolerance of the rotation test.
constexpr double kPi = 3.14159265358979323846;

class ImageProjectGeometryTest : public ::testing::Test
{
protected:
    // Clears entries that other tests in this process may have left, since several tests below
    // compare the undo count with an exact number.
    void SetUp() override { ProjectTest::clearGlobalHistory(); }
    // Runs after the test body has destroyed its project, so entries made here cannot reach the
    // next test.
    void TearDown() override { ProjectTest::clearGlobalHistory(); }

    // The crop region as getCropRegion reports it. With set false the numbers still mean
    // something: after a clear, w and h are those of the whole image.
    struct Region
    {
        double x, y, w, h;
        bool set;
    };
    static Region region(const ImageProject& project)
    {
        Region r{};
        r.set = project.getCropRegion(&r.x, &r.y, &r.w, &r.h);
        return r;
    }
};

TEST_F(ImageProjectGeometryTest, FitCropRegion_ClampsToImageAndLocks)
{
    // The input region is x, y, w, h; the expected one is ex, ey, ew, eh.
    struct Row
    {
        const char* name;
        double aspectN, aspectD; // 0: unlocked
        double x, y, w, h;
        double ex, ey, ew, eh;
    };
    // The two sides are clamped differently. A negative origin moves to 0 and the size is kept,
    // while a far edge is cut: 950 + 100 exceeds 1000 by 50, leaving a width of 50, and 780 + 50
    // exceeds 800 by 30, leaving a height of 20. In the last row x = -207 moves to 0, and both
    // sides shrink by 1000 / 1414.21, which gives 1000 x 500 and keeps the ratio.
    const Row rows[] = {
        {"start left of the image keeps its size", 0, 0, -10, -10, 100, 50, 0, 0, 100, 50},
        {"reaching past the right edge is cut at W", 0, 0, 950, 10, 100, 50, 950, 10, 50, 50},
        {"reaching past the top is cut at H", 0, 0, 10, 780, 100, 50, 10, 780, 100, 20},
        {"zero width becomes one pixel", 0, 0, 10, 10, 0, 5, 10, 10, 1, 5},
        {"zero height becomes one pixel", 0, 0, 10, 10, 5, 0, 10, 10, 5, 1},
        // A = 10000, w' = sqrt(10000 * 4/3) = 115.470..., h' = w' * 3/4 = 86.602...,
        // dx = round(7.735) = 8, dy = round(-6.699) = -7.
        {"4:3 lock reshapes about the centre keeping the area", 4, 3, 150, 150, 100, 100, 142, 157,
         std::sqrt(10000.0 * 4.0 / 3.0), std::sqrt(10000.0 * 4.0 / 3.0) * 0.75},
        // h' = sqrt(10000 / (3/4)) = 115.47, w' = 86.60: taller than wide.
        {"3:4 lock makes it taller", 3, 4, 150, 150, 100, 100, 157, 142, std::sqrt(10000.0 * 4.0 / 3.0) * 0.75,
         std::sqrt(10000.0 * 4.0 / 3.0)},
        // w' = 1414.21, h' = 707.11, dx = 207, dy = -146; then cut to W = 1000.
        {"a locked ratio larger than the image is shrunk to fit", 2, 1, 0, 0, 1000, 1000, 0, 146, 1000, 500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto project = SizedProject::make(1000, 800);
        // The lock must be in force before the fit, because fitCropRegion itself reshapes the
        // region it is given.
        if (row.aspectN > 0)
            project->setAspectRatio(true, false, true, row.aspectN, row.aspectD);
        project->fitCropRegion(false, true, row.x, row.y, row.w, row.h);
        const Region r = region(*project);
        EXPECT_TRUE(r.set);
        // A tolerance is needed because the locked rows go through square roots.
        EXPECT_NEAR(r.x, row.ex, 1e-9);
        EXPECT_NEAR(r.y, row.ey, 1e-9);
        EXPECT_NEAR(r.w, row.ew, 1e-9);
        EXPECT_NEAR(r.h, row.eh, 1e-9);
    }
}

TEST_F(ImageProjectGeometryTest, FitCropRegion_NegativeWidthClearsAndReports)
{
    auto project = SizedProject::make(400, 300);
    // A region has to exist first, or clearing it would change nothing that the checks on the
    // region could show.
    project->fitCropRegion(false, true, 10, 20, 100, 50);
    ProjectTest::RecordingListener listener;
    project->addListener(&listener);
    // addListener reports the current region at once; without this the check for an empty list
    // below could pass on that first report alone.
    listener.heard.clear();

    project->fitCropRegion(false, true, 0, 0, -1, -1);

    const Region r = region(*project);
    EXPECT_FALSE(r.set);
    // A cleared region reads back as the whole image, not as the -1 that was passed in.
    EXPECT_EQ(r.w, 400);
    EXPECT_EQ(r.h, 300);
    // Asserted, not just expected, because back() on an empty vector is undefined. Only the last
    // notice is examined, so others may come before it.
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_EQ(listener.heard.back().what, "crop");
    // Listeners get the negative size as it was passed, which lets them tell a clear from a crop
    // of the whole image.
    EXPECT_EQ(listener.heard.back().c, -1);
    EXPECT_EQ(listener.heard.back().d, -1);
    // The listener is a local declared after the project and so is destroyed first; it must be
    // taken off before that.
    project->removeListener(&listener);
}

TEST_F(ImageProjectGeometryTest, AddListener_IsToldTheCurrentRegionAtOnce)
{
    auto project = SizedProject::make(1000, 800);
    project->fitCropRegion(false, true, 10, 20, 300, 200);
    ProjectTest::RecordingListener listener;
    project->addListener(&listener);
    ASSERT_EQ(listener.heard.size(), 1u);
    const ProjectTest::Heard& h = listener.heard[0];
    EXPECT_EQ(h.what, "crop");
    EXPECT_EQ(h.a, 10);
    EXPECT_EQ(h.b, 20);
    EXPECT_EQ(h.c, 300);
    EXPECT_EQ(h.d, 200);
    // The report made on adding a listener is not marked as the end of an edit.
    EXPECT_FALSE(h.final);
    EXPECT_TRUE(project->removeListener(&listener));
    // Removing a listener that is no longer registered is reported by false and does not throw.
    EXPECT_FALSE(project->removeListener(&listener));
}

TEST_F(ImageProjectGeometryTest, CalcAspectRatio_ReducesBySteinGcd)
{
    struct Row
    {
        unsigned w, h;
        double n, d;
    };
    // 1920 and 1080 share the divisor 120, giving 16:9. Zeros have to come through unchanged, with
    // no division by a zero divisor, and pairs without a common divisor, such as 1001 and 1000,
    // stay as they are.
    const Row rows[] = {{1920, 1080, 16, 9}, {1000, 500, 2, 1}, {640, 480, 4, 3},         {7, 7, 1, 1},
                        {0, 5, 0, 5},        {0, 0, 0, 0},      {1001, 1000, 1001, 1000}, {3, 5, 3, 5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.w) + " x " + std::to_string(row.h));
        // No row expects -1, so an output that is never written makes the check fail.
        double n = -1;
        double d = -1;
        ImageProject::calcAspectRatio(row.w, row.h, &n, &d);
        EXPECT_EQ(n, row.n);
        EXPECT_EQ(d, row.d);
    }
}

TEST_F(ImageProjectGeometryTest, CalcPresetScale_FollowsPresetsAndLockedSize)
{
    auto project = SizedProject::make(2400, 1200);
    // Presets on crops of known width (height well inside every limit).
    project->fitCropRegion(false, true, 0, 0, 2000, 100);
    // On a crop 2000 wide the factors 0.25, 0.48 and 0.96 give widths of 500, 960 and 1920.
    EXPECT_DOUBLE_EQ(project->calcPresetScale(ImageProject::SP_EMAIL, false), 0.25);
    EXPECT_DOUBLE_EQ(project->calcPresetScale(ImageProject::SP_SOCIAL, false), 0.48);
    EXPECT_DOUBLE_EQ(project->calcPresetScale(ImageProject::SP_FIT_1080P, false), 0.96);
    EXPECT_DOUBLE_EQ(project->calcPresetScale(ImageProject::SP_FULL_SIZE, true), 1.0);
    project->fitCropRegion(false, true, 0, 0, 400, 100);
    // The e-mail preset does not enlarge even when the flag allows it: 500 / 400 would be 1.25,
    // but the result stays at 1.
    EXPECT_DOUBLE_EQ(project->calcPresetScale(ImageProject::SP_EMAIL, false), 1.0);
    // Fill 1080p: the larger of 1920 / 480 and 1080 / 270 is 4.
    project->fitCropRegion(false, true, 0, 0, 480, 270);
    EXPECT_DOUBLE_EQ(project->calcPresetScale(ImageProject::SP_FILL_1080P, false), 4.0);
    // The same crop with enlargement prevented: the factor of 4 is held at 1.
    EXPECT_DOUBLE_EQ(project->calcPresetScale(ImageProject::SP_FILL_1080P, true), 1.0);

    // A locked size: the mean of the two ratios, whatever the preset.
    project->fitCropRegion(false, true, 0, 0, 2000, 1000);
    // The ratios are 1000 / 2000 and 500 / 1000, both 0.5, so their mean is 0.5 too.
    project->setOutputSize(1000, 500, true, false);
    for (int preset = 0; preset <= 5; ++preset)
        EXPECT_DOUBLE_EQ(project->calcPresetScale(preset, false), 0.5);
    project->setOutputSize(3000, 1500, true, false);
    // A locked size wins over the prevention of enlargement: 3000 / 2000 gives 1.5 although the
    // flag is true.
    EXPECT_DOUBLE_EQ(project->calcPresetScale(ImageProject::SP_EMAIL, true), 1.5);
}

TEST_F(ImageProjectGeometryTest, SetScale_PicksPresetAndHonoursPreventEnlargement)
{
    auto project = SizedProject::make(400, 300);
    project->setScale(false, true, 0.8);
    // The preset follows from the value: 1.0 selects the full size preset and 0.8 matches none, so
    // it counts as custom.
    EXPECT_EQ(project->getScalePreset(), ImageProject::SP_CUSTOM);
    project->setScale(false, true, 1.0);
    EXPECT_EQ(project->getScalePreset(), ImageProject::SP_FULL_SIZE);
    project->setPreventEnlargement(true);
    project->setScale(false, true, 1.5);
    // Too large a scale is lowered to 1 without an error, unlike zero and NaN below, which throw.
    EXPECT_EQ(project->getScale(), 1.0);
    EXPECT_THROW(project->setScale(false, true, 0.0), Exception);
    // NaN needs its own check because it compares false with every number, so a test such as
    // "scale <= 0" would let it through.
    EXPECT_THROW(project->setScale(false, true, std::nan("")), Exception);
}

// An unlocked output size is what will be saved: the crop size times the
// scale, after every change of the scale, and after undo of one.
TEST_F(ImageProjectGeometryTest, UnlockedOutputSize_FollowsEveryScaleChange)
{
    struct ScaleCase
    {
        const char* name;
        void (*edit)(ImageProject&);
        unsigned width;
        unsigned height;
    };
    // Fractions of a pixel are dropped: 1929 * 0.5 = 964.5 becomes 964, and the e-mail scale 500 /
    // 2756 makes the height 349.96, which becomes 349. With the crop cleared the scale applies to
    // the whole 3000 x 2000 image.
    const ScaleCase cases[] = {
        {"typed 50 %", [](ImageProject& p) { p.setScale(true, true, 0.5); }, 1378, 964},
        {"dragged to 50 %", [](ImageProject& p) { p.setScale(true, false, 0.5); }, 1378, 964},
        {"e-mail preset", [](ImageProject& p) { p.setScalePreset(ImageProject::SP_EMAIL, false, true); }, 500, 349},
        {"enlargement prevented",
         [](ImageProject& p) {
             // The scale of 2 is already in force when the prevention is switched on, so the
             // switch itself has to bring the size back to that of the crop.
             p.setScale(false, true, 2.0);
             p.setPreventEnlargement(true);
         },
         2756, 1929},
        {"crop cleared at 50 %",
         [](ImageProject& p) {
             p.setScale(false, true, 0.5);
             p.clearCropRegion();
         },
         1500, 1000},
        {"size locked first",
         [](ImageProject& p) {
             // Once locked, the size no longer follows the scale, so the later 0.5 leaves it
             // alone.
             p.setOutputSize(2756, 1929, true, false);
             p.setScale(false, true, 0.5);
         },
         2756, 1929},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectTest::clearGlobalHistory();
        auto project = SizedProject::make(3000, 2000);
        project->fitCropRegion(false, true, 100, 50, 2756, 1929);
        c.edit(*project);
        unsigned w = 0;
        unsigned h = 0;
        project->getOutputSize(&w, &h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        unsigned saved = 0;
        unsigned savedHeight = 0;
        // The size the project reports and the size it calculates for saving are separate calls
        // and must agree in every case.
        project->calcOutputSize(&saved, &savedHeight);
        EXPECT_EQ(saved, w);
        EXPECT_EQ(savedHeight, h);
    }

    ProjectTest::clearGlobalHistory();
    auto project = SizedProject::make(3000, 2000);
    // Made without history, so the one undo below takes back the scale and leaves the crop, whose
    // size is then the output size again.
    project->fitCropRegion(false, true, 100, 50, 2756, 1929);
    project->setScale(true, true, 0.5);
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    unsigned w = 0;
    unsigned h = 0;
    project->getOutputSize(&w, &h);
    EXPECT_EQ(w, 2756u);
    EXPECT_EQ(h, 1929u);
}

TEST_F(ImageProjectGeometryTest, CropDrag_MakesOneHistoryEntry)
{
    auto project = SizedProject::make(1000, 800);
    for (int step = 0; step < 20; ++step)
        project->fitCropRegion(true, false, 10 + step, 10, 100 + step, 100);
    // Twenty unfinished steps put nothing on the stack; they share one pending entry, which the
    // finished call below commits.
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    EXPECT_TRUE(project->isModified()); // the pending entry counts
    project->fitCropRegion(true, true, 40, 10, 130, 100);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Crop Image");

    ASSERT_TRUE(globalUndoStack.undoLastAction());
    // Undo goes back to the state before the first step of the drag, not to the step before the
    // last.
    EXPECT_FALSE(region(*project).set);
    ASSERT_TRUE(globalUndoStack.redoLastAction());
    const Region r = region(*project);
    EXPECT_TRUE(r.set);
    // Redo gives the region of the finishing call, not x = 29 and width 119 from the last
    // unfinished step.
    EXPECT_EQ(r.x, 40);
    EXPECT_EQ(r.w, 130);
}

TEST_F(ImageProjectGeometryTest, LockRightAfterCrop_MergesIntoTheCropEntry)
{
    auto project = SizedProject::make(1000, 800);
    project->fitCropRegion(true, true, 100, 100, 400, 300);
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    unsigned w = 0;
    unsigned h = 0;
    project->getOutputSize(&w, &h);
    ASSERT_EQ(w, 400u);
    ASSERT_EQ(h, 300u);

    // Locks the size the crop already has, directly after the crop, so the lock joins that entry
    // and a single undo takes back both.
    project->setOutputSize(w, h, true, true);

    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_TRUE(project->isOutputSizeLocked());
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_FALSE(project->isOutputSizeLocked());
    EXPECT_FALSE(region(*project).set);
}

TEST_F(ImageProjectGeometryTest, LockWithoutRegion_FitsTheWholeImageToTheLock)
{
    // A locked width of 1200 on a 3000 x 2000 picture must save the whole
    // picture at that size, not a 1200-wide window of its left part.
    auto project = SizedProject::make(3000, 2000);
    project->setOutputSize(1200, 800, true, true);
    const Region r = region(*project);
    // Locking a size with no crop sets a region that covers the whole image. The scale then
    // follows as 1200 / 3000 = 800 / 2000 = 0.4.
    EXPECT_TRUE(r.set);
    EXPECT_EQ(r.w, 3000);
    EXPECT_EQ(r.h, 2000);
    EXPECT_DOUBLE_EQ(project->getScale(), 0.4);
    unsigned w = 0;
    unsigned h = 0;
    project->calcOutputSize(&w, &h);
    EXPECT_EQ(w, 1200u);
    EXPECT_EQ(h, 800u);
}

TEST_F(ImageProjectGeometryTest, Rotation_KeepsCropCentreOnTheSameSourcePixel)
{
    // 1000 x 800 turned by 90 degrees: R = [0 -1; 1 0] takes the corners to
    // x in [-799, 0], y in [0, 999]; the rotation centre is (0, 799) and a
    // source point p lands on R (p - centre). The region's centre (250, 250)
    // (source pixel (250, 250) at angle 0) lands on (549, 250).
    auto project = SizedProject::make(1000, 800);
    project->fitCropRegion(false, true, 100, 200, 300, 100);
    project->setRotation(true, true, kPi / 2);
    const Region r = region(*project);
    // The corner is the new centre less half the size: 549 - 150 = 399 and 250 - 50 = 200. Width
    // and height are not swapped by the quarter turn, as only the centre is carried over.
    EXPECT_NEAR(r.x, 549 - 150, 1e-9);
    EXPECT_NEAR(r.y, 250 - 50, 1e-9);
    EXPECT_EQ(r.w, 300);
    EXPECT_EQ(r.h, 100);
    // Moving the region belongs to the rotation's entry and makes none of its own, so one undo
    // restores both.
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Rotate the image");

    // Undo restores the angle first, then the region that was in force.
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_EQ(project->getRotation(), 0.0);
    const Region back = region(*project);
    EXPECT_NEAR(back.x, 100, 1e-9);
    EXPECT_NEAR(back.y, 200, 1e-9);
}

TEST_F(ImageProjectGeometryTest, UndoEntries_AreDescribedByWhatChanged)
{
    struct Row
    {
        const char* expected;
        void (*edit)(ImageProject&);
    };
    const Row rows[] = {
        {"Crop Image", [](ImageProject& p) { p.fitCropRegion(true, true, 10, 10, 100, 100); }},
        {"Adjust Crop Region",
         [](ImageProject& p) {
             // The region set here without history is what makes the next edit an adjustment and
             // not a first crop.
             p.fitCropRegion(false, true, 10, 10, 100, 100);
             p.fitCropRegion(true, true, 20, 10, 100, 100);
         }},
        {"Clear Crop Region",
         [](ImageProject& p) {
             p.fitCropRegion(false, true, 10, 10, 100, 100);
             p.fitCropRegion(true, true, 0, 0, -1, -1);
         }},
        // Locks are described as locks when the region they keep was already set.
        {"Lock output image dimensions",
         [](ImageProject& p) {
             // The region already has the size that gets locked, so the lock is the only change
             // left to describe.
             p.fitCropRegion(false, true, 0, 0, 500, 400);
             p.setOutputSize(500, 400, true, true);
         }},
        {"Unlock output image dimensions",
         [](ImageProject& p) {
             p.setOutputSize(1000, 800, true, false);
             p.unlockOutputSize(true);
         }},
        {"Adjust the output image's dimensions",
         [](ImageProject& p) {
             p.setOutputSize(800, 600, true, false);
             p.setOutputSize(1024, 768, true, true);
         }},
        {"Lock the output image's aspect ratio",
         [](ImageProject& p) {
             p.fitCropRegion(false, true, 0, 0, 500, 400);
             p.setAspectRatio(true, true, true, 5, 4);
         }},
        {"Unlock the output image's aspect ratio",
         [](ImageProject& p) {
             p.setAspectRatio(true, false, true, 5, 4);
             p.unlockAspectRatio(true);
         }},
        // A new locked ratio reshapes the region it keeps.
        {"Adjust Crop Region",
         [](ImageProject& p) {
             p.setAspectRatio(true, false, true, 16, 9);
             p.setAspectRatio(true, true, true, 16, 10);
         }},
        {"Rotate the image", [](ImageProject& p) { p.setRotation(true, true, 0.25); }},
        {"Change output image scale", [](ImageProject& p) { p.setScale(true, true, 0.5); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        ProjectTest::clearGlobalHistory();
        auto project = SizedProject::make(1000, 800);
        row.edit(*project);
        // A pending entry is not on the stack yet, so it is committed before the description on
        // top is read.
        project->commitPendingUndo();
        EXPECT_EQ(globalUndoStack.getUndoDescription(), row.expected);
    }
}

TEST_F(ImageProjectGeometryTest, LockedSizeChange_UndoAndRedoRestoreBothSizes)
{
    auto project = SizedProject::make(2000, 1600);
    project->setOutputSize(800, 600, true, false);
    // One entry carries both locked sizes: undo must bring back 800 x 600, still set from the step
    // without history, and redo 1024 x 768.
    project->setOutputSize(1024, 768, true, true);
    unsigned w = 0;
    unsigned h = 0;
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    project->getOutputSize(&w, &h);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 600u);
    ASSERT_TRUE(globalUndoStack.redoLastAction());
    project->getOutputSize(&w, &h);
    EXPECT_EQ(w, 1024u);
    EXPECT_EQ(h, 768u);
}

TEST_F(ImageProjectGeometryTest, ScaleUndo_RestoresScalePresetAndFlag)
{
    auto project = SizedProject::make(400, 300);
    project->setScale(false, true, 2.0);
    // Unlike setScale this call has no history flag and records an entry by itself.
    project->setPreventEnlargement(true); // one entry: scale 2 -> 1, flag off -> on
    ASSERT_EQ(project->getScale(), 1.0);
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);

    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_FALSE(project->getPreventEnlargement());
    EXPECT_EQ(project->getScale(), 2.0);
    EXPECT_EQ(project->getScalePreset(), ImageProject::SP_CUSTOM);

    ASSERT_TRUE(globalUndoStack.redoLastAction());
    EXPECT_TRUE(project->getPreventEnlargement());
    EXPECT_EQ(project->getScale(), 1.0);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u); // undo and redo made no history
}

TEST_F(ImageProjectGeometryTest, Entries_ValidityAndLifetime)
{
    auto project = SizedProject::make(400, 300);
    // An entry takes the old state when it is constructed. With nothing changed since, it is not
    // valid and has no description.
    GUI::CropUndo untouched(project);
    EXPECT_FALSE(untouched.isValid());
    EXPECT_TRUE(untouched.getDescription().empty());

    // Only the scale changed: a crop entry does not count it.
    GUI::CropUndo scaleOnly(project);
    project->setScale(false, true, 0.5);
    scaleOnly.captureNewState();
    EXPECT_FALSE(scaleOnly.isValid());

    EXPECT_THROW(GUI::CropUndo(nullptr), Exception);
    EXPECT_THROW(GUI::ScaleUndo(nullptr), Exception);

    auto crop = std::make_shared<GUI::CropUndo>(project);
    auto scale = std::make_shared<GUI::ScaleUndo>(project);
    // Drops the last owner of the project. The entries refer to it weakly, so they do not keep it
    // alive, and using them from here on must throw.
    project.reset();
    // The unary plus turns each lambda into a plain function pointer. Without it every lambda
    // would have a type of its own, and the braced list could not be deduced.
    for (auto call : {+[](GUI::CropUndo&e, GUI::ScaleUndo&) { e.captureNewState(); },
                      +[](GUI::CropUndo&e, GUI::ScaleUndo&) { e.undo(); },
                      +[](GUI::CropUndo&e, GUI::ScaleUndo&) { (void)e.isMergeable(); },
                      +[](GUI::CropUndo&, GUI::ScaleUndo&s) { s.redo(); }}) {
        // Caught by hand because EXPECT_THROW checks the type only, and the title and details
        // matter here too.
        try {
            call(*crop, *scale);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getTitle(), "An unknown error occurred");
            EXPECT_EQ(e.getDetails(), "Weak pointer lost");
        }
    }
}

TEST_F(ImageProjectGeometryTest, Close_DropsThePendingEntryAndEmptiesTheHistory)
{
    auto project = SizedProject::make(1000, 800);
    project->fitCropRegion(true, true, 10, 10, 100, 100);
    // Leaves one entry on the stack and one pending, so that close has to deal with both.
    project->fitCropRegion(true, false, 20, 10, 100, 100); // a drag still going on
    ASSERT_TRUE(project->hasPendingUndo());

    EXPECT_TRUE(project->close(true));

    EXPECT_FALSE(project->hasPendingUndo());
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    EXPECT_FALSE(project->isModified());
    EXPECT_FALSE(project->isImageOpen());
}

TEST_F(ImageProjectGeometryTest, Close_AfterTwoCommittedEditsLeavesAnEmptyHistory)
{
    auto project = SizedProject::make(1000, 800);
    project->fitCropRegion(true, true, 10, 10, 100, 100);
    project->setRotation(true, true, 0.5);
    ASSERT_EQ(globalUndoStack.getUndoCount(), 2u);

    EXPECT_TRUE(project->close(true));

    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    EXPECT_EQ(globalUndoStack.getRedoCount(), 0u);
    // Undo on an empty history returns false and does not throw.
    EXPECT_FALSE(globalUndoStack.undoLastAction());
    EXPECT_FALSE(project->isModified());
}

TEST_F(ImageProjectGeometryTest, UndoDuringAnUnfinishedEditTakesThatEditBack)
{
    // drag makes an unfinished edit; atStart and atEnd recognise the state before and after it.
    // They compare doubles exactly, as the values set have to come back unchanged.
    const struct
    {
        const char* name;
        void (*drag)(ImageProject&);
        bool (*atStart)(const ImageProject&);
        bool (*atEnd)(const ImageProject&);
    } rows[] = {
        {"rotate", [](ImageProject& p) { p.setRotation(true, false, 0.3); },
         [](const ImageProject& p) { return p.getRotation() == 0.0; },
         [](const ImageProject& p) { return p.getRotation() == 0.3; }},
        {"scale", [](ImageProject& p) { p.setScale(true, false, 0.5); },
         [](const ImageProject& p) { return p.getScale() == 1.0; },
         [](const ImageProject& p) { return p.getScale() == 0.5; }},
        {"crop", [](ImageProject& p) { p.fitCropRegion(true, false, 20, 30, 200, 100); },
         [](const ImageProject& p) { return !region(p).set; },
         [](const ImageProject& p) {
             const Region r = region(p);
             return r.set && r.x == 20 && r.y == 30 && r.w == 200 && r.h == 100;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectTest::clearGlobalHistory();
        auto project = SizedProject::make(1000, 800);
        row.drag(*project);
        ASSERT_TRUE(project->hasPendingUndo());

        // The stack holds no entry yet, but undo must still find the pending edit. The redo below
        // shows that the edit was turned into a proper entry and not thrown away.
        ASSERT_TRUE(globalUndoStack.undoLastAction());
        EXPECT_TRUE(row.atStart(*project));
        EXPECT_FALSE(project->hasPendingUndo());
        EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
        ASSERT_TRUE(globalUndoStack.redoLastAction());
        EXPECT_TRUE(row.atEnd(*project));
    }
}

TEST_F(ImageProjectGeometryTest, RefusesSizesAndRatiosBelowOne)
{
    auto project = SizedProject::make(400, 300);
    EXPECT_THROW(project->setOutputSize(0, 100, true, true), Exception);
    EXPECT_THROW(project->setOutputSize(100, ImageProject::kMaxOutputSide + 1, true, true), Exception);
    EXPECT_THROW(project->setAspectRatio(true, true, true, 0, 1), Exception);
    // Both parts of a ratio must be at least 1: 0.5 is refused although it is positive.
    EXPECT_THROW(project->setAspectRatio(true, true, true, 16, 0.5), Exception);
    // A refused call must leave nothing behind, neither a lock nor a history entry, so the
    // arguments have to be checked before any state changes.
    EXPECT_FALSE(project->isOutputSizeLocked());
    EXPECT_FALSE(project->isAspectRatioLocked());
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
}

} // namespace
