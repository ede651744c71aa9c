/*
 * Drives the window-free model of the saturation page against a real BasicColourAdjustModel and a
 * view that records what it is shown. Edits go in through fieldChanged and sliderMoved, and the
 * tests read the result from the adjustment model, the recorded view and the global undo stack.
 * Changes also travel the other way, from the adjustment model or an undo to the page. The undo
 * stack is shared by the whole process, so the fixture empties it around each test.
 */
#include "GUI/wizard/SaturationPageModel.h"

#include "GUI/colouradjust/BasicColourAdjustModel.h"
#include "GUI/undo/BaseUndoStack.h"
#include "engine/colour/ColourAdjustController.h"
#include "support/UndoHistory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace
{
using GUI::globalUndoStack;
using GUI::SaturationPageModel;

using TestSupport::emptyGlobalHistory;

/// The last slider position and field value shown per row.
class ShownValues : public GUI::SaturationPageView
{
public:
    void showSliderPosition(int value, int position) override { slider[value] = position; }
    void showFieldValue(int value, float x) override { field[value] = x; }
    std::map<int, int> slider;
    std::map<int, float> field;
};

// The model is declared last and so destroyed first, while the view and the adjustment model it
// was pointed at still exist.
class SaturationPageModelTest : public ::testing::Test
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

    std::shared_ptr<ProcessingEngine::ColourAdjustController> controller =
        std::make_shared<ProcessingEngine::ColourAdjustController>();
    GUI::BasicColourAdjustModel adjust;
    ShownValues view;
    SaturationPageModel model;
};

TEST_F(SaturationPageModelTest, AFieldValueIsSentAndTheSliderStopsAtItsEnd)
{
    struct Case
    {
        SaturationPageModel::Value value;
        GUI::BasicColourAdjustRow row;
        double typed;
        int slider;
    };
    // Slider positions are thousandths of the value: 1.5 gives 1500 and -0.3 gives -300.
    // Saturation 10.0 would give 10000, but the slider stops at 4000 while the adjustment still
    // gets the full 10.0.
    const Case cases[] = {
        {SaturationPageModel::VALUE_SATURATION, GUI::BCA_SATURATION, 10.0, 4000},
        {SaturationPageModel::VALUE_CONTRAST, GUI::BCA_CONTRAST, 1.5, 1500},
        {SaturationPageModel::VALUE_BRIGHTNESS, GUI::BCA_BRIGHTNESS, -0.3, -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The cases share one history, so each is measured against the count just before it.
        const std::size_t entries = globalUndoStack.getUndoCount();
        model.fieldChanged(c.value, c.typed, true);
        EXPECT_FLOAT_EQ(adjust.getValue(c.row), static_cast<float>(c.typed));
        EXPECT_EQ(view.slider[c.value], c.slider);
        EXPECT_EQ(globalUndoStack.getUndoCount(), entries + 1);
    }
}

TEST_F(SaturationPageModelTest, ADragIsOneEntryAndAnUnchangedEndStillEndsIt)
{
    // Contrast dragged from 1.0 to 1.5: updates, then the end of the drag.
    for (int position : {1100, 1300, 1500})
        model.sliderMoved(SaturationPageModel::VALUE_CONTRAST, position, false);
    EXPECT_FLOAT_EQ(view.field[SaturationPageModel::VALUE_CONTRAST], 1.5f);
    EXPECT_FLOAT_EQ(adjust.getValue(GUI::BCA_CONTRAST), 1.5f);
    // No entry is recorded while the drag goes on, although the adjustment already has the new
    // value.
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    // Other events at the same place do nothing; the final one ends the edit.
    model.sliderMoved(SaturationPageModel::VALUE_CONTRAST, 1500, false);
    EXPECT_TRUE(adjust.hasPendingUndo());
    model.sliderMoved(SaturationPageModel::VALUE_CONTRAST, 1500, true);
    EXPECT_FALSE(adjust.hasPendingUndo());
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);

    // One undo returns to 1.0, the value before the drag, and not to 1.3, the update before the
    // last.
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_FLOAT_EQ(adjust.getValue(GUI::BCA_CONTRAST), 1.0f);
}

TEST_F(SaturationPageModelTest, ShowsChangesMadeElsewhereWithoutSendingThemBack)
{
    struct Case
    {
        GUI::BasicColourAdjustRow row;
        SaturationPageModel::Value value;
        float x;
        int slider;
    };
    // Saturation 6.0 lies past the slider's end: the field shows 6.0 and the slider rests at 4000.
    const Case cases[] = {
        {GUI::BCA_SATURATION, SaturationPageModel::VALUE_SATURATION, 6.0f, 4000},
        {GUI::BCA_BRIGHTNESS, SaturationPageModel::VALUE_BRIGHTNESS, -0.3f, -300},
        {GUI::BCA_CONTRAST, SaturationPageModel::VALUE_CONTRAST, 2.0f, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        adjust.setValue(c.row, false, c.x, true);
        EXPECT_FLOAT_EQ(model.getValue(c.value), c.x);
        EXPECT_FLOAT_EQ(view.field[c.value], c.x);
        EXPECT_EQ(view.slider[c.value], c.slider);
    }
    // An edit sent back by the page would have left an entry here, as fieldChanged does below.
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);

    // Undo of a change made on the page: the page follows.
    model.fieldChanged(SaturationPageModel::VALUE_SATURATION, 1.8, true);
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    // The undo restores the 6.0 set in the loop, so the slider returns from 1800 to its end.
    EXPECT_FLOAT_EQ(model.getValue(SaturationPageModel::VALUE_SATURATION), 6.0f);
    EXPECT_EQ(view.slider[SaturationPageModel::VALUE_SATURATION], 4000);
}

} // namespace
