// Every text of the program's windows is drawn whole: the main window with its
// toolbars and side panels, the colour-mapping editor with its region editor,
// the exposure page's grab window, the scale, crop and rotate window and the
// About window, each with the main
// window at 1280 x 1024 and at 800 x 600, and the main window made 700 pixels
// wide on a desktop. A text is whole when the control
// that draws it is at least as large as the text needs and nothing around
// it (its parent, its window) cuts it off.

#include "GUI/help/wx/LumaretAboutWindow.h"
#include "app/LumaretPrompt.h"
#include "app/LumaretWindow.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/colourmapping/wx/CMColourEditorPanel.h"
#include "GUI/colourmapping/wx/CMColourListCtrl.h"
#include "GUI/colourmapping/wx/CMColourListEntry.h"
#include "GUI/colourmapping/wx/CMColourListEntryIR.h"
#include "GUI/colourmapping/wx/CMImageRegionFrame.h"
#include "GUI/colourmapping/wx/ColourMappingEditorDialog.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/common/wx/CustomSpinCtrlBase.h"
#include "GUI/display/wx/IDPRendererSuperControlPanel.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "GUI/geometry/wx/ImageToolBar.h"
#include "GUI/geometry/wx/ScaleCropRotateDialog.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/wx/LIWMenuPage.h"
#include "GUI/wizard/wx/LWPGrabDialog.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "GUI/project/ImageProject.h"
#include "GUI/wizard/wx/LuminanceWizardPage.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"
#include "support/WindowManager.h"

#include <wx/aui/aui.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/dcclient.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using GUI::globalUndoStack;

wxString writeTextsPhoto()
{
    // Larger than the display, so that it opens fitted to the window.
    wxImage image(1600, 1200);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(40 + x / 10), static_cast<unsigned char>(60 + y / 10), 110);
    const wxString path = wxFileName::CreateTempFileName("lumaret-texts") + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

wxRect clientOnScreen(const wxWindow* window)
{
    return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
}

std::string nameOf(const wxWindow* window)
{
    wxString label = window->GetLabel();
    if (const auto* combo = dynamic_cast<const wxComboBox*>(window))
        label = combo->GetValue();
    else if (const auto* text = dynamic_cast<const wxTextCtrl*>(window))
        label = text->GetValue();
    std::string name =
        wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" + label.utf8_string() + "\"";
    // Where it is: the names of the windows it lies in.
    for (const wxWindow* parent = window->GetParent(); parent && !window->IsTopLevel(); parent = parent->GetParent()) {
        name += " in " + parent->GetName().utf8_string();
        if (parent->IsTopLevel())
            break;
    }
    return name;
}

/// The size a text needs in `window`'s font (several lines allowed).
wxSize textSize(const wxWindow* window, const wxString& text)
{
    wxClientDC dc(const_cast<wxWindow*>(window));
    dc.SetFont(window->GetFont());
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetMultiLineTextExtent(text, &width, &height);
    return wxSize(width, height);
}

/// The width a combo box needs to show `text` whole: the text, the field's
/// padding on both sides, taken to be as wide as the padding above and below
/// the text, and the drop-down button, taken to be as wide as the field is
/// tall.
int comboWidthFor(const wxComboBox* combo, const wxString& text)
{
    const wxSize extent = textSize(combo, text);
    const int tall = combo->GetBestSize().y;
    return extent.x + std::max(0, tall - extent.y) + tall;
}

/// Everything of `window` and below that does not show its text whole.
void findCutTexts(const wxWindow* window, std::vector<std::string>& cuts)
{
    for (const wxWindow* child : window->GetChildren()) {
        if (child->IsTopLevel() || !child->IsShownOnScreen())
            continue;
        const wxSize size = child->GetSize();
        const std::string name = nameOf(child);

        // Cut off by its parent: nothing sticks out of the parent's client
        // area, except downwards in a panel that scrolls up and down.
        const wxRect area = clientOnScreen(window);
        const wxRect own = child->GetScreenRect();
        const auto* scrolled = dynamic_cast<const wxScrollHelperBase*>(window);
        const bool scrollsDown = scrolled && window->HasScrollbar(wxVERTICAL);
        // The status bar lies below a frame's client area, as it should.
        const bool besideClient = dynamic_cast<const wxStatusBar*>(child) != nullptr;
        if (!besideClient && (own.x < area.x || own.GetRight() > area.GetRight() ||
                              (!scrollsDown && (own.y < area.y || own.GetBottom() > area.GetBottom()))))
            cuts.push_back(name + " sticks out of " + nameOf(window));

        if (const auto* text = dynamic_cast<const wxStaticText*>(child)) {
            const wxSize needed = textSize(text, text->GetLabelText());
            if (needed.x > size.x || needed.y > size.y)
                cuts.push_back(name + " needs " + std::to_string(needed.x) + " x " + std::to_string(needed.y) +
                               ", has " + std::to_string(size.x) + " x " + std::to_string(size.y));
        } else if (dynamic_cast<const wxButton*>(child) || dynamic_cast<const wxToggleButton*>(child) ||
                   dynamic_cast<const wxCheckBox*>(child) || dynamic_cast<const wxHyperlinkCtrl*>(child) ||
                   dynamic_cast<const wxSpinButton*>(child)) {
            const wxSize best = child->GetBestSize();
            if (best.x > size.x || best.y > size.y)
                cuts.push_back(name + " needs " + std::to_string(best.x) + " x " + std::to_string(best.y) + ", has " +
                               std::to_string(size.x) + " x " + std::to_string(size.y));
        } else if (const auto* combo = dynamic_cast<const wxComboBox*>(child)) {
            const int needed = comboWidthFor(combo, combo->GetValue());
            if (needed > size.x)
                cuts.push_back(name + " needs " + std::to_string(needed) + " wide, has " + std::to_string(size.x));
        } else if (const auto* field = dynamic_cast<const wxTextCtrl*>(child)) {
            // The number fields of the spin controls show their number whole:
            // the text and the field's padding on both sides, taken to be as
            // wide as the padding above and below the text.
            if (dynamic_cast<const CustomSpinCtrlBase*>(window)) {
                const wxSize text = textSize(field, field->GetValue());
                const int needed = text.x + std::max(0, field->GetBestSize().y - text.y);
                if (needed > size.x)
                    cuts.push_back(name + " needs " + std::to_string(needed) + " wide, has " + std::to_string(size.x));
            }
        } else if (const auto* list = dynamic_cast<const GUI::CMColourListCtrl*>(child)) {
            // Each row's name and swatch fit the column, and the column fits
            // the list.
            const wxDataViewColumn* column = list->GetColumn(0);
            const int columnWidth = column->GetWidth();
            for (int row = 0; row < list->GetItemCount(); ++row) {
                const auto entry = list->getColourEntry(row);
                const wxRect cell = list->GetItemRect(list->RowToItem(row), column);
                const int swatch = cell.height;
                const int textNeeds = swatch + 1 + textSize(list, entry->getName()).x;
                if (textNeeds > cell.width)
                    cuts.push_back(name + " row \"" + entry->getName().utf8_string() + "\" needs " +
                                   std::to_string(textNeeds) + " wide, its cell has " + std::to_string(cell.width));
            }
            if (columnWidth > list->GetClientSize().x)
                cuts.push_back(name + " column " + std::to_string(columnWidth) + " wide in a list of " +
                               std::to_string(list->GetClientSize().x));
        } else if (const auto* toolbar = dynamic_cast<const wxAuiToolBar*>(child)) {
            // Every tool has its place on the toolbar, none is pushed off it.
            for (size_t index = 0; index < toolbar->GetToolCount(); ++index) {
                const wxAuiToolBarItem* tool =
                    const_cast<wxAuiToolBar*>(toolbar)->FindToolByIndex(static_cast<int>(index));
                const wxRect place = toolbar->GetToolRect(tool->GetId());
                const int kind = tool->GetKind();
                const bool button = kind == wxITEM_NORMAL || kind == wxITEM_CHECK || kind == wxITEM_RADIO;
                if (button && (!toolbar->GetToolFitsByIndex(static_cast<int>(index)) || place.IsEmpty() ||
                               !wxRect(toolbar->GetClientSize()).Contains(place)))
                    cuts.push_back(name + " has no room for its tool \"" + tool->GetShortHelp().utf8_string() + "\"");
            }
        }
        findCutTexts(child, cuts);
    }
}

/// The cut texts of a top-level window, which itself lies on the screen.
std::vector<std::string> cutTexts(const wxTopLevelWindow* window)
{
    std::vector<std::string> cuts;
    const wxRect screen(0, 0, 1280, 1024);
    if (!screen.Contains(window->GetScreenRect()))
        cuts.push_back(nameOf(window) + " leaves the screen");
    findCutTexts(window, cuts);
    return cuts;
}

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

class WindowTextsFixture : public ::testing::TestWithParam<wxSize>, public TestSupport::MainWindowHarness
{
protected:
    void SetUp() override
    {
        setUp();
        // Nothing in these tests asks.
        prompt->errorsFail = true;
        openWindowWithPhoto(writeTextsPhoto(), GetParam());
        GUITest::pumpFor(200);
    }

    void TearDown() override { tearDown(); }

    LumaretWindow* makeWindow(const wxSize& size) override
    {
        auto* made = MainWindowHarness::makeWindow(size);
        made->SetSize(wxRect(wxPoint(0, 0), size));
        return made;
    }

    std::string sizeName() const { return std::to_string(GetParam().x) + "x" + std::to_string(GetParam().y); }

    void saveShot(wxWindow* shown, const char* what)
    {
        GUITest::saveScreenshot(GUITest::screenshot(shown), wxString("texts-") + what + "-" + sizeName());
    }

    void cancelWizard() { dismissWizard(); }

    /// Opens the scale, crop and rotate window with the image toolbar's
    /// Scale tool, as a person does, and looks at its texts.
    void expectScaleCropRotateWindowWhole()
    {
        GUI::ImageToolBar* toolbar = window->getImageToolBar();
        GUITest::clickTool(toolbar, toolbar->getScaleToolId());
        GUI::ScaleCropRotateDialog* shown = toolbar->getDialog();
        ASSERT_NE(shown, nullptr);
        ASSERT_TRUE(GUITest::waitFor([shown] { return shown->IsShownOnScreen(); }));
        GUITest::pumpFor(200);
        saveShot(shown, "scale-crop-rotate");
        EXPECT_EQ(cutTexts(shown), std::vector<std::string>()) << joined(cutTexts(shown));
    }
};

TEST_P(WindowTextsFixture, TheMainWindowShowsEveryTextWhole)
{
    cancelWizard();
    // The zoom field shows its widest kind of choice, fit to window.
    GUI::ZoomToolBar* zoom = window->getZoomToolBar();
    wxComboBox* combo = dynamic_cast<wxComboBox*>(zoom->FindWindow("comboBox"));
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->GetValue().StartsWith("Fit to window (")) << combo->GetValue();
    EXPECT_TRUE(combo->IsShownOnScreen()) << "the zoom toolbar has no room for its field";
    GUITest::pumpFor(100);
    saveShot(window, "main");
    EXPECT_EQ(cutTexts(window), std::vector<std::string>()) << joined(cutTexts(window));

    // Scaled down, the picture fits the window at more than 100 %: a
    // percentage of three digits.
    window->getProject()->setScale(true, true, 0.25);
    ASSERT_TRUE(GUITest::waitFor([combo] {
        return combo->GetValue().StartsWith("Fit to window (") && combo->GetValue().AfterFirst('(').Len() >= 8;
    })) << combo->GetValue();
    GUITest::pumpFor(100);
    saveShot(window, "main-scaled");
    EXPECT_EQ(cutTexts(window), std::vector<std::string>()) << joined(cutTexts(window));
}

// Each side panel the View menu ticks is on screen, inside the window, with
// at least the room it asks for; none is pushed off by the one above it.
TEST_P(WindowTextsFixture, EveryTickedSidePanelIsOnScreen)
{
    cancelWizard();
    const struct
    {
        const char* item;
        wxWindow* panel;
    } sides[] = {
        {"View Control Panel", window->getViewControlPanel()},
        {"Colour Adjust Panel", window->getColourAdjustPanel()},
        {"Colour Mapping Panel", window->getColourMappingPanel()},
    };
    const wxRect client = clientOnScreen(window);
    for (const auto& side : sides) {
        SCOPED_TRACE(side.item);
        wxMenuItem* item = window->getViewMenu()->FindItem(window->getViewMenu()->FindItem(side.item));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->IsChecked());
        EXPECT_TRUE(side.panel->IsShownOnScreen());
        EXPECT_TRUE(client.Contains(side.panel->GetScreenRect()))
            << "at y " << side.panel->GetScreenRect().y << ".." << side.panel->GetScreenRect().GetBottom()
            << " in a window showing y " << client.y << ".." << client.GetBottom();
        EXPECT_GE(side.panel->GetSize().y, side.panel->GetEffectiveMinSize().y);
    }
}

TEST_P(WindowTextsFixture, TheColourMappingEditorAndItsRegionEditorShowEveryTextWhole)
{
    cancelWizard();
    GUI::ColourMappingPanel* panel = window->getColourMappingPanel();
    wxCommandEvent add(wxEVT_BUTTON, panel->getAddButton()->GetId());
    add.SetEventObject(panel->getAddButton());
    panel->getAddButton()->GetEventHandler()->ProcessEvent(add);
    GUI::ColourMappingEditorDialog* editor = panel->getEditor();
    ASSERT_TRUE(GUITest::waitFor([editor] { return editor->IsShownOnScreen(); }));
    GUITest::pumpFor(200);
    saveShot(editor, "editor");
    EXPECT_EQ(cutTexts(editor), std::vector<std::string>()) << joined(cutTexts(editor));

    GUI::CMColourListCtrl* list = editor->getTargetPanel()->getColourList();
    ASSERT_TRUE(list->openImageRegion(photo.utf8_string()));
    GUI::CMImageRegionFrame* region = list->getImageRegionEntry()->getRegionFrame();
    ASSERT_NE(region, nullptr);
    ASSERT_TRUE(GUITest::waitFor([region] { return region->IsShownOnScreen(); }));
    GUITest::pumpFor(200);
    saveShot(region, "region");
    EXPECT_EQ(cutTexts(region), std::vector<std::string>()) << joined(cutTexts(region));
    // The region editor leaves the editor's own texts in sight, its OK and
    // Cancel among them.
    for (const int id : {wxID_OK, wxID_CANCEL}) {
        const wxWindow* button = editor->FindWindow(id);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(region->GetScreenRect().Intersects(button->GetScreenRect()))
            << nameOf(button) << " lies under the region editor";
    }
}

TEST_P(WindowTextsFixture, TheGrabWindowShowsItsNoteWhole)
{
    // Next twice, as a person reaches the exposure page.
    LumaretImageWizard* wizard = window->getImageWizard();
    GUI::LuminanceWizardPage* page = wizard->getMenuPage()->getLuminancePage();
    ASSERT_NE(page, nullptr);
    for (int step = 0; step < 2; ++step) {
        wxWindow* next = wizard->FindWindow(wxID_FORWARD);
        ASSERT_NE(next, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, wxID_FORWARD);
        click.SetEventObject(next);
        next->GetEventHandler()->ProcessEvent(click);
        GUITest::pumpEvents();
    }
    ASSERT_TRUE(GUITest::waitFor([page] { return page->IsShownOnScreen(); }));
    GUITest::pumpFor(400);
    for (const bool white : {false, true}) {
        SCOPED_TRACE(white ? "white" : "black");
        page->startGrab(white);
        LWPGrabDialog* grab = page->getGrabDialog();
        ASSERT_NE(grab, nullptr);
        ASSERT_TRUE(GUITest::waitFor([grab] { return grab->IsShownOnScreen(); }));
        GUITest::pumpFor(200);
        saveShot(grab, white ? "grab-white" : "grab-black");
        EXPECT_EQ(cutTexts(grab), std::vector<std::string>()) << joined(cutTexts(grab));
    }
}

TEST_P(WindowTextsFixture, TheAboutWindowShowsEveryTextWhole)
{
    cancelWizard();
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    window->GetEventHandler()->ProcessEvent(about);
    LumaretAboutWindow* shown = window->getAboutWindow();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(GUITest::waitFor([shown] { return shown->IsShownOnScreen(); }));
    GUITest::pumpFor(200);
    saveShot(shown, "about");
    EXPECT_EQ(cutTexts(shown), std::vector<std::string>()) << joined(cutTexts(shown));
}

TEST_P(WindowTextsFixture, TheScaleCropRotateWindowShowsEveryTextWhole)
{
    cancelWizard();
    expectScaleCropRotateWindowWhole();
}

INSTANTIATE_TEST_SUITE_P(MainWindowSizes, WindowTextsFixture, ::testing::Values(wxSize(1280, 1024), wxSize(800, 600)),
                         [](const ::testing::TestParamInfo<wxSize>& info) {
                             return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });

/// The main window on a desktop, come up maximised (with a window manager),
/// restored, and then made narrow by a person.
class NarrowWindowTextsFixture : public WindowTextsFixture
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(manager.start(), "");
        WindowTextsFixture::SetUp();
        ASSERT_TRUE(GUITest::waitFor([this] { return window->IsMaximized(); }));
        window->Maximize(false);
        ASSERT_TRUE(GUITest::waitFor([this] { return !window->IsMaximized(); }));
        window->SetSize(wxRect(wxPoint(0, 0), GetParam()));
        ASSERT_TRUE(GUITest::waitFor([this] { return window->GetSize() == GetParam(); }));
        ASSERT_TRUE(GUITest::showAndWait(window));
    }
    void TearDown() override
    {
        WindowTextsFixture::TearDown();
        manager.stop();
    }
    GUITest::WindowManager manager;
};

// Every toolbar's tools stay in reach: the toolbars take as many rows as the
// width needs.
TEST_P(NarrowWindowTextsFixture, TheMainWindowShowsEveryTextAndToolWhole)
{
    cancelWizard();
    GUITest::pumpFor(100);
    saveShot(window, "main");
    EXPECT_EQ(cutTexts(window), std::vector<std::string>()) << joined(cutTexts(window));
}

TEST_P(NarrowWindowTextsFixture, TheScaleCropRotateWindowShowsEveryTextWhole)
{
    cancelWizard();
    expectScaleCropRotateWindowWhole();
}

INSTANTIATE_TEST_SUITE_P(NarrowMainWindow, NarrowWindowTextsFixture, ::testing::Values(wxSize(700, 600)),
                         [](const ::testing::TestParamInfo<wxSize>& info) {
                             return std::to_string(info.param.x) + "x" + std::to_string(info.param.y);
                         });
} // namespace
