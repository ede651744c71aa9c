/*
 * Checks how a colour-adjust model keeps its values, its controller, its view and the global undo
 * stack in step. A setter call carries makeUndo, a value and a final flag; the tests then read the
 * model, the view's slider positions, the controller's reports and the recorded entries. Steps
 * that are not final gather in one pending entry, which reaches the stack on a final step, on
 * commitPendingUndo, or when another action has to close it first. The undo stack is global, so
 * the fixture empties it before and after each test. The later tests check the undo entry on its
 * own and the kinds of recalculation asked for.
 */
#include "GUI/colouradjust/BasicColourAdjustModel.h"

#include "GUI/colouradjust/BasicColourAdjustUndo.h"
#include "GUI/project/RecalcEventListener.h"
#include "GUI/undo/BaseUndoStack.h"
#include "engine/colour/ColourAdjustController.h"
#include "support/UndoHistory.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

using GUI::BasicColourAdjustModel;
using GUI::BasicColourAdjustRow;
using GUI::globalUndoStack;

using TestSupport::emptyGlobalHistory;

// Keeps the showValue calls in order, so a test can check how often the view was told as well as
// what it was told last.
struct RecordingView : GUI::BasicColourAdjustView
{
    struct Shown
    {
        BasicColourAdjustRow row;
        // In thousandths of the value: 0.25 is position 250 and 90 degrees is 90000. It stops at
        // the slider's end, so it can stand for less than the value beside it.
        int slider;
        float value;
    };
    std::vector<Shown> shown;
    void showValue(BasicColourAdjustRow row, int sliderPosition, float value) override
    {
        shown.push_back({row, sliderPosition, value});
    }
};

// Counts requests without telling their kinds apart. It overrides only recalculateEventOccurred,
// yet drag steps are expected to count here too, so the base class has to pass them on to this
// method.
struct CountingRecalc : GUI::RecalcEventListener
{
    int count = 0;
    void recalculateEventOccurred() override { ++count; }
};

/// Records what the controller reports, in its own units.
struct ControllerLog : ProcessingEngine::ColourAdjustControllerListener
{
    std::vector<std::string> events;
    // Held as a number, in radians, because the hue test compares it exactly; the event text
    // therefore carries no value for hue.
    float lastHue = 0.0f;
    void brightnessChanged(ProcessingEngine::ColourAdjustController*, float v) override
    {
        events.push_back("brightness " + std::to_string(v));
    }
    void contrastChanged(ProcessingEngine::ColourAdjustController*, float v) override
    {
        events.push_back("contrast " + std::to_string(v));
    }
    void hueChanged(ProcessingEngine::ColourAdjustController*, float v) override
    {
        lastHue = v;
        events.push_back("hue");
    }
};

class BasicColourAdjustModelTest : public ::testing::Test
{
protected:
    // The log joins after the model has its controller, so it holds only what the test itself
    // causes. Tests count shown values and recalculations from zero, which means that attaching a
    // neutral controller must report nothing.
    void SetUp() override
    {
        emptyGlobalHistory();
        model.setView(&view);
        model.addRecalcEventListener(&recalc);
        model.setColourAdjustController(controller);
        controller->addListener(&log);
    }
    // Runs while the model and controller members still exist, so entries are dropped before the
    // objects they act on.
    void TearDown() override { emptyGlobalHistory(); }

    std::shared_ptr<ProcessingEngine::ColourAdjustController> controller =
        std::make_shared<ProcessingEngine::ColourAdjustController>();
    BasicColourAdjustModel model;
    RecordingView view;
    CountingRecalc recalc;
    ControllerLog log;
};

TEST_F(BasicColourAdjustModelTest, ClampsAndOpensAPendingEntryWithoutRecording)
{
    // 2.5 lies above the brightness limit and becomes 1.0, which the slider shows as 1000. The
    // pending entry must hold the clamped 1.0 too, or a redo would bring back a value that the
    // model never had.
    model.setBrightness(true, 2.5f, false);

    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 1.0f);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].slider, 1000);
    ASSERT_TRUE(model.hasPendingUndo());
    EXPECT_EQ(model.getPendingUndo()->before.brightness, 0.0f);
    EXPECT_EQ(model.getPendingUndo()->after.brightness, 1.0f);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    EXPECT_EQ(recalc.count, 1);
}

TEST_F(BasicColourAdjustModelTest, ContrastAboveTheSliderEndKeepsTheSliderAtItsEnd)
{
    // Contrast may exceed what the slider can show: 10.0 would be position 10000, but the slider
    // stops at 4000. The model, the view's value and the controller must still get 10.0, not the
    // 4.0 of the slider's end. With makeUndo false, no entry is opened or recorded.
    model.setContrast(false, 10.0f, true);

    EXPECT_EQ(model.getValue(GUI::BCA_CONTRAST), 10.0f);
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].slider, 4000);
    EXPECT_EQ(view.shown[0].value, 10.0f);
    EXPECT_EQ(log.events, std::vector<std::string>{"contrast 10.000000"});
    EXPECT_FALSE(model.hasPendingUndo());
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
}

TEST_F(BasicColourAdjustModelTest, ADragBecomesOneEntryThatUndoesToTheStart)
{
    // The first step fixes the entry's start at 0.0; the later ones move only its end, from 0.1
    // through 0.2 to 0.25.
    model.setBrightness(true, 0.1f, false);
    model.setBrightness(true, 0.2f, false);
    model.setBrightness(true, 0.25f, false);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    // The value does not change here, so a model that returned early on equal values without
    // looking at the final flag would leave the entry pending.
    model.setBrightness(true, 0.25f, true); // the release repeats the last position

    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Brightness Adjust");
    EXPECT_FALSE(model.hasPendingUndo());

    view.shown.clear();
    log.events.clear();
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 0.0f);
    // The entry sets the controller, whose notification moves the panel, which
    // passes the same value on once more.
    EXPECT_EQ(log.events, std::vector<std::string>(2, "brightness 0.000000"));
    // The controller reports twice but the view is told once, since the second report brings a
    // value that the model already has.
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].slider, 0);
    EXPECT_EQ(globalUndoStack.getRedoCount(), 1u);

    ASSERT_TRUE(globalUndoStack.redoLastAction());
    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 0.25f);
    EXPECT_EQ(view.shown.back().slider, 250);
}

TEST_F(BasicColourAdjustModelTest, DraggingAwayAndBackRecordsNothing)
{
    // The pending entry runs from 0.0 to 0.3 and then back to 0.0. Its two ends are equal at the
    // release, so it is dropped instead of recorded as an undo step with no effect.
    model.setBrightness(true, 0.3f, false);
    model.setBrightness(true, 0.0f, true);

    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    EXPECT_FALSE(model.hasPendingUndo());
    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 0.0f);
}

TEST_F(BasicColourAdjustModelTest, AHueRoundTripMakesNoEchoAndOneEntry)
{
    // The model works in degrees and the controller in radians, so the controller's answer to this
    // call has been converted. It must not count as a second change: one shown value, one entry
    // and one recalculation are expected.
    model.setHue(true, 90.0f, true);

    // pi / 2 rounded to single precision, written out independently.
    EXPECT_EQ(log.lastHue, 1.57079632679489662f);
    EXPECT_EQ(model.getValue(GUI::BCA_HUE), 90.0f);
    EXPECT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].slider, 90000);
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Hue Adjust");
    EXPECT_EQ(recalc.count, 1);
}

TEST_F(BasicColourAdjustModelTest, AChangeMadeElsewhereMovesTheControlsWithoutAnEntry)
{
    model.setSaturation(true, 1.5f, false); // an edit in progress
    // Goes straight to the controller, so the model learns of it only as a listener and has no
    // makeUndo flag to go by.
    controller->setBrightness(-0.5f);

    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), -0.5f);
    EXPECT_EQ(view.shown.back().slider, -500);
    // The unrecorded change closed the edit in progress first.
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Saturation Adjust");
    // One for the saturation step and one for the brightness change; closing the saturation entry
    // adds none.
    EXPECT_EQ(recalc.count, 2);

    controller->setHue(static_cast<float>(M_PI / 4.0));
    // Compared with a tolerance because this value reaches the model only through radians in
    // single precision.
    EXPECT_NEAR(model.getValue(GUI::BCA_HUE), 45.0f, 1e-4f);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
}

TEST_F(BasicColourAdjustModelTest, DirectTemperaturesAreIgnored)
{
    // Direct temperatures are reported as mode 0, which has no place on the temperature row, so
    // the model neither shows them nor asks for a recalculation.
    controller->setColourTemperatures(4000.0f, 6000.0f);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_EQ(recalc.count, 0);

    // A shift in a mode other than 0 does belong to the row: 25.0 moves the slider to 25000.
    controller->setColourTempAdjust(2, 25.0f);
    EXPECT_EQ(model.getValue(GUI::BCA_COLOUR_TEMPERATURE), 25.0f);
    EXPECT_EQ(view.shown.back().slider, 25000);
}

TEST_F(BasicColourAdjustModelTest, AWizardStepOfLevelsIsOneLevelsEntry)
{
    // None of the three calls is final, so changes to different rows collect in the same pending
    // entry until the commit. Brightness, contrast and exposure together count as levels.
    model.setBrightness(true, 0.1f, false);
    model.setContrast(true, 1.2f, false);
    model.setExposure(true, 1.1f, false);
    model.commitPendingUndo();
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Levels Adjust");

    model.setBrightness(true, 0.2f, false);
    // Saturation lies outside the levels, so together with brightness the entry gets the general
    // description.
    model.setSaturation(true, 1.3f, false);
    model.commitPendingUndo();
    ASSERT_EQ(globalUndoStack.getUndoCount(), 2u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Colour Adjust");

    // Undoing the mixed entry restores both of its values, nothing else.
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    // The second entry began at 0.1, the brightness left by the first, so undo returns there and
    // not to the neutral 0.0.
    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 0.1f);
    EXPECT_EQ(model.getValue(GUI::BCA_SATURATION), 1.0f);
    EXPECT_EQ(model.getValue(GUI::BCA_CONTRAST), 1.2f);
}

TEST_F(BasicColourAdjustModelTest, ResettingNeutralValuesTellsNobody)
{
    // Every value is already neutral, so the reset must not cause a needless recalculation.
    model.resetAdjustments();
    EXPECT_EQ(recalc.count, 0);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(log.events.empty());

    model.setExposure(true, 2.0f, false);
    // Closes the pending exposure edit, 1.0 to 2.0, as an entry and then sets the value back to
    // 1.0. The reset adds no entry of its own, so the count stays at one.
    model.resetAdjustments();
    EXPECT_EQ(model.getValue(GUI::BCA_EXPOSURE), 1.0f);
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u); // the open edit was closed
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Exposure Adjust");
}

TEST_F(BasicColourAdjustModelTest, WithoutAControllerValuesAndEntriesStillWork)
{
    BasicColourAdjustModel alone;
    // The entry is recorded although there is no controller. An entry restores values through the
    // controller, so the undo below succeeds on the stack while the model keeps 0.5.
    alone.setSaturation(true, 0.5f, true);
    EXPECT_EQ(alone.getValue(GUI::BCA_SATURATION), 0.5f);
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_TRUE(globalUndoStack.undoLastAction()); // changes nothing, throws nothing
    EXPECT_EQ(alone.getValue(GUI::BCA_SATURATION), 0.5f);
}

TEST_F(BasicColourAdjustModelTest, ADestroyedModelLeavesItsController)
{
    {
        BasicColourAdjustModel other;
        other.setColourAdjustController(controller);
        // Leaves an edit pending when the model goes out of scope. The edit is discarded with the
        // model, which is why the stack is still empty afterwards.
        other.setBrightness(true, 0.4f, false);
    }
    controller->setBrightness(0.3f); // must not reach the destroyed model
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 0.3f);
}

TEST_F(BasicColourAdjustModelTest, UndoFinishesTheEditInProgressAndTakesItBack)
{
    model.setBrightness(true, 0.5f, true);
    model.setContrast(true, 2.0f, false); // a drag not yet released

    // The pending contrast edit is first recorded as an entry of its own and then undone. Without
    // that step, undo would take back the brightness and leave the drag open.
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_EQ(model.getValue(GUI::BCA_CONTRAST), 1.0f);
    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 0.5f);
    EXPECT_FALSE(model.hasPendingUndo());
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Brightness Adjust");
    EXPECT_EQ(globalUndoStack.getRedoDescription(), "Contrast Adjust");

    // Both entries are now on the redo list, and the two redo calls bring them back in their first
    // order, brightness before contrast.
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 0.0f);
    ASSERT_TRUE(globalUndoStack.redoLastAction());
    ASSERT_TRUE(globalUndoStack.redoLastAction());
    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 0.5f);
    EXPECT_EQ(model.getValue(GUI::BCA_CONTRAST), 2.0f);
}

TEST_F(BasicColourAdjustModelTest, RedoDuringAnEditInProgressKeepsTheEditAndForgetsTheUndoneOne)
{
    model.setBrightness(true, 0.5f, true);
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    model.setSaturation(true, 0.2f, false); // a held arrow key

    // The new edit ends first and, like any new edit, empties the redo list.
    EXPECT_FALSE(globalUndoStack.redoLastAction());
    EXPECT_EQ(model.getValue(GUI::BCA_SATURATION), 0.2f);
    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 0.0f);
    EXPECT_FALSE(model.hasPendingUndo());
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Saturation Adjust");
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_EQ(model.getValue(GUI::BCA_SATURATION), 1.0f);
}

TEST_F(BasicColourAdjustModelTest, ValuesThatAreNotFiniteChangeNothing)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    // A drag step, a release and a final change without undo. The last two would normally end the
    // open edit, so they show that a bad value is turned away before the final flag has any
    // effect.
    const struct
    {
        bool makeUndo;
        bool final;
    } kinds[] = {{true, false}, {true, true}, {false, true}};
    model.setExposure(true, 1.5f, false); // an edit in progress, which must stay open
    // The exposure step has already been reported, so the records start afresh and anything found
    // in them later comes from the bad values.
    view.shown.clear();
    log.events.clear();
    recalc.count = 0;
    for (int row = 0; row < GUI::BCA_ROW_COUNT; ++row) {
        for (const float value : values) {
            for (const auto& kind : kinds) {
                SCOPED_TRACE("row " + std::to_string(row) + " value " + std::to_string(value) + " makeUndo " +
                             std::to_string(kind.makeUndo) + " final " + std::to_string(kind.final));
                // Read anew for each call, since exposure stands at 1.5 here while the other rows
                // hold their start values.
                const float before = model.getValue(static_cast<BasicColourAdjustRow>(row));
                model.setValue(static_cast<BasicColourAdjustRow>(row), kind.makeUndo, value, kind.final);
                EXPECT_EQ(model.getValue(static_cast<BasicColourAdjustRow>(row)), before);
            }
        }
    }
    // Called directly because setValue takes no temperature mode; a bad value with a mode must be
    // refused as well.
    model.setColourTemperature(true, std::numeric_limits<float>::quiet_NaN(), 1, true);
    EXPECT_EQ(model.getValue(GUI::BCA_COLOUR_TEMPERATURE), 0.0f);

    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(recalc.count, 0);
    ASSERT_TRUE(model.hasPendingUndo());
    // The end of the open entry is still the last good value, so no bad number can reach the stack
    // when the edit closes.
    EXPECT_EQ(model.getPendingUndo()->after.exposure, 1.5f);
    EXPECT_EQ(model.getPendingUndo()->after.brightness, 0.0f);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
}

TEST(BasicColourAdjustUndo, DescriptionsFollowTheChangedGroups)
{
    struct Row
    {
        const char* name;
        // Alters only the entry's end values. A plain function pointer is enough because none of
        // the lambdas below captures anything.
        void (*change)(GUI::BasicColourAdjustValues&);
        const char* description;
    };
    // The three levels share one description when several of them change, and the temperature's
    // mode and shift form a single group. Any mix that goes beyond one group becomes the general
    // colour entry. With no change the text is still that of the levels, and only isValid tells
    // such an entry apart.
    const Row rows[] = {
        {"nothing", [](GUI::BasicColourAdjustValues&) {}, "Levels Adjust"},
        {"brightness", [](GUI::BasicColourAdjustValues& v) { v.brightness = 0.5f; }, "Brightness Adjust"},
        {"contrast", [](GUI::BasicColourAdjustValues& v) { v.contrast = 2.0f; }, "Contrast Adjust"},
        {"exposure", [](GUI::BasicColourAdjustValues& v) { v.exposure = 2.0f; }, "Exposure Adjust"},
        {"saturation", [](GUI::BasicColourAdjustValues& v) { v.saturation = 2.0f; }, "Saturation Adjust"},
        {"hue", [](GUI::BasicColourAdjustValues& v) { v.hue = 10.0f; }, "Hue Adjust"},
        {"temperature shift", [](GUI::BasicColourAdjustValues& v) { v.temperature1 = 20.0f; },
         "Colour Temperature Adjust"},
        {"temperature mode", [](GUI::BasicColourAdjustValues& v) { v.temperatureMode = 1; },
         "Colour Temperature Adjust"},
        {"brightness and exposure",
         [](GUI::BasicColourAdjustValues& v) {
             v.brightness = 0.1f;
             v.exposure = 1.5f;
         },
         "Levels Adjust"},
        {"all three levels",
         [](GUI::BasicColourAdjustValues& v) {
             v.brightness = 0.1f;
             v.contrast = 1.5f;
             v.exposure = 1.5f;
         },
         "Levels Adjust"},
        {"brightness and saturation",
         [](GUI::BasicColourAdjustValues& v) {
             v.brightness = 0.1f;
             v.saturation = 1.5f;
         },
         "Colour Adjust"},
        {"hue and temperature",
         [](GUI::BasicColourAdjustValues& v) {
             v.hue = 5.0f;
             v.temperature1 = 5.0f;
         },
         "Colour Adjust"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Start and end values are both taken from these arguments, so the entry holds no change
        // until the row's function runs. Neither the description nor isValid needs a controller.
        GUI::BasicColourAdjustUndo entry(3, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, nullptr);
        row.change(entry.after);
        EXPECT_EQ(entry.getDescription(), row.description);
        EXPECT_EQ(entry.isValid(), std::string(row.name) != "nothing");
    }
}

TEST(BasicColourAdjustUndo, RestoresDirectTemperaturesInModeZero)
{
    auto controller = std::make_shared<ProcessingEngine::ColourAdjustController>();
    struct TemperatureLog : ProcessingEngine::ColourAdjustControllerListener
    {
        std::vector<std::string> calls;
        void colourTemperatureChanged(ProcessingEngine::ColourAdjustController*, int mode, float a, float b) override
        {
            // Cut to whole numbers so that each call becomes one short text to compare.
            calls.push_back(std::to_string(mode) + " " + std::to_string(static_cast<int>(a)) + " " +
                            std::to_string(static_cast<int>(b)));
        }
    } temperatures;
    controller->addListener(&temperatures);

    // Starts from direct temperatures, 4000 and 6500 in mode 0, and ends as a shift of 30 in mode
    // 3.
    GUI::BasicColourAdjustUndo entry(0, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 4000.0f, 6500.0f, controller);
    entry.after.temperatureMode = 3;
    entry.after.temperature1 = 30.0f;
    entry.after.temperature2 = 0.0f;
    entry.redo();
    // Mode 0 has to go back as two direct temperatures, not as a shift. Each direction makes
    // exactly one report, with no mixed state in between.
    entry.undo();
    EXPECT_EQ(temperatures.calls, (std::vector<std::string>{"3 30 0", "0 4000 6500"}));
}

} // namespace

namespace
{
/// Records which kind of recalculation each change asked for.
struct KindRecalc : GUI::RecalcEventListener
{
    // All three kinds go into one list, so the tests check their order as well as their number.
    std::vector<std::string> calls;
    void recalculateEventOccurred() override { calls.push_back("final"); }
    void recalculateDuringEdit() override { calls.push_back("during"); }
    void editEnded() override { calls.push_back("ended"); }
};
} // namespace

// Steps before the release arrive as recalculateDuringEdit. The release asks for a full
// recalculation if it brings a new value, and otherwise only reports that the edit ended.
TEST_F(BasicColourAdjustModelTest, DragStepsAskForAPreviewAndTheReleaseForTheWholeImage)
{
    struct Case
    {
        const char* name;
        float releaseValue;
        std::vector<std::string> expected;
    };
    // Both cases step to 0.1 and 0.2. Releasing at 0.3 is a third change and gives "final";
    // releasing at 0.2 changes nothing and gives "ended", so a listener still learns that the drag
    // is over.
    const Case cases[] = {
        {"released on a new value", 0.3f, {"during", "during", "final"}},
        {"released where the last step was", 0.2f, {"during", "during", "ended"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        KindRecalc kinds;
        // A new model starts each case from neutral brightness; one kept from the case before
        // would already stand at 0.3.
        BasicColourAdjustModel fresh;
        fresh.setColourAdjustController(std::make_shared<ProcessingEngine::ColourAdjustController>());
        fresh.addRecalcEventListener(&kinds);
        fresh.setBrightness(true, 0.1f, false);
        fresh.setBrightness(true, 0.2f, false);
        fresh.setBrightness(true, row.releaseValue, true);
        EXPECT_EQ(kinds.calls, row.expected);
        // The way the drag ends affects only the recalculation: either release records one entry.
        EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
        emptyGlobalHistory();
    }
    // Changes outside a drag (undo, a wizard) are whole-image changes.
    KindRecalc kinds;
    model.addRecalcEventListener(&kinds);
    // The final flag is false, but without makeUndo there is no edit in progress that a later
    // release would complete, so the change counts as final at once.
    model.setBrightness(false, 0.5f, false);
    EXPECT_EQ(kinds.calls, std::vector<std::string>{"final"});
}
