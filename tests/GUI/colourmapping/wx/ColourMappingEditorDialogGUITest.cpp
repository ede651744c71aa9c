// The colour mapping editor window on its own under Xvfb: the weight field
// and the "Ignore brightness" box driven by keys and clicks, one visit
// collected in one sub-stack of the history, undo inside a visit, and what
// OK, Cancel and the close box leave behind.

#include "GUI/colourmapping/wx/ColourMappingEditorDialog.h"

#include "GUI/colourmapping/CMColourPreset.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingTestSupport.h"
#include "GUI/colourmapping/wx/CMColourEditorPanel.h"
#include "GUI/colourmapping/wx/CMColourListCtrl.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/undo/BaseUndoStack.h"
#include "support/GUITestHarness.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include <gtest/gtest.h>

#include <memory>

using namespace GUI;
using ColourMappingTestSupport::emptyGlobalHistory;

namespace
{

// Each test opens the editor on one complete mapping, works its controls, leaves it by a button or
// the close box, and then compares the global history with baseEntries, the depth recorded before
// any visit. The mapping is a member, so it keeps its state from one visit to the next within a
// test.
class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emptyGlobalHistory();
        frame = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(0, 0), wxSize(300, 200));
        ASSERT_TRUE(GUITest::showAndWait(frame));
        editor = new ColourMappingEditorDialog(frame);
        // Closing is only counted here: nothing restores the mapping or ends the edit, so a test
        // sees exactly what the window itself leaves behind.
        editor->setCloseHandler([this] { ++closes; });
        // A complete pair: white source, black target, weight 1.
        CMColourPreset::presets()[CMColourPreset::ROW_WHITE].apply(mapping, false, true, 0);
        CMColourPreset::presets()[CMColourPreset::ROW_BLACK].apply(mapping, true, true, 1);
        // Read after the presets are applied, so whatever entries they made belong to the
        // baseline.
        baseEntries = globalUndoStack.getUndoCount();
    }
    void TearDown() override
    {
        // wxWidgets deletes a destroyed top-level window later, from the event loop, so the events
        // are pumped before the history is emptied.
        frame->Destroy();
        GUITest::pumpEvents();
        emptyGlobalHistory();
    }

    void open()
    {
        editor->editColourMapping(mapping, 0, false, nullptr);
        ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
    }
    // Hands the event straight to the button's handler, so neither the pointer's place nor the
    // focus matters.
    void press(wxWindow* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
        GUITest::pumpEvents();
    }

    wxFrame* frame = nullptr;
    ColourMappingEditorDialog* editor = nullptr;
    std::shared_ptr<ColourMapping> mapping = std::make_shared<ColourMapping>();
    std::size_t baseEntries = 0;
    int closes = 0;
};

TEST_F(EditorFixture, AHeldWeightArrowAndTheBoxAreOneEntryEachAndOKKeepsThemAsOne)
{
    open();
    EXPECT_EQ(1.0, editor->getWeightControl()->GetValue());
    EXPECT_FALSE(editor->getIgnoreBrightnessBox()->GetValue());
    // The side lists show where the colours came from.
    EXPECT_EQ(0, editor->getSourcePanel()->getColourList()->getSelectedRowIndex());
    EXPECT_EQ(1, editor->getTargetPanel()->getColourList()->getSelectedRowIndex());

    wxTextCtrl* field = editor->getWeightControl()->GetTextCtrl();
    // Key presses with no release between them act as one held arrow key.
    for (int i = 0; i < 3; ++i)
        GUITest::sendKey(field, wxEVT_KEY_DOWN, WXK_DOWN);
    // During a visit the global stack counts the entries of the visit's own sub-stack, so this
    // starts at 0 whatever baseEntries is.
    EXPECT_EQ(0u, globalUndoStack.getUndoCount()) << "nothing before the arrow is let go";
    // Three steps of 0.02 take 1.0 to 0.94. The mapping follows each step at once, although no
    // entry exists yet.
    EXPECT_NEAR(0.94, mapping->getWeight(), 1e-6);
    // Letting the key go turns the three steps into a single entry.
    GUITest::sendKey(field, wxEVT_KEY_UP, WXK_DOWN);
    ASSERT_EQ(1u, globalUndoStack.getUndoCount());
    EXPECT_EQ("Colour Mapping Weight Adjust", globalUndoStack.getUndoDescription());

    wxCheckBox* box = editor->getIgnoreBrightnessBox();
    // SetValue sends no event in wxWidgets, so the click is built by hand with 1 as its checked
    // state.
    box->SetValue(true);
    wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
    click.SetEventObject(box);
    click.SetInt(1);
    box->GetEventHandler()->ProcessEvent(click);
    EXPECT_TRUE(mapping->isIgnoreBrightness());
    EXPECT_EQ(2u, globalUndoStack.getUndoCount());

    // Undo inside the visit takes back its own last step only.
    globalUndoStack.undoLastAction();
    EXPECT_FALSE(mapping->isIgnoreBrightness());
    EXPECT_NEAR(0.94, mapping->getWeight(), 1e-6);
    // Redone so that the visit holds both entries again when OK is pressed.
    globalUndoStack.redoLastAction();

    press(editor->FindWindow(wxID_OK));
    EXPECT_FALSE(editor->IsShown());
    EXPECT_EQ(1, closes);
    // The two entries of the visit reach the outer history as one.
    ASSERT_EQ(baseEntries + 1, globalUndoStack.getUndoCount());
    EXPECT_EQ("Colour Mapping Edit", globalUndoStack.getUndoDescription());
    globalUndoStack.undoLastAction();
    // That one undo takes back both the weight and the box.
    EXPECT_EQ(1.0, mapping->getWeight());
    EXPECT_FALSE(mapping->isIgnoreBrightness());
}

TEST_F(EditorFixture, CancelAndTheCloseBoxDropTheVisitsEntries)
{
    // Both ways out run on the same editor and mapping, so each turn has to leave the weight at
    // 1.0 and the edit ended for the next.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Cancel");
        open();
        GUITest::sendKey(editor->getWeightControl()->GetTextCtrl(), wxEVT_KEY_DOWN, WXK_DOWN);
        GUITest::sendKey(editor->getWeightControl()->GetTextCtrl(), wxEVT_KEY_UP, WXK_DOWN);
        ASSERT_EQ(1u, globalUndoStack.getUndoCount());
        if (closeBox)
            editor->Close();
        else
            press(editor->FindWindow(wxID_CANCEL));
        EXPECT_FALSE(editor->IsShown());
        EXPECT_EQ(baseEntries, globalUndoStack.getUndoCount());
        // False means there is no sub-stack left to pop: the visit closed its own.
        EXPECT_FALSE(globalUndoStack.popSubStack());
        // Restoring the mapping is the owner's part (the panel's close handling).
        editor->getColourMapping()->assign(*editor->getStartState());
        EXPECT_EQ(1.0, mapping->getWeight());
        editor->endEdit();
    }
    // One call of the close handler for each of the two ways out.
    EXPECT_EQ(2, closes);
}

} // namespace
