#include "GUI/wizard/LuminancePageModel.h"

#include "GUI/colouradjust/BasicColourAdjustModel.h"
#include "GUI/undo/BaseUndoStack.h"
#include "engine/colour/ColourAdjustController.h"
#include "support/UndoHistory.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <memory>
#include <vector>

namespace
{
using GUI::globalUndoStack;
using GUI::LuminancePageModel;

using TestSupport::emptyGlobalHistory;

/// Records what the page's controls would show.
class ShownLevels : public GUI::LuminancePageView
{
public:
    struct Shown
    {
        bool white;
        double level;
    };
    void showLevel(bool white, double level) override { shown.push_back({white, level}); }
    std::vector<Shown> shown;
};

class LuminancePageModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emptyGlobalHistory();
        adjust.setColourAdjustController(controller);
        model.setView(&view);
        model.setAdjustModel(&adjust);
    }
    void TearDown() override { emptyGlobalHistory(); }

    float value(GUI::BasicColourAdjustRow row) const { return adjust.getValue(row); }

    std::shared_ptr<ProcessingEngine::ColourAdjustController> controller =
        std::make_shared<ProcessingEngine::ColourAdjustController>();
    GUI::BasicColourAdjustModel adjust;
    ShownLevels view;
    LuminancePageModel model;
};

TEST_F(LuminancePageModelTest, AHalfTypedLevelNeverDragsTheOtherOne)
{
    model.setBlackLevel(0.2, true);
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    const float brightnessAtBlack02 = value(GUI::BCA_BRIGHTNESS);

    // "0.55" typed into White: "0", "0.", "0.5", "0.55", then Enter.
    for (double typed : {0.0, 0.0, 0.5, 0.55})
        model.typeLevel(true, typed);
    EXPECT_DOUBLE_EQ(model.getBlackLevel(), 0.2);
    EXPECT_DOUBLE_EQ(model.getWhiteLevel(), 0.55);
    model.setWhiteLevel(0.55, true);

    EXPECT_DOUBLE_EQ(model.getBlackLevel(), 0.2);
    EXPECT_DOUBLE_EQ(model.getWhiteLevel(), 0.55);
    for (const auto& shown : view.shown)
        EXPECT_FALSE(!shown.white && shown.level != 0.2) << "black shown as " << shown.level;
    // Black 0.2, white 0.55: brightness -0.2 / 0.35, exposure 1 / 0.35.
    EXPECT_FLOAT_EQ(value(GUI::BCA_BRIGHTNESS), static_cast<float>(-0.2 / 0.35));
    EXPECT_FLOAT_EQ(value(GUI::BCA_EXPOSURE), static_cast<float>(1.0 / 0.35));
    EXPECT_NE(value(GUI::BCA_BRIGHTNESS), brightnessAtBlack02);
    // The typing and its end are one entry.
    EXPECT_EQ(globalUndoStack.getUndoCount(), 2u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Levels Adjust");
}

TEST_F(LuminancePageModelTest, AHalfTypedWhiteNeverShowsCrossedLevels)
{
    model.setBlackLevel(0.4, true);
    view.shown.clear();
    // "0.75" typed into White keystroke by keystroke: "0", "0.", "0.7" lie
    // below black and wait; "0.75" is applied.
    for (double typed : {0.0, 0.0, 0.7, 0.75}) {
        SCOPED_TRACE(typed);
        model.typeLevel(true, typed);
        EXPECT_LE(model.getBlackLevel(), model.getWhiteLevel());
        for (const auto& shown : view.shown)
            EXPECT_GE(shown.level, 0.4) << (shown.white ? "white" : "black") << " shown as " << shown.level;
    }
    EXPECT_DOUBLE_EQ(model.getWhiteLevel(), 0.75);
    ASSERT_FALSE(view.shown.empty());
    EXPECT_TRUE(view.shown.back().white);
    EXPECT_DOUBLE_EQ(view.shown.back().level, 0.75);
}

TEST_F(LuminancePageModelTest, AFinalLevelPastTheOtherPushesItAlong)
{
    struct Case
    {
        const char* name;
        bool white;
        double start;
        double level;
        double black;
        double white_;
    };
    const Case cases[] = {
        {"black typed above white", false, 0.8, 0.9, 0.9, 0.9},
        {"white dragged below black", true, 0.3, 0.1, 0.1, 0.1},
        {"black within the range", false, 0.8, 0.5, 0.5, 0.8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.reset();
        model.setLevel(!c.white, c.start, true);
        model.setLevel(c.white, c.level, true);
        EXPECT_DOUBLE_EQ(model.getBlackLevel(), c.black);
        EXPECT_DOUBLE_EQ(model.getWhiteLevel(), c.white_);
        ASSERT_FALSE(view.shown.empty());
        // What the controls show last is the pair as it stands.
        double shownBlack = -1, shownWhite = -1;
        for (const auto& shown : view.shown)
            (shown.white ? shownWhite : shownBlack) = shown.level;
        EXPECT_DOUBLE_EQ(shownBlack, c.black);
        EXPECT_DOUBLE_EQ(shownWhite, c.white_);
    }
}

TEST_F(LuminancePageModelTest, AProblemEnablesItsLevelsAndKeepsThem)
{
    struct Case
    {
        int mode;
        int becomes;
        bool black;
        bool white;
    };
    const Case cases[] = {
        {LuminancePageModel::MODE_TOO_DARK, LuminancePageModel::MODE_TOO_DARK, false, true},
        {LuminancePageModel::MODE_TOO_BRIGHT, LuminancePageModel::MODE_TOO_BRIGHT, true, false},
        {LuminancePageModel::MODE_FADED, LuminancePageModel::MODE_FADED, true, true},
        {7, LuminancePageModel::MODE_FADED, true, true},
    };
    model.setBlackLevel(0.25, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        model.setMode(LuminancePageModel::MODE_TOO_DARK == c.becomes ? LuminancePageModel::MODE_FADED
                                                                     : LuminancePageModel::MODE_TOO_DARK);
        EXPECT_TRUE(model.setMode(c.mode));
        EXPECT_EQ(model.getMode(), c.becomes);
        EXPECT_FALSE(model.setMode(c.mode)) << "the same problem again changes nothing";
        EXPECT_EQ(LuminancePageModel::isRowEnabled(model.getMode(), false), c.black);
        EXPECT_EQ(LuminancePageModel::isRowEnabled(model.getMode(), true), c.white);
        EXPECT_DOUBLE_EQ(model.getBlackLevel(), 0.25);
    }
}

TEST_F(LuminancePageModelTest, FollowsChangesMadeElsewhereButNotItsOwnEcho)
{
    // The main window's brightness 0.2 at contrast and exposure 1.
    adjust.setBrightness(true, 0.2f, true);
    EXPECT_NEAR(model.getBlackLevel(), 0.0, 1e-6);
    EXPECT_NEAR(model.getWhiteLevel(), 0.8, 1e-6);
    ASSERT_EQ(view.shown.size(), 2u);

    // The page's own change comes back from the controller unchanged: the
    // levels it set stay exactly as set, not recomputed from floats.
    view.shown.clear();
    model.setBlackLevel(0.1, true);
    model.setWhiteLevel(0.7, true);
    EXPECT_DOUBLE_EQ(model.getBlackLevel(), 0.1);
    EXPECT_DOUBLE_EQ(model.getWhiteLevel(), 0.7);
    EXPECT_EQ(view.shown.size(), 2u);

    // Undo reaches the controller and the page follows.
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_NEAR(model.getBlackLevel(), 0.1, 1e-6);
    EXPECT_NEAR(model.getWhiteLevel(), 0.8, 1e-6);
}

// Contrast K, then brightness P, then exposure E made elsewhere, one after
// the other: the levels are the input greys that the controller's transform
// now takes to black and white. By hand, from its order (exposure, then
// brightness, then contrast about mid-grey): out = K (E in + P - 0.5) + 0.5.
TEST_F(LuminancePageModelTest, EachLevelsAdjustmentMadeElsewhereKeepsTheLevelsRight)
{
    struct Change
    {
        const char* name;
        GUI::BasicColourAdjustRow row;
        float value;
        double black;
        double white;
    };
    const Change changes[] = {
        // 2 (in - 0.5) + 0.5 is 0 at 0.25 and 1 at 0.75.
        {"contrast 2", GUI::BCA_CONTRAST, 2.0f, 0.25, 0.75},
        // 2 (in - 0.4) + 0.5 is 0 at 0.15 and 1 at 0.65.
        {"then brightness 0.1", GUI::BCA_BRIGHTNESS, 0.1f, 0.15, 0.65},
        // 2 (1.25 in - 0.4) + 0.5 is 0 at 0.12 and 1 at 0.52.
        {"then exposure 1.25", GUI::BCA_EXPOSURE, 1.25f, 0.12, 0.52},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        view.shown.clear();
        adjust.setValue(change.row, true, change.value, true);
        EXPECT_NEAR(model.getBlackLevel(), change.black, 1e-6);
        EXPECT_NEAR(model.getWhiteLevel(), change.white, 1e-6);
        ASSERT_EQ(view.shown.size(), 2u);
        for (const auto& shown : view.shown)
            EXPECT_NEAR(shown.level, shown.white ? change.white : change.black, 1e-6);
        // The controller's own transform agrees.
        const Eigen::Matrix4f& transform = controller->getTransform();
        for (const auto& [level, out] : {std::pair<double, float>{change.black, 0.0f}, {change.white, 1.0f}}) {
            const Eigen::Vector4f grey(static_cast<float>(level), static_cast<float>(level), static_cast<float>(level),
                                       1.0f);
            const Eigen::Vector4f result = transform * grey;
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(result[i], out, 1e-5) << "channel " << i << " of grey " << level;
        }
    }
}

TEST_F(LuminancePageModelTest, AMeasuredLuminanceGoesToTheLevelOfItsGrab)
{
    model.grabStarted(true);
    model.measurementStarted();
    // The black Grab pressed while the white region is being measured.
    model.grabStarted(false);
    EXPECT_TRUE(model.measured(0.6));
    EXPECT_DOUBLE_EQ(model.getWhiteLevel(), 0.6);
    EXPECT_DOUBLE_EQ(model.getBlackLevel(), 0.0);

    // The next measurement is for black; a luminance above 1 (a float
    // image) is kept as measured and pushes white along.
    model.measurementStarted();
    EXPECT_TRUE(model.measured(1.5));
    EXPECT_DOUBLE_EQ(model.getBlackLevel(), 1.5);
    EXPECT_DOUBLE_EQ(model.getWhiteLevel(), 1.5);

    for (double noNumber : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(model.measured(noNumber));
        EXPECT_DOUBLE_EQ(model.getBlackLevel(), 1.5);
    }
}

TEST_F(LuminancePageModelTest, LeavesTheControllerWhenItGoes)
{
    {
        LuminancePageModel other;
        other.setAdjustModel(&adjust);
        other.setAdjustModel(nullptr);
        adjust.setBrightness(false, 0.3f, true);
        EXPECT_DOUBLE_EQ(other.getWhiteLevel(), 1.0);
        other.setAdjustModel(&adjust);
    }
    // The destroyed model is not told any more.
    adjust.setBrightness(false, 0.1f, true);
    EXPECT_NEAR(model.getWhiteLevel(), 0.9, 1e-6);
}

} // namespace
