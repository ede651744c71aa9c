// The scale, crop and rotate dialog's behaviour without a window: a recording
// view stands in for the controls, a project with a blank in-memory picture
// for the open image.

#include "GUI/geometry/ScaleCropRotateController.h"

#include "GUI/project/ImageProject.h"
#include "GUI/project/ProjectTestSupport.h"
#include "GUI/geometry/ScaleCropRotateView.h"
#include "GUI/undo/BaseUndoStack.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using GUI::globalUndoStack;
using GUI::ImageProject;
using GUI::ScaleCropRotateController;
using GUI::ScaleCropRotateView;
using ProjectTest::SizedProject;

namespace
{
// Each test acts on a controller through its edit methods or changes the project directly, then
// compares the project's values with what the recording view last received. The fixture's make()
// builds the pair in order: project, controller, start(). After that, an edit travels from the
// controller into the project, and a project change travels back through the controller into the
// view. Both directions use the same view object, and the undo stack is global, so it is cleared
// around each test and its entry count shows which edits became history.
constexpr double kControllerPi = 3.14159265358979323846;

/// Keeps what the controller last showed in each control.
class RecordingView : public ScaleCropRotateView
{
public:
    unsigned outputWidth = 0, outputHeight = 0;
    double numerator = 0, denominator = 0;
    ScaleDisplay scale;
    // Starts at an index no test expects, so a check for preset 0 passes only after the controller
    // has written it.
    int preset = -1;
    bool prevent = false;
    CropDisplay crop;
    // A log and not a single value: an empty list means that no separate width correction was
    // sent, which crop.width alone could not tell.
    std::vector<int> cropWidthCorrections;
    double degrees = 0;
    bool sizeLockBitmapLocked = false;
    bool aspectLockBitmapLocked = false;
    bool aspectEnabled = true;
    bool scaleEnabled = true;
    int hides = 0;
    int shows = 0; ///< every call that writes into a control
    // Pairs of the final flag and the angle in radians, in the order of the calls.
    std::vector<std::pair<bool, double>> displayRotations;

    void showOutputSize(unsigned w, unsigned h) override { outputWidth = w, outputHeight = h, ++shows; }
    void showAspectRatio(double n, double d) override { numerator = n, denominator = d, ++shows; }
    void showScale(const ScaleDisplay& d) override { scale = d, ++shows; }
    void showPreset(int index) override { preset = index, ++shows; }
    void showPreventEnlargement(bool p) override { prevent = p, ++shows; }
    // Gives back whatever was last shown, as a real check box does when no user touches it.
    bool isPreventEnlargementShown() const override { return prevent; }
    void showCrop(const CropDisplay& d) override { crop = d, ++shows; }
    // Updates crop.width as well as the log, so that view.crop holds the field's present content
    // whether the whole crop or only its width was written last.
    void showCropWidth(int w) override { cropWidthCorrections.push_back(w), crop.width = w, ++shows; }
    void showCropHeight(int h) override { crop.height = h, ++shows; }
    void showAngleDegrees(double d) override { degrees = d, ++shows; }
    void showSizeLock(bool locked) override { sizeLockBitmapLocked = locked, ++shows; }
    void showAspectLock(bool locked, bool enabled) override
    {
        aspectLockBitmapLocked = locked, aspectEnabled = enabled, ++shows;
    }
    void enableScaleControls(bool enabled) override { scaleEnabled = enabled, ++shows; }
    void repaintWindow() override {}
    void hideWindow() override { ++hides; }
    // Not counted in shows, because it turns the picture's display and writes into no control.
    void rotateDisplay(bool final, double angle) override { displayRotations.push_back({final, angle}); }
};

class ScaleCropRotateControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { ProjectTest::clearGlobalHistory(); }
    void TearDown() override
    {
        // The controller goes while the view still exists, and before the history is cleared, so
        // the next test starts with neither a listener nor entries left from this one.
        controller.reset();
        ProjectTest::clearGlobalHistory();
    }

    // Replaces the project before the controller. A test that calls this twice must reset the old
    // controller first, or that controller briefly outlives its project and shares the view with
    // the new one.
    void make(unsigned width, unsigned height)
    {
        project = SizedProject::make(width, height);
        controller = std::make_unique<ScaleCropRotateController>(project, view);
        controller->start();
    }

    double cropWidth() const
    {
        double w = 0;
        project->getCropRegion(nullptr, nullptr, &w, nullptr);
        return w;
    }

    // Members are destroyed in reverse order, so the controller, declared last, goes before the
    // project and the view it was given.
    RecordingView view;
    std::shared_ptr<SizedProject> project;
    std::unique_ptr<ScaleCropRotateController> controller;
};

TEST_F(ScaleCropRotateControllerTest, Controller_RefusesNullProject)
{
    // The refusal must come from the constructor itself; start() is not reached.
    EXPECT_THROW(ScaleCropRotateController(nullptr, view), Exception);
}

TEST_F(ScaleCropRotateControllerTest, Controller_ShowsWholeImageWithoutCropRegion)
{
    make(3000, 2000);
    EXPECT_EQ(view.crop.x, 0);
    EXPECT_EQ(view.crop.y, 0);
    EXPECT_EQ(view.crop.width, 3000);
    EXPECT_EQ(view.crop.height, 2000);
    EXPECT_EQ(view.crop.minX, 0);
    // The last possible left edge is 2999, which still leaves one column of the 3000 inside the
    // picture.
    EXPECT_EQ(view.crop.maxX, 2999);
    EXPECT_EQ(view.crop.maxWidth, 3000);
    EXPECT_EQ(view.crop.maxHeight, 2000);
    EXPECT_EQ(view.outputWidth, 3000u);
    EXPECT_EQ(view.outputHeight, 2000u);
    // The ratio is shown in lowest terms: 3000 and 2000 share the divisor 1000, which gives 3:2.
    EXPECT_EQ(view.numerator, 3.0);
    EXPECT_EQ(view.denominator, 2.0);
    EXPECT_EQ(view.preset, 0);
    EXPECT_DOUBLE_EQ(view.scale.percent, 100.0);
}

TEST_F(ScaleCropRotateControllerTest, Controller_ScaleRangesFollowCropSize)
{
    make(3000, 2000);
    // The region is smaller than the picture so that the two can be told apart: limits taken from
    // the full 2000 pixel height would start at 5 percent, not at 6.67.
    project->fitCropRegion(false, true, 0, 0, 2000, 1500);
    // Smallest scale 100 / 1500 (the height may not go below 100 pixels),
    // largest 10 with enlargement allowed.
    EXPECT_NEAR(view.scale.minPercent, 6.6667, 1e-3);
    EXPECT_DOUBLE_EQ(view.scale.maxPercent, 1000.0);
    EXPECT_EQ(view.scale.minHeight, 100);
    EXPECT_EQ(view.scale.maxHeight, 15000);
    // The width limits use the same scales as the height: 2000 / 15 is 133.3, shown as 133, and
    // 2000 times 10 is 20000.
    EXPECT_EQ(view.scale.minWidth, 133);
    EXPECT_EQ(view.scale.maxWidth, 20000);
    EXPECT_EQ(view.crop.width, 2000);
    EXPECT_EQ(view.crop.height, 1500);
}

TEST_F(ScaleCropRotateControllerTest, Controller_OutputWidthMakesHistoryOnlyWhenLocked)
{
    struct Row
    {
        const char* name;
        bool locked;
        std::size_t entries;
    };
    for (const Row& row : {Row{"unlocked", false, 0}, Row{"locked", true, 1}}) {
        SCOPED_TRACE(row.name);
        ProjectTest::clearGlobalHistory();
        // Without this the second row's make() would free the first row's project while its
        // controller is still alive.
        controller.reset();
        make(1600, 1000);
        if (row.locked) {
            project->setOutputSize(1600, 1000, true, false);
            ASSERT_TRUE(controller->isSizeLocked());
        }
        // Drops whatever the locking step recorded, so the count below belongs to
        // commitOutputWidth alone.
        ProjectTest::clearGlobalHistory();
        controller->commitOutputWidth("1200");
        unsigned w = 0, h = 0;
        project->getOutputSize(&w, &h);
        EXPECT_EQ(w, 1200u);
        // Only the width changes. The height stays at 1000 and the aspect ratio follows instead:
        // 1200 by 1000 reduces to 6:5.
        EXPECT_EQ(h, 1000u);
        EXPECT_EQ(project->isOutputSizeLocked(), row.locked);
        EXPECT_EQ(globalUndoStack.getUndoCount(), row.entries);
        EXPECT_EQ(view.numerator, 6.0);
        EXPECT_EQ(view.denominator, 5.0);
    }
}

TEST_F(ScaleCropRotateControllerTest, Controller_TakesOnlyWholePositiveNumbersInTextFields)
{
    make(1600, 1000);
    // One text for each kind of refusal. "12a" shows that leading digits are not enough, and "0"
    // that the number must be above zero.
    const std::string refused[] = {"1.5", "", "abc", "-3", "0", "12a"};
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        controller->commitAspectNumerator(text);
        controller->commitOutputHeight(text);
        double n = 0, d = 0;
        project->getAspectRatio(&n, &d);
        // 1600 by 1000 reduces to 8:5, so these values prove that the refused text left the ratio
        // as it was.
        EXPECT_EQ(n, 8.0);
        EXPECT_EQ(d, 5.0);
        unsigned w = 0, h = 0;
        project->getOutputSize(&w, &h);
        EXPECT_EQ(h, 1000u);
    }
    // Blanks around the number are allowed, unlike the other foreign characters above.
    controller->commitAspectNumerator(" 3 ");
    double n = 0, d = 0;
    project->getAspectRatio(&n, &d);
    EXPECT_EQ(n, 3.0);
}

TEST_F(ScaleCropRotateControllerTest, Controller_LockedAspectCropWidthIsCutToImageHeight)
{
    make(1000, 400);
    project->setAspectRatio(true, false, true, 2, 1);
    ASSERT_TRUE(controller->isAspectLocked());
    controller->cropWidthEdited(1000, true);
    // 1000 wide at 2:1 would be 500 high, more than 400: 800 x 400.
    double x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(project->getCropRegion(&x, &y, &w, &h));
    EXPECT_DOUBLE_EQ(w, 800.0);
    EXPECT_DOUBLE_EQ(h, 400.0);
    // The user typed 1000 but the region became 800, so the controller has to write the corrected
    // width back into the field.
    ASSERT_FALSE(view.cropWidthCorrections.empty());
    EXPECT_EQ(view.cropWidthCorrections.back(), 800);
    EXPECT_EQ(view.crop.width, 800);
}

TEST_F(ScaleCropRotateControllerTest, Controller_CropWidthPastRightEdgeMovesX)
{
    make(1000, 400);
    project->fitCropRegion(false, true, 900, 0, 100, 400);
    // The region would end at 900 + 300 = 1200, past the edge at 1000. The width asked for is kept
    // and the left edge gives way: 1000 - 300 = 700.
    controller->cropWidthEdited(300, true);
    double x = 0, w = 0;
    ASSERT_TRUE(project->getCropRegion(&x, nullptr, &w, nullptr));
    EXPECT_DOUBLE_EQ(x, 700.0);
    EXPECT_DOUBLE_EQ(w, 300.0);
    EXPECT_EQ(view.crop.x, 700);
}

TEST_F(ScaleCropRotateControllerTest, Controller_FourQuarterTurnsReturnToStart)
{
    make(400, 300);
    // The third turn reaches 270 degrees, which is shown as -90, and the fourth reaches 360, shown
    // as 0.
    const double shown[] = {90.0, 180.0, -90.0, 0.0};
    for (double expected : shown) {
        controller->quarterTurn(true);
        EXPECT_NEAR(view.degrees, expected, 1e-9);
    }
    // The project's own angle comes back to zero too, and not to a full turn that merely looks the
    // same.
    EXPECT_NEAR(project->getRotation(), 0.0, 1e-12);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 4u);
    ASSERT_EQ(view.displayRotations.size(), 4u);
    EXPECT_TRUE(view.displayRotations[0].first);
    // The view is turned in radians while the angle field shows degrees.
    EXPECT_NEAR(view.displayRotations[0].second, kControllerPi / 2, 1e-12);
}

TEST_F(ScaleCropRotateControllerTest, Controller_ShowsProjectAngleWithinHalfTurn)
{
    make(400, 300);
    struct Row
    {
        double degrees;
        double shown;
    };
    // The shown range includes 180 but not -180, so both half turns appear as 180. The rows run
    // one after another on the same project, each replacing the angle before it.
    for (const Row& row : {Row{270, -90}, Row{180, 180}, Row{-180, 180}, Row{45, 45}}) {
        SCOPED_TRACE(row.degrees);
        project->setRotation(false, true, row.degrees * kControllerPi / 180.0);
        EXPECT_NEAR(view.degrees, row.shown, 1e-9);
    }
}

TEST_F(ScaleCropRotateControllerTest, Controller_EmailPresetScalesToFiveHundredPixels)
{
    make(2000, 1000);
    controller->presetSelected(1);
    EXPECT_EQ(project->getScalePreset(), 1);
    // The scale follows from the width: 500 / 2000 = 0.25.
    EXPECT_DOUBLE_EQ(project->getScale(), 0.25);
    EXPECT_DOUBLE_EQ(view.scale.percent, 25.0);
    EXPECT_EQ(view.scale.width, 500);
    EXPECT_EQ(view.preset, 1);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
}

TEST_F(ScaleCropRotateControllerTest, Controller_UpdatingThenFinalScaleMakesOneEntry)
{
    make(2000, 1000);
    // Edits that are not final change the project at once, so the picture can follow a moving
    // slider, but they add no history.
    controller->scaleEdited(90.0, false);
    controller->scaleEdited(80.0, false);
    EXPECT_DOUBLE_EQ(project->getScale(), 0.8);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    controller->scaleEdited(80.0, true);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    // A scale set by hand no longer matches the preset shown at the start, so the selection moves
    // to index 5.
    EXPECT_EQ(project->getScalePreset(), 5);
    EXPECT_EQ(view.preset, 5);
    EXPECT_EQ(view.scale.width, 1600);
    globalUndoStack.undoLastAction();
    // Undo goes back to the scale before the first edit, 1.0, and not to the intermediate 0.9 or
    // 0.8: the single entry covers the whole series.
    EXPECT_DOUBLE_EQ(project->getScale(), 1.0);
    EXPECT_DOUBLE_EQ(view.scale.percent, 100.0);
}

TEST_F(ScaleCropRotateControllerTest, Controller_ScaledHeightSetsScaleFromCropHeight)
{
    make(2000, 1000);
    // 250 of the 1000 pixel height is a scale of 0.25, and the shown width follows as 2000 * 0.25
    // = 500.
    controller->scaledHeightEdited(250, true);
    EXPECT_DOUBLE_EQ(project->getScale(), 0.25);
    EXPECT_EQ(view.scale.width, 500);
}

TEST_F(ScaleCropRotateControllerTest, Controller_SizeLockDisablesScaleAndAspectControls)
{
    make(2000, 1000);
    // Set before locking so that the test can see the mark vanish during the lock and return after
    // it.
    project->setPreventEnlargement(true);
    ASSERT_TRUE(view.prevent);
    controller->sizeLockClicked(true);
    EXPECT_TRUE(project->isOutputSizeLocked());
    EXPECT_EQ(view.preset, 5);
    EXPECT_FALSE(view.prevent);
    EXPECT_FALSE(view.scaleEnabled);
    EXPECT_FALSE(view.aspectEnabled);
    // A fixed output size fixes the ratio as well, so the aspect lock is drawn closed although
    // nobody closed it; unlocking the size opens it again.
    EXPECT_TRUE(view.aspectLockBitmapLocked);
    EXPECT_TRUE(view.sizeLockBitmapLocked);
    controller->sizeLockClicked(false);
    EXPECT_FALSE(project->isOutputSizeLocked());
    EXPECT_TRUE(view.scaleEnabled);
    EXPECT_TRUE(view.aspectEnabled);
    EXPECT_FALSE(view.aspectLockBitmapLocked);
    EXPECT_TRUE(view.prevent);
}

TEST_F(ScaleCropRotateControllerTest, Controller_FollowsProjectWithoutEcho)
{
    make(2000, 1000);
    const std::size_t before = globalUndoStack.getUndoCount();
    project->setOutputSize(800, 600, true, true);
    EXPECT_TRUE(controller->isSizeLocked());
    EXPECT_EQ(view.outputWidth, 800u);
    EXPECT_EQ(view.outputHeight, 600u);
    project->setAspectRatio(true, true, true, 4, 3);
    project->setScale(true, true, 0.5);
    project->fitCropRegion(true, true, 10, 20, 300, 200);
    project->setRotation(true, true, 0.3);
    // Each of the project's own edits makes its entries; the dialog's
    // following makes none and leaves nothing pending.
    EXPECT_FALSE(project->hasPendingUndo());
    const std::size_t after = globalUndoStack.getUndoCount();
    // Guards the comparison below: the edits really did make history, so an unchanged count
    // afterwards means something.
    EXPECT_GT(after, before);
    // Reading the state again writes every control anew. If those writes came back as edits, the
    // count would grow or an undo would be left pending.
    controller->readProjectState();
    EXPECT_EQ(globalUndoStack.getUndoCount(), after);
    EXPECT_FALSE(project->hasPendingUndo());
    EXPECT_NEAR(view.degrees, 0.3 * 180.0 / kControllerPi, 1e-9);
}

TEST_F(ScaleCropRotateControllerTest, Controller_IgnoresClearedRegionWhenNoneShown)
{
    make(2000, 1000);
    project->fitCropRegion(false, true, 0, 0, 500, 500);
    project->clearCropRegion();
    // Without a region the copy is the whole image.
    EXPECT_EQ(view.crop.width, 2000);
    // After a close the copy knows no region at all: a cleared region
    // changes nothing.
    project->close(true);
    const int shows = view.shows;
    // Calls the listener method directly, with -1 for width and height standing for a cleared
    // region. The count of writes reveals even a write that repeats the old values.
    controller->cropRegionChanged(project.get(), 0, 0, -1, -1, true);
    EXPECT_EQ(view.shows, shows);
}

TEST_F(ScaleCropRotateControllerTest, Controller_ImageClosedHidesAndResets)
{
    make(2000, 1000);
    // Locks the ratio first, since an unlocked ratio after closing would otherwise prove nothing.
    project->setAspectRatio(true, false, true, 4, 3);
    project->close(true);
    EXPECT_EQ(view.hides, 1);
    EXPECT_FALSE(controller->isAspectLocked());
    EXPECT_FALSE(view.aspectLockBitmapLocked);
}

TEST_F(ScaleCropRotateControllerTest, Controller_SizeLockWithoutImageStaysUnlocked)
{
    auto empty = ImageProject::create(std::make_shared<ProjectTest::ScriptedPrompt>(), nullptr);
    // The fixture's own controller stays empty here; this local one is declared after its project
    // and so is destroyed before it.
    ScaleCropRotateController lonely(empty, view);
    lonely.start();
    EXPECT_EQ(view.outputWidth, 0u);
    EXPECT_EQ(view.crop.maxWidth, 1);
    // Nothing to lock: the project refuses a 0 x 0 size, the controls stay
    // unlocked and usable.
    EXPECT_THROW(lonely.sizeLockClicked(true), Exception);
    // The exception must leave no half-made lock behind in the controller, the project or the
    // view.
    EXPECT_FALSE(lonely.isSizeLocked());
    EXPECT_FALSE(empty->isOutputSizeLocked());
    EXPECT_FALSE(view.sizeLockBitmapLocked);
    EXPECT_TRUE(view.scaleEnabled);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
}

TEST_F(ScaleCropRotateControllerTest, Controller_CloseClearsWholeImageCrop)
{
    make(600, 400);
    project->fitCropRegion(false, true, 0, 0, 600, 400);
    // A region equal to the whole picture crops nothing, so closing the dialog removes it. The 300
    // pixel wide one below is a real crop and stays.
    controller->closeRequested();
    EXPECT_FALSE(project->getCropRegion(nullptr, nullptr, nullptr, nullptr));
    project->fitCropRegion(false, true, 0, 0, 300, 400);
    controller->closeRequested();
    EXPECT_TRUE(project->getCropRegion(nullptr, nullptr, nullptr, nullptr));
}

} // namespace

TEST_F(ScaleCropRotateControllerTest, Controller_OutlivingItsProjectKeepsItNotAndLeavesItsListCleanly)
{
    // The window that owns the project lets it go before the dialog goes.
    make(600, 400);
    // Watches the project without owning it, so that expired() tells whether the fixture's pointer
    // was the last owner.
    std::weak_ptr<ImageProject> gone = project;
    project.reset();
    EXPECT_TRUE(gone.expired()) << "the controller held the project";
    EXPECT_EQ(controller->getProject(), nullptr);
    // An edit that still came has nothing to change.
    EXPECT_THROW(controller->angleEdited(30.0, true), Exception);
    // Its end leaves no list of a project that is no more (the sanitizers
    // see a call into freed memory).
    controller.reset();
}
