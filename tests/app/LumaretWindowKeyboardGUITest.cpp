// The main window used by keyboard alone, with real key presses through the
// X server (XTest): Tab and Shift+Tab through the Colour Adjust panel, Esc in
// the windows that open over it; and where those windows open, under a
// window manager as on a desktop.

#include "app/LumaretWindow.h"

#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/help/wx/LumaretAboutWindow.h"
#include "GUI/help/wx/LumaretSplashWindow.h"
#include "GUI/help/wx/VideoTutorialsWindow.h"
#include "GUI/wizard/wx/LIWMenuPage.h"
#include "GUI/wizard/wx/LIWWelcomePage.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "support/WindowManager.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/colourmapping/wx/CMColourEditorPanel.h"
#include "GUI/colourmapping/wx/CMColourListCtrl.h"
#include "GUI/colourmapping/wx/CMColourListEntryIR.h"
#include "GUI/colourmapping/wx/CMImageRegionFrame.h"
#include "GUI/colourmapping/wx/ColourMappingEditorDialog.h"
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/undo/BaseUndoStack.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"

#include <wx/aui/framemanager.h>
#include <wx/button.h>
#include <wx/display.h>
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

/// Presses Esc in the top-level window `target`, once the keyboard focus is
/// in it (on whichever of its controls takes it).
void pressEscapeIn(wxWindow* target)
{
    target->Raise();
    target->SetFocus();
    ASSERT_TRUE(GUITest::waitFor([target] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && wxGetTopLevelParent(focus) == target;
    })) << "the focus is on "
        << describe(wxWindow::FindFocus());
    wxUIActionSimulator().Char(WXK_ESCAPE);
}

// Esc in the Colour Mapping Editor is Cancel: the new mapping goes again and
// the visit leaves nothing in the history.
TEST_F(KeyboardFixture, EscInTheColourMappingEditorIsCancel)
{
    GUI::ColourMappingPanel* mappings = window->getColourMappingPanel();
    wxCommandEvent add(wxEVT_BUTTON, mappings->getAddButton()->GetId());
    add.SetEventObject(mappings->getAddButton());
    mappings->getAddButton()->GetEventHandler()->ProcessEvent(add);
    GUI::ColourMappingEditorDialog* editor = mappings->getEditor();
    ASSERT_TRUE(GUITest::waitFor([editor] { return editor->IsShownOnScreen(); }));
    ASSERT_EQ(mappings->getList()->getRowCount(), 1);

    ASSERT_NO_FATAL_FAILURE(pressEscapeIn(editor));
    ASSERT_TRUE(GUITest::waitFor([editor] { return !editor->IsShown(); }));
    EXPECT_EQ(mappings->getList()->getRowCount(), 0);
    EXPECT_FALSE(GUI::globalUndoStack.canUndo());
    EXPECT_FALSE(GUI::globalUndoStack.canRedo());
}

TEST_F(KeyboardFixture, EscClosesTheAboutWindow)
{
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    window->GetEventHandler()->ProcessEvent(about);
    LumaretAboutWindow* shown = window->getAboutWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(GUITest::waitFor([shown] { return shown->IsShownOnScreen(); }));
    ASSERT_NO_FATAL_FAILURE(pressEscapeIn(shown));
    EXPECT_TRUE(GUITest::waitFor([this] { return window->getAboutWindow() == nullptr; }));
}

TEST_F(KeyboardFixture, EscClosesTheVideoTutorials)
{
    window->showVideoTutorials();
    VideoTutorialsWindow* shown = window->getVideoTutorialsWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(GUITest::waitFor([shown] { return shown->IsShownOnScreen(); }));
    ASSERT_NO_FATAL_FAILURE(pressEscapeIn(shown));
    EXPECT_TRUE(GUITest::waitFor(
        [this] { return !window->getVideoTutorialsWindow() || !window->getVideoTutorialsWindow()->IsShown(); }));
}

class WelcomeFixture : public TestSupport::MainWindowFixture
{};

// The welcome window of a start without a picture.
TEST_F(WelcomeFixture, EscClosesTheWelcomeWindow)
{
    openWindow();
    window->showSplashWindow();
    LumaretSplashWindow* splash = window->getSplashWindow();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(GUITest::waitFor([splash] { return splash->IsShownOnScreen(); }));
    ASSERT_NO_FATAL_FAILURE(pressEscapeIn(splash));
    EXPECT_TRUE(GUITest::waitFor([this] { return window->getSplashWindow() == nullptr; }));
}

/// The main window on a desktop (openbox), maximised as the program shows
/// it, with a picture open and its wizard up.
class PlacementFixture : public TestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(manager.start(), "");
        TestSupport::MainWindowFixture::SetUp();
        openWindowWithPhoto(writeKeyboardPhoto());
        ASSERT_TRUE(GUITest::waitFor([this] { return window->IsMaximized(); }));
        GUITest::pumpFor(100);
    }
    void TearDown() override
    {
        TestSupport::MainWindowFixture::TearDown();
        manager.stop();
    }

    /// Whether `shown` (its frame, where the window manager put it) lies
    /// over the main window's content, below its menus, and on the screen.
    bool overTheContent(const wxWindow* shown) const
    {
        const wxRect content = GUI::contentOnScreen(window);
        const wxRect rect = shown->GetScreenRect();
        return content.y > window->GetScreenPosition().y && rect.y >= content.y &&
               wxDisplay(0u).GetGeometry().Contains(rect) && overAToolbar(shown).empty();
    }

    /// The name of a shown toolbar of the main window that `shown` covers,
    /// else an empty text.
    std::string overAToolbar(const wxWindow* shown) const
    {
        const wxAuiPaneInfoArray& panes = window->getDockManager().GetAllPanes();
        for (size_t i = 0; i < panes.GetCount(); ++i) {
            const wxAuiPaneInfo& pane = panes.Item(i);
            if (pane.IsToolbar() && pane.IsShown() && pane.window &&
                pane.window->GetScreenRect().Intersects(shown->GetScreenRect()))
                return pane.name.utf8_string();
        }
        return "";
    }

    std::string where(const wxWindow* shown) const
    {
        const wxRect rect = shown->GetScreenRect();
        return "at " + std::to_string(rect.x) + "," + std::to_string(rect.y) + ", " + std::to_string(rect.width) +
               " x " + std::to_string(rect.height) + "; the main window's content starts at y " +
               std::to_string(GUI::contentOnScreen(window).y) + "; over the toolbar '" + overAToolbar(shown) + "'";
    }

    /// Adds a mapping with the Add button, as a click does, and returns the
    /// editor it opens once that is on screen.
    GUI::ColourMappingEditorDialog* addMapping()
    {
        GUI::ColourMappingPanel* mappings = window->getColourMappingPanel();
        wxCommandEvent add(wxEVT_BUTTON, mappings->getAddButton()->GetId());
        add.SetEventObject(mappings->getAddButton());
        mappings->getAddButton()->GetEventHandler()->ProcessEvent(add);
        GUI::ColourMappingEditorDialog* editor = mappings->getEditor();
        EXPECT_TRUE(GUITest::waitFor([editor] { return editor->IsShownOnScreen(); }));
        return editor;
    }

    GUITest::WindowManager manager;
    wxUIActionSimulator input;
};

TEST_F(PlacementFixture, TheWizardsProblemChoicePageComesOverTheContentNotOverTheMenus)
{
    LumaretImageWizard* wizard = window->getImageWizard();
    EXPECT_TRUE(GUITest::waitFor([&] { return overTheContent(wizard); })) << where(wizard);
    wxWindow* next = wizard->FindWindow(wxID_FORWARD);
    wxCommandEvent click(wxEVT_BUTTON, wxID_FORWARD);
    click.SetEventObject(next);
    next->GetEventHandler()->ProcessEvent(click);
    ASSERT_EQ(wizard->GetCurrentPage(), static_cast<wxWizardPage*>(wizard->getMenuPage()));
    // The slide ends at the corner of the main window's content, where the
    // window manager puts it.
    ASSERT_TRUE(GUITest::waitFor([wizard] { return !wizard->getWelcomePage()->isSliding(); }));
    const wxPoint corner = GUI::contentOnScreen(window).GetTopLeft();
    EXPECT_TRUE(GUITest::waitFor([wizard, corner] { return wizard->GetPosition() == corner; })) << where(wizard);
    EXPECT_TRUE(overTheContent(wizard)) << where(wizard);
}

TEST_F(PlacementFixture, TheColourMappingEditorOpensOverTheContentAndComesBackThere)
{
    dismissWizard();
    GUI::ColourMappingEditorDialog* editor = addMapping();
    EXPECT_TRUE(GUITest::waitFor([&] { return overTheContent(editor); })) << where(editor);
    EXPECT_TRUE(GUITest::waitFor([&] { return editor->GetPosition() == GUI::contentOnScreen(window).GetTopLeft(); }))
        << where(editor);

    // Moved by the user, over the menus, and closed: the next visit opens
    // where it was left, but below the menus.
    editor->Move(300, GUI::contentOnScreen(window).y - 30);
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->GetPosition().x == 300; })) << where(editor);
    editor->Close();
    ASSERT_TRUE(GUITest::waitFor([editor] { return !editor->IsShown(); }));
    ASSERT_EQ(addMapping(), editor);
    const wxPoint expected(300, GUI::contentOnScreen(window).y);
    EXPECT_TRUE(GUITest::waitFor([&] { return editor->GetPosition() == expected; })) << where(editor);
}

TEST_F(PlacementFixture, AboutOpensCentredOverTheContent)
{
    dismissWizard();
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    window->GetEventHandler()->ProcessEvent(about);
    LumaretAboutWindow* shown = window->getAboutWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(GUITest::waitFor([shown] { return shown->IsShownOnScreen(); }));
    EXPECT_TRUE(GUITest::waitFor([&] { return overTheContent(shown); })) << where(shown);
    // Centred over the content (within the window manager's frame).
    const wxRect content = GUI::contentOnScreen(window);
    const wxRect rect = shown->GetScreenRect();
    EXPECT_NEAR(rect.x + rect.width / 2, content.x + content.width / 2, 10) << where(shown);
    EXPECT_NEAR(rect.y + rect.height / 2, content.y + content.height / 2, 30) << where(shown);
}

// A person closes the region editor with its Close button and goes on with
// the keys: they reach the Colour Mapping Editor the pop-up came from, where
// Esc is Cancel.
TEST_F(PlacementFixture, AfterTheRegionEditorsCloseTheKeysGoToTheColourMappingEditor)
{
    dismissWizard();
    GUI::ColourMappingEditorDialog* editor = addMapping();
    GUI::CMColourListCtrl* list = editor->getTargetPanel()->getColourList();
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsActive(); }));
    const wxRect row = list->getRowRect(4); // "Image region"
    input.MouseMove(list->ClientToScreen(wxPoint(row.x + row.width / 2, row.y + row.height / 2)));
    GUITest::pumpFor(80);
    input.MouseDblClick();
    GUI::CMImageRegionFrame* popUp = nullptr;
    ASSERT_TRUE(GUITest::waitFor([&] {
        popUp = list->getImageRegionEntry()->getRegionFrame();
        return popUp && popUp->IsShownOnScreen();
    }));
    // A click into the pop-up's file name field, then on its Close button.
    auto clickOn = [this](wxWindow* control) {
        const wxRect rect = control->GetScreenRect();
        input.MouseMove(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
        GUITest::pumpFor(80);
        input.MouseClick();
    };
    clickOn(popUp->FindWindow("text"));
    ASSERT_TRUE(GUITest::waitFor([popUp] { return popUp->IsActive(); })) << "the pop-up never had the focus";
    clickOn(popUp->FindWindow(wxID_CLOSE));
    ASSERT_TRUE(GUITest::waitFor([popUp] { return !popUp->IsShown(); }));
    // What a person sees: the editor drawn as the active window again.
    ASSERT_TRUE(GUITest::waitFor([editor] { return editor->IsActive(); })) << "the keys went elsewhere";

    input.Char(WXK_ESCAPE);
    EXPECT_TRUE(GUITest::waitFor([editor] { return !editor->IsShown(); })) << "Esc did not reach the editor";
    EXPECT_EQ(window->getColourMappingPanel()->getList()->getRowCount(), 0);
}

/// A start without a picture as the program makes it, on a desktop: the
/// main window shown, and the welcome window straight after it.
class WelcomeOnADesktopFixture : public TestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(manager.start(), "");
        TestSupport::MainWindowFixture::SetUp();
    }
    void TearDown() override
    {
        TestSupport::MainWindowFixture::TearDown();
        manager.stop();
    }

    GUITest::WindowManager manager;
};

TEST_F(WelcomeOnADesktopFixture, TheWelcomeWindowHasTheKeysFromTheStart)
{
    window = makeWindow(wxSize(900, 700));
    window->Show();
    window->showSplashWindow();
    LumaretSplashWindow* splash = window->getSplashWindow();
    ASSERT_NE(splash, nullptr);
    ASSERT_TRUE(GUITest::waitFor([splash] { return splash->IsShownOnScreen(); }));
    // What a person sees: the welcome window drawn as the active one.
    ASSERT_TRUE(GUITest::waitFor([splash] { return splash->IsActive(); })) << "the main window kept the focus";
    wxUIActionSimulator().Char(WXK_ESCAPE);
    EXPECT_TRUE(GUITest::waitFor([this] { return window->getSplashWindow() == nullptr; }));
}

} // namespace
