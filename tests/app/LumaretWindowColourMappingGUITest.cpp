// Colour mappings in the program's main window, used as a person uses them:
// Add opens the editor, a drag on the photograph draws the source region, a
// click in the target list chooses "White", and the picture follows; OK keeps
// the visit as one entry that Ctrl+Z and Ctrl+Y take back and forth, Cancel
// and the close box leave no trace. Questions are answered by scripts.

#include "GUI/gestures/wx/GestureGUIEngineWxWidgets.h"
#include "app/LumaretWindow.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"

// GLEW before any OpenGL header.
#include "foundation/GLSupport.h"

#include "GUI/colourchooser/wx/ColourChooserPanel.h"
#include "GUI/colourchooser/wx/ColourWheelCtrl.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/common/CommonPrompt.h"
#include "support/AnsweringCommonPrompt.h"
#include "GUI/colourmapping/wx/CMColourEditorPanel.h"
#include "GUI/colourmapping/wx/CMColourListCtrl.h"
#include "GUI/colourmapping/wx/CMColourListEntry.h"
#include "GUI/colourmapping/wx/CMColourListEntryIR.h"
#include "GUI/colourmapping/wx/CMCustomColourFrame.h"
#include "GUI/colourmapping/wx/CMImageRegionFrame.h"
#include "GUI/colourmapping/wx/ColourMappingEditorDialog.h"
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingListModel.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageProject.h"
#include "GUI/undo/BaseUndoStack.h"
#include "app/LumaretPrompt.h"
#include "engine/colour/CACColourMapping.h"
#include "engine/colour/ColourAdjustController.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/settings.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using GUI::globalUndoStack;

/// The colour-mapping panel's questions, answered from a script; an error
/// fails.
class ScriptedPanelPrompt : public TestSupport::AnsweringCommonPrompt<GUI::CommonPrompt>
{
public:
    ScriptedPanelPrompt()
    {
        yesNoScripted = true;
        errorsFail = true;
    }
};

/// A 160 x 120 picture with the tones of a photograph: a gradient of
/// mid-tones with a warm patch (180, 120, 110) in the middle.
wxString writePhoto(int shift = 0)
{
    wxImage image(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool patch = x >= 50 && x < 110 && y >= 30 && y < 90;
            image.SetRGB(x, y, static_cast<unsigned char>(patch ? 180 : 60 + x / 2 + shift),
                         static_cast<unsigned char>(patch ? 120 : 70 + y / 2), static_cast<unsigned char>(110));
        }
    const wxString path = wxFileName::CreateTempFileName("lumaret-mapping") + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

class ColourMappingWindowFixture : public TestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        TestSupport::MainWindowFixture::SetUp();
        // The main window's questions: none is expected here.
        prompt->unscripted = GUI::ImageProjectPrompt::ANSWER_NO;
        openWindowWithPhoto(writePhoto(), wxSize(1000, 760));
        ASSERT_TRUE(GUITest::waitFor([this] { return centre() != wxColour(0, 0, 0); }, 10000));
        dismissWizard();
        uncorrected = centre();
    }

    LumaretWindow* makeWindow(const wxSize& size) override
    {
        auto* made = TestSupport::MainWindowHarness::makeWindow(size);
        panel = made->getColourMappingPanel();
        panel->setPrompt(panelPrompt);
        editor = panel->getEditor();
        return made;
    }

    /// The display's pixel at a point of its canvas (y down), drawn now and
    /// read from the canvas's back buffer, so windows above it do not matter.
    wxColour displayPixel(wxPoint at)
    {
        GUI::ImageDisplayPanel* display = window->getDisplayPanel();
        GUITest::pumpEvents();
        display->render();
        display->getCanvas()->SetCurrent(*display->getGLContext());
        unsigned char rgba[4] = {0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(at.x, display->getClientHeight() - 1 - at.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return wxColour(rgba[0], rgba[1], rgba[2]);
    }
    wxPoint canvasCentre() const
    {
        GUI::ImageDisplayPanel* display = window->getDisplayPanel();
        return wxPoint(display->getClientWidth() / 2, display->getClientHeight() / 2);
    }
    wxColour centre() { return displayPixel(canvasCentre()); }

    void clickAt(wxPoint screen, bool twice = false)
    {
        wxUIActionSimulator input;
        input.MouseMove(screen);
        GUITest::pumpFor(80);
        if (twice)
            input.MouseDblClick();
        else
            input.MouseClick();
        GUITest::pumpFor(150);
    }
    /// Without a window manager nothing keeps a floating window above the
    /// main window: the window clicked into is raised first.
    static void raise(wxWindow* control)
    {
        wxGetTopLevelParent(control)->Raise();
        GUITest::pumpFor(50);
    }
    void click(wxWindow* control)
    {
        raise(control);
        const wxRect rect = control->GetScreenRect();
        clickAt(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    }
    void clickColourRow(GUI::CMColourEditorPanel* side, int row, bool twice = false)
    {
        GUI::CMColourListCtrl* list = side->getColourList();
        raise(list);
        const wxRect rect = list->getRowRect(row);
        clickAt(list->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2)), twice);
    }
    /// A drag with the left button between two points of the canvas.
    void dragOnDisplay(wxPoint from, wxPoint to)
    {
        wxWindow* canvas = window->getDisplayPanel()->getCanvas();
        GUITest::dragWithPointer(canvas->ClientToScreen(from), canvas->ClientToScreen(to));
    }
    /// Keeps the editor window off the display and the mapping panel: the
    /// main window in the screen's top left corner, the editor in the bottom
    /// right one.
    void moveEditorAside()
    {
        window->Move(0, 0);
        const wxSize screen = wxGetDisplaySize();
        editor->Move(screen.x - editor->GetSize().x, screen.y - editor->GetSize().y);
        GUITest::pumpFor(150);
    }
    wxButton* editorButton(int id) const { return wxDynamicCast(editor->FindWindow(id), wxButton); }
    void key(int keyCode, int modifiers)
    {
        window->Raise();
        window->getDisplayPanel()->getCanvas()->SetFocus();
        GUITest::pumpFor(100);
        wxUIActionSimulator input;
        input.Char(keyCode, modifiers);
    }

    /// What the colour controller makes of `record` outside the GUI, applied
    /// to `colour`.
    static wxColour expectedColour(const ProcessingEngine::CACColourMapping& record, const wxColour& colour)
    {
        ProcessingEngine::ColourAdjustController controller;
        controller.addColourMapping(std::make_shared<ProcessingEngine::CACColourMapping>(record));
        const Eigen::Vector4f in(colour.Red() / 255.0f, colour.Green() / 255.0f, colour.Blue() / 255.0f, 1.0f);
        const Eigen::Vector4f out = controller.getTransform() * in;
        auto channel = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        return wxColour(channel(out[0]), channel(out[1]), channel(out[2]));
    }
    static void expectColourNear(const wxColour& want, const wxColour& got, int tolerance)
    {
        EXPECT_NEAR(want.Red(), got.Red(), tolerance) << got.GetAsString().utf8_string();
        EXPECT_NEAR(want.Green(), got.Green(), tolerance) << got.GetAsString().utf8_string();
        EXPECT_NEAR(want.Blue(), got.Blue(), tolerance) << got.GetAsString().utf8_string();
    }

    std::shared_ptr<ScriptedPanelPrompt> panelPrompt = std::make_shared<ScriptedPanelPrompt>();
    GUI::ColourMappingPanel* panel = nullptr;
    GUI::ColourMappingEditorDialog* editor = nullptr;
    wxColour uncorrected;
};

} // namespace

TEST_F(ColourMappingWindowFixture, AddOpensTheEditorAndCancelOrTheCloseBoxLeaveNoTrace)
{
    EXPECT_TRUE(panel->getAddButton()->IsEnabled());
    EXPECT_FALSE(panel->getDeleteButton()->IsEnabled());
    for (const char* end : {"Cancel", "close box"}) {
        SCOPED_TRACE(end);
        click(panel->getAddButton());
        ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
        moveEditorAside();
        EXPECT_EQ(1, panel->getList()->getRowCount());
        EXPECT_EQ(0, editor->getRow());
        EXPECT_TRUE(editor->isNewMapping());
        // A new mapping has no side yet: weight 0, and the note on drawing the source.
        EXPECT_EQ(0.0, editor->getWeightControl()->GetValue());
        EXPECT_TRUE(editor->getFirstNote()->IsShown());
        EXPECT_FALSE(editor->getSecondNote()->IsShown());
        EXPECT_FALSE(panel->getAddButton()->IsEnabled());
        EXPECT_FALSE(panel->getEditButton()->IsEnabled());
        EXPECT_TRUE(panel->getDeleteButton()->IsEnabled());

        clickColourRow(editor->getTargetPanel(), 0); // "White"
        ASSERT_TRUE(GUITest::waitFor([&] { return editor->isModified(); }));

        if (std::string(end) == "Cancel")
            click(editorButton(wxID_CANCEL));
        else
            editor->Close(); // what the close box sends
        ASSERT_TRUE(GUITest::waitFor([&] { return !editor->IsShown(); }));
        EXPECT_EQ(0, panel->getList()->getRowCount());
        EXPECT_EQ(0u, globalUndoStack.getUndoCount());
        EXPECT_FALSE(globalUndoStack.popSubStack()) << "no group left open";
        EXPECT_TRUE(panel->getAddButton()->IsEnabled());
        EXPECT_EQ(uncorrected, centre());
    }
}

TEST_F(ColourMappingWindowFixture, ARegionAndWhiteCorrectThePictureOKKeepsOneEntryUndoAndRedo)
{
    click(panel->getAddButton());
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
    moveEditorAside();
    const auto mapping = editor->getColourMapping();
    ASSERT_TRUE(mapping);

    // The source region: a real drag over the warm patch in the middle.
    const wxPoint c = canvasCentre();
    dragOnDisplay(c - wxPoint(20, 20), c + wxPoint(20, 20));
    ASSERT_TRUE(GUITest::waitFor([&] { return mapping->isSourceValid(); }, 5000));
    EXPECT_FALSE(editor->getFirstNote()->IsShown());
    EXPECT_TRUE(editor->getSecondNote()->IsShown());
    // The outline is drawn where the drag went; inside, the patch is untouched.
    const wxColour edge = displayPixel(c + wxPoint(0, 20));
    const wxColour inside = displayPixel(c + wxPoint(0, 10));
    EXPECT_EQ(uncorrected, inside);
    EXPECT_NE(uncorrected, edge) << "no outline at the region's edge";
    GUITest::saveScreenshot(GUITest::screenshot(window), "colour-mapping-region");

    // "White" for the target: the picture changes exactly as the controller
    // makes it from the same record outside the GUI.
    clickColourRow(editor->getTargetPanel(), 0);
    ASSERT_TRUE(GUITest::waitFor([&] { return mapping->isTargetValid(); }));
    const wxColour want = expectedColour(*mapping->getPublishedCACColourMapping(), uncorrected);
    EXPECT_NE(uncorrected, want) << "the fixture shows no correction";
    ASSERT_TRUE(GUITest::waitFor([&] { return centre() != uncorrected; }, 5000));
    const wxColour corrected = centre();
    expectColourNear(want, corrected, 3);
    EXPECT_EQ(1.0, editor->getWeightControl()->GetValue());

    click(editorButton(wxID_OK));
    ASSERT_TRUE(GUITest::waitFor([&] { return !editor->IsShown(); }));
    ASSERT_EQ(2u, globalUndoStack.getUndoCount());
    EXPECT_EQ("Colour Mapping Edit", globalUndoStack.getUndoDescription());
    EXPECT_EQ(1, panel->getList()->getRowCount());
    EXPECT_TRUE(panel->getEditButton()->IsEnabled());

    key('z', wxMOD_CONTROL);
    ASSERT_TRUE(GUITest::waitFor([] { return globalUndoStack.getRedoCount() == 1; }, 3000));
    ASSERT_TRUE(GUITest::waitFor([&] { return centre() == uncorrected; }, 5000))
        << "centre is " << centre().GetAsString().utf8_string();
    key('y', wxMOD_CONTROL);
    ASSERT_TRUE(GUITest::waitFor([] { return globalUndoStack.getRedoCount() == 0; }, 3000));
    ASSERT_TRUE(GUITest::waitFor([&] { return centre() == corrected; }, 5000))
        << "centre is " << centre().GetAsString().utf8_string();
}

// A click on the weight's arrows is a final change: the canvas shows it at
// the next paint, before the rest of the picture is processed, which
// follows in pieces between events; every click keeps its place in the
// visit's history, which OK makes one entry.
TEST_F(ColourMappingWindowFixture, AWeightArrowClickIsOnTheCanvasAtTheNextPaintAndTheWholeFollows)
{
    // Two mappings of the same colour that want it made white and black:
    // their weights decide between the two.
    const wxPoint c = canvasCentre();
    std::vector<std::shared_ptr<GUI::ColourMapping>> mappings;
    const wxPoint regions[] = {c - wxPoint(16, 16), c + wxPoint(16, 16)};
    for (int i = 0; i < 2; ++i) {
        click(panel->getAddButton());
        ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
        moveEditorAside();
        mappings.push_back(editor->getColourMapping());
        ASSERT_TRUE(mappings.back());
        dragOnDisplay(regions[i] - wxPoint(6, 6), regions[i] + wxPoint(6, 6));
        ASSERT_TRUE(GUITest::waitFor([&] { return mappings.back()->isSourceValid(); }, 5000));
        clickColourRow(editor->getTargetPanel(), i);
        ASSERT_TRUE(GUITest::waitFor([&] { return mappings.back()->isTargetValid(); }));
        if (i == 0) {
            click(editorButton(wxID_OK));
            ASSERT_TRUE(GUITest::waitFor([&] { return !editor->IsShown(); }));
        }
    }
    const auto& controller = window->getProject()->getPreviewController();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(GUITest::waitFor([&] { return !controller->isWholeRunInPieces(); }, 60000));
    const auto expected = [&] {
        ProcessingEngine::ColourAdjustController colour;
        for (const auto& mapping : mappings)
            colour.addColourMapping(
                std::make_shared<ProcessingEngine::CACColourMapping>(*mapping->getPublishedCACColourMapping()));
        const Eigen::Vector4f in(uncorrected.Red() / 255.0f, uncorrected.Green() / 255.0f, uncorrected.Blue() / 255.0f,
                                 1.0f);
        const Eigen::Vector4f out = colour.getTransform() * in;
        auto channel = [](float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        return wxColour(channel(out[0]), channel(out[1]), channel(out[2]));
    };
    const wxColour before = centre();
    expectColourNear(expected(), before, 3);

    // A click as the toolkit hands it over: the press, the arrow's step, the
    // release (which ends the change).
    wxSpinButton* arrows = editor->getWeightControl()->GetSpinButton();
    const auto clickDown = [&] {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(arrows);
        arrows->GetEventHandler()->ProcessEvent(press);
        wxSpinEvent step(wxEVT_SPIN_DOWN, arrows->GetId());
        step.SetEventObject(arrows);
        arrows->GetEventHandler()->ProcessEvent(step);
        wxMouseEvent release(wxEVT_LEFT_UP);
        release.SetEventObject(arrows);
        arrows->GetEventHandler()->ProcessEvent(release);
    };
    GUI::ImageDisplayPanel* display = window->getDisplayPanel();
    const auto paintedCentre = [&] {
        // The next paint, drawn now, without the events (and idle turns)
        // that would carry the rest of the picture on.
        display->render();
        display->getCanvas()->SetCurrent(*display->getGLContext());
        unsigned char rgba[4] = {0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(c.x, display->getClientHeight() - 1 - c.y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return wxColour(rgba[0], rgba[1], rgba[2]);
    };
    const std::size_t entriesBefore = globalUndoStack.getUndoCount();
    const int clicks = 45;
    for (int i = 1; i < clicks; ++i) {
        clickDown();
        ASSERT_TRUE(GUITest::waitFor([&] { return !controller->isWholeRunInPieces(); }, 60000));
    }
    clickDown();
    const wxColour shown = paintedCentre();
    EXPECT_TRUE(controller->isWholeRunInPieces()) << "the rest of the picture follows the paint";
    EXPECT_NEAR(editor->getWeightControl()->GetValue(), 1.0 - 0.02 * clicks, 1e-9);
    const wxColour want = expected();
    EXPECT_GT(std::abs(want.Red() - before.Red()) + std::abs(want.Green() - before.Green()) +
                  std::abs(want.Blue() - before.Blue()),
              9)
        << "the weight shows";
    expectColourNear(want, shown, 3);
    EXPECT_EQ(globalUndoStack.getUndoCount(), entriesBefore + clicks) << "one entry a click";

    ASSERT_TRUE(GUITest::waitFor([&] { return !controller->isWholeRunInPieces(); }, 60000));
    expectColourNear(want, centre(), 3);
    click(editorButton(wxID_OK));
    ASSERT_TRUE(GUITest::waitFor([&] { return !editor->IsShown(); }));
    EXPECT_EQ("Colour Mapping Edit", globalUndoStack.getUndoDescription());
}

// A quick drag draws the region from the press to the release, also when
// the toolkit hands over the release without the moves before it (press,
// moves and release reaching the program in one burst).
TEST_F(ColourMappingWindowFixture, AQuickDragDrawsTheRegionFromPressToRelease)
{
    click(panel->getAddButton());
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
    moveEditorAside();
    const auto mapping = editor->getColourMapping();
    ASSERT_TRUE(mapping);

    wxWindow* canvas = window->getDisplayPanel()->getCanvas();
    const wxPoint c = canvasCentre();
    const wxPoint from = c - wxPoint(30, 20);
    const wxPoint to = c + wxPoint(30, 20);
    // The pointer over the canvas, then the press and the release as the
    // toolkit hands them over.
    wxUIActionSimulator().MouseMove(canvas->ClientToScreen(from));
    ASSERT_TRUE(GUITest::waitFor([&] { return GUI::cursorIsInsideWindow(canvas); }));
    GUITest::sendMouse(canvas, wxEVT_LEFT_DOWN, from);
    GUITest::sendMouse(canvas, wxEVT_LEFT_UP, to);
    ASSERT_TRUE(GUITest::waitFor([&] { return mapping->isSourceValid(); }, 5000));
    // 60 x 40 window pixels of the picture, whatever the zoom.
    const double scale = window->getDisplayPanel()->getScale();
    const GUI::ImageRect region = mapping->getSourceRequestedRect();
    EXPECT_NEAR(region.width * scale, 60.0, 2.0 * scale + 1.0);
    EXPECT_NEAR(region.height * scale, 40.0, 2.0 * scale + 1.0);
}

TEST_F(ColourMappingWindowFixture, AWheelDragInTheCustomColourPopUpMakesOneEntry)
{
    click(panel->getAddButton());
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
    moveEditorAside();
    GUI::CMColourEditorPanel* target = editor->getTargetPanel();
    clickColourRow(target, 3, true); // selects "Custom colour" and opens its pop-up
    const auto custom = target->getColourList()->getCustomColourEntry();
    ASSERT_NE(nullptr, custom->getCustomColourFrame());
    ASSERT_TRUE(GUITest::waitFor([&] { return custom->getCustomColourFrame()->IsShownOnScreen(); }));
    const std::size_t before = globalUndoStack.getUndoCount();

    // A drag around the wheel's ring, with real input.
    GUI::ColourWheelCtrl* wheel = custom->getCustomColourFrame()->getChooser()->getWheel();
    const wxSize size = wheel->GetClientSize();
    const wxPoint middle(size.x / 2, size.y / 2);
    const int ring = static_cast<int>((std::min(size.x, size.y) / 2 - 6) * 0.92);
    wxUIActionSimulator input;
    input.MouseMove(wheel->ClientToScreen(middle + wxPoint(ring, 0)));
    GUITest::pumpFor(80);
    input.MouseDown();
    GUITest::pumpFor(80);
    const int diagonal = ring * 7 / 10;
    for (const wxPoint at : {wxPoint(diagonal, diagonal), wxPoint(0, ring), wxPoint(-diagonal, diagonal)}) {
        input.MouseMove(wheel->ClientToScreen(middle + at));
        GUITest::pumpFor(60);
    }
    input.MouseUp();
    ASSERT_TRUE(GUITest::waitFor([&] { return globalUndoStack.getUndoCount() > before; }, 3000));
    GUITest::pumpFor(150);
    EXPECT_EQ(before + 1, globalUndoStack.getUndoCount());
    EXPECT_EQ("Colour Mapping Target Colour Adjust", globalUndoStack.getUndoDescription());
    EXPECT_EQ(custom->getCustomColourFrame()->getChooser()->getColourXYZ(),
              editor->getColourMapping()->getCACColourMapping()->targetMean);
}

// Esc in a pop-up of the editor closes that pop-up, as its Close button
// does, and nothing else: the editor stays with the new mapping and its
// region. Each pop-up carries its title for the desktop's window lists.
TEST_F(ColourMappingWindowFixture, EscInAPopUpClosesOnlyThePopUp)
{
    click(panel->getAddButton());
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
    moveEditorAside();
    const auto mapping = editor->getColourMapping();
    const wxPoint c = canvasCentre();
    dragOnDisplay(c - wxPoint(20, 20), c + wxPoint(20, 20));
    ASSERT_TRUE(GUITest::waitFor([&] { return mapping->isSourceValid(); }, 5000));

    GUI::CMColourEditorPanel* target = editor->getTargetPanel();
    GUI::CMColourListCtrl* list = target->getColourList();
    struct Row
    {
        const char* name;
        int row;
        std::function<wxWindow*()> popUp;
        const char* title;
    };
    const Row rows[] = {
        {"Custom colour", 3, [&] { return list->getCustomColourEntry()->getCustomColourFrame(); }, "Custom colour"},
        {"Image region", 4, [&] { return list->getImageRegionEntry()->getRegionFrame(); }, "Target Region Editor"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clickColourRow(target, row.row, true);
        ASSERT_TRUE(GUITest::waitFor([&] { return row.popUp() && row.popUp()->IsShownOnScreen(); }));
        wxWindow* popUp = row.popUp();
        EXPECT_EQ(popUp->GetLabel(), row.title);

        popUp->Raise();
        popUp->SetFocus();
        ASSERT_TRUE(GUITest::waitFor([popUp] {
            wxWindow* focus = wxWindow::FindFocus();
            return focus && wxGetTopLevelParent(focus) == popUp;
        }));
        wxUIActionSimulator().Char(WXK_ESCAPE);
        // The key is handled whole once the pop-up is hidden: had it gone on
        // to the editor, the editor would be closed by now.
        ASSERT_TRUE(GUITest::waitFor([popUp] { return !popUp->IsShown(); }));
        EXPECT_TRUE(editor->IsShown());
        EXPECT_EQ(editor->getColourMapping(), mapping);
        EXPECT_TRUE(mapping->isSourceValid());
        EXPECT_EQ(panel->getList()->getRowCount(), 1);
        GUITest::pumpFor(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 100);
    }
}

TEST_F(ColourMappingWindowFixture, OpeningAnotherImageEndsTheEditAndEmptiesTheList)
{
    click(panel->getAddButton());
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
    moveEditorAside();
    const wxPoint c = canvasCentre();
    dragOnDisplay(c - wxPoint(20, 20), c + wxPoint(20, 20));
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->getColourMapping()->isSourceValid(); }, 5000));
    clickColourRow(editor->getTargetPanel(), 0);
    ASSERT_TRUE(GUITest::waitFor([&] { return centre() != uncorrected; }, 5000));

    // The history holds an open visit; opening replaces the image and the history.
    const wxString other = writePhoto(20);
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, other.utf8_string()));
    dismissWizard();
    wxRemoveFile(other);
    EXPECT_FALSE(editor->IsShown());
    EXPECT_EQ(nullptr, editor->getColourMapping());
    EXPECT_EQ(0, panel->getList()->getRowCount());
    EXPECT_FALSE(globalUndoStack.popSubStack()) << "the visit's group was left open";
    EXPECT_EQ(0u, globalUndoStack.getUndoCount());
    EXPECT_TRUE(panel->getAddButton()->IsEnabled());
    // The new picture shows uncorrected: the solver holds no mapping.
    ASSERT_TRUE(GUITest::waitFor([&] { return centre() == uncorrected; }, 5000))
        << "centre is " << centre().GetAsString().utf8_string();

    // A new visit works on the new image's history.
    click(panel->getAddButton());
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
    click(editorButton(wxID_CANCEL));
    ASSERT_TRUE(GUITest::waitFor([&] { return !editor->IsShown(); }));
    EXPECT_EQ(0u, globalUndoStack.getUndoCount());
}

TEST_F(ColourMappingWindowFixture, SaveAsWithTheEditorOpenEndsTheVisitAsOneEntry)
{
    click(panel->getAddButton());
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
    moveEditorAside();
    clickColourRow(editor->getTargetPanel(), 0);
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->isModified(); }));

    // Saving closes every group of the history first; the visit's group is
    // the editor's, so the visit ends with it rather than go on ungrouped.
    wxCommandEvent saveAs(wxEVT_MENU, wxID_SAVEAS);
    window->ProcessWindowEvent(saveAs);
    EXPECT_FALSE(editor->IsShown());
    EXPECT_EQ(nullptr, editor->getColourMapping());
    EXPECT_FALSE(globalUndoStack.popSubStack());
    ASSERT_EQ(2u, globalUndoStack.getUndoCount());
    EXPECT_EQ("Colour Mapping Edit", globalUndoStack.getUndoDescription());
    EXPECT_EQ(1, panel->getList()->getRowCount());
    EXPECT_TRUE(panel->getAddButton()->IsEnabled());
}

// A double click anywhere on a mapping's row opens the editor on it, on the
// swatches as on the weight, and moves nothing on the picture; a single click
// on the selected row's weight still edits the weight in place.
TEST_F(ColourMappingWindowFixture, ADoubleClickAnywhereOnARowOpensTheEditor)
{
    click(panel->getAddButton());
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
    moveEditorAside();
    const wxPoint c = canvasCentre();
    dragOnDisplay(c - wxPoint(20, 20), c + wxPoint(20, 20));
    clickColourRow(editor->getTargetPanel(), 0); // "White"
    ASSERT_TRUE(GUITest::waitFor([&] { return editor->getColourMapping()->isTargetValid(); }));
    click(editorButton(wxID_OK));
    ASSERT_TRUE(GUITest::waitFor([&] { return !editor->IsShown(); }));
    ASSERT_EQ(0, panel->getList()->getSelectedRow());

    GUI::ColourMappingListCtrl* list = panel->getList();
    GUI::ImageDisplayPanel* display = window->getDisplayPanel();
    const double zoom = display->getZoom();
    const double scrollX = display->getScrollX();
    const double scrollY = display->getScrollY();
    auto cellCentre = [list](int column) {
        const wxRect cell = list->GetItemRect(list->getModel()->GetItem(0), list->GetColumn(column));
        return list->ClientToScreen(wxPoint(cell.x + cell.width / 2, cell.y + cell.height / 2));
    };
    struct Row
    {
        const char* where;
        int column;
    };
    for (const Row row : {Row{"on the swatches", 0}, Row{"on the weight", 1}}) {
        SCOPED_TRACE(row.where);
        raise(list);
        clickAt(cellCentre(row.column), true);
        EXPECT_TRUE(GUITest::waitFor([&] { return editor->IsShownOnScreen(); }));
        EXPECT_EQ(0, editor->getRow());
        EXPECT_EQ(nullptr, list->getWeightEditor()) << "the weight editor started instead";
        EXPECT_EQ(zoom, display->getZoom());
        EXPECT_EQ(scrollX, display->getScrollX());
        EXPECT_EQ(scrollY, display->getScrollY());
        click(editorButton(wxID_CANCEL));
        ASSERT_TRUE(GUITest::waitFor([&] { return !editor->IsShown(); }));
        GUITest::pumpFor(wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC) + 100);
    }

    raise(list);
    clickAt(cellCentre(1));
    EXPECT_TRUE(GUITest::waitFor([&] { return list->getWeightEditor() != nullptr; })) << "no weight editor";
    EXPECT_FALSE(editor->IsShown());
    // The window then goes (tear-down) with the weight editor open, which
    // must not hand its value to processing that is gone.
}
