// The main window used by keyboard alone, with real key presses through the
// X server (XTest): Tab and Shift+Tab through the Colour Adjust panel.

#include "app/LumaretWindow.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/colourmapping/wx/ColourMappingEditorDialog.h"
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/undo/BaseUndoStack.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

wxString writeKeyboardPhoto()
{
    wxImage image(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(60 + x / 2), static_cast<unsigned char>(70 + y / 2), 110);
    const wxString path = wxFileName::CreateTempFileName("lumaret-keys") + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

std::string describe(const wxWindow* window)
{
    if (!window)
        return "nothing";
    std::string text = wxString(window->GetClassInfo()->GetClassName()).utf8_string();
    if (window->GetParent())
        text += " in " + wxString(window->GetParent()->GetClassInfo()->GetClassName()).utf8_string();
    return text;
}

class KeyboardFixture : public TestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        TestSupport::MainWindowFixture::SetUp();
        openWindowWithPhoto(writeKeyboardPhoto());
        dismissWizard();
    }

    /// Gives `target` the keyboard focus, as a click on it would.
    void focus(wxWindow* target)
    {
        window->Raise();
        target->SetFocus();
        ASSERT_TRUE(GUITest::waitFor([target] { return wxWindow::FindFocus() == target; }))
            << "the focus is on " << describe(wxWindow::FindFocus());
    }

    /// Presses Tab (Shift+Tab when `back`) and waits until the focus has
    /// left `from`.
    wxWindow* tab(wxWindow* from, bool back = false)
    {
        input.Char(WXK_TAB, back ? wxMOD_SHIFT : wxMOD_NONE);
        GUITest::waitFor([from] { return wxWindow::FindFocus() != from; }, 3000);
        GUITest::pumpFor(50);
        return wxWindow::FindFocus();
    }

    wxUIActionSimulator input;
};

// Tab goes from row to row through the six sliders, fields and the fields'
// arrows in order, and Shift+Tab goes back the same way; neither leaves the
// panel in between. The panel is disabled until a picture is open, which
// must not leave the fields out of the order.
TEST_F(KeyboardFixture, TabAndShiftTabGoThroughTheColourAdjustRowsInOrder)
{
    GUI::BasicColourAdjustPanel* panel = window->getColourAdjustPanel();
    std::vector<wxWindow*> order;
    for (int row = 0; row < GUI::BCA_ROW_COUNT; ++row) {
        const auto r = static_cast<GUI::BasicColourAdjustRow>(row);
        order.push_back(panel->getSlider(r));
        order.push_back(panel->getSpinCtrl(r)->GetTextCtrl());
        order.push_back(panel->getSpinCtrl(r)->GetSpinButton());
    }
    ASSERT_NO_FATAL_FAILURE(focus(order[0]));
    for (std::size_t i = 1; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        wxWindow* reached = tab(order[i - 1]);
        EXPECT_EQ(reached, order[i]) << "Tab reached " << describe(reached);
        if (reached != order[i])
            return;
    }
    for (std::size_t i = order.size() - 1; i > 0; --i) {
        SCOPED_TRACE(i);
        wxWindow* reached = tab(order[i], true);
        EXPECT_EQ(reached, order[i - 1]) << "Shift+Tab reached " << describe(reached);
        if (reached != order[i - 1])
            return;
    }
}

// The symptom a person met: Tab from the Brightness field and Enter added a
// colour mapping. Tab stays in the row, and Enter there changes nothing.
TEST_F(KeyboardFixture, EnterAfterTabFromTheBrightnessFieldAddsNoMapping)
{
    GUI::BasicColourAdjustPanel* panel = window->getColourAdjustPanel();
    GUI::ColourMappingPanel* mappings = window->getColourMappingPanel();
    wxWindow* field = panel->getSpinCtrl(GUI::BCA_BRIGHTNESS)->GetTextCtrl();
    ASSERT_NO_FATAL_FAILURE(focus(field));
    wxWindow* reached = tab(field);
    EXPECT_EQ(reached, panel->getSpinCtrl(GUI::BCA_BRIGHTNESS)->GetSpinButton()) << describe(reached);
    input.Char(WXK_RETURN);
    // Keys come in order: once Shift+Tab is back in the field, Enter has
    // done whatever it does.
    EXPECT_EQ(tab(reached, true), field);
    EXPECT_EQ(mappings->getList()->getRowCount(), 0);
    EXPECT_FALSE(mappings->getEditor()->IsShown());
    EXPECT_FALSE(GUI::globalUndoStack.canUndo());
}

} // namespace
