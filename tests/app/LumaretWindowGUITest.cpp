// The program's main window used as a person uses it: a photo-like picture
// opened as from the command line, the brightness slider dragged with real X
// input, undo by Ctrl+Z and by the Edit toolbar, saving, closing with unsaved
// changes. Questions and file choosers are answered by a scripted prompt.

#include "app/LumaretWindow.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/common/wx/CustomSpinCtrl.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/display/wx/IDPRendererSuperControlPanel.h"
#include "GUI/display/wx/IDPWindowRenderer.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "GUI/geometry/CropGGUIELayer.h"
#include "GUI/geometry/RotateGGUIELayer.h"
#include "GUI/geometry/wx/ImageToolBar.h"
#include "GUI/geometry/wx/ScaleCropRotateDialog.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "foundation/Exception.h"
#include "foundation/GLSupport.h"
#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageProject.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "app/LumaretPrompt.h"
#include "app/StartFiles.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"

#include <wx/aui/auibar.h>
#include <wx/combobox.h>
#include <wx/ffile.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <sstream>
#include <vector>

namespace
{
using GUI::globalUndoStack;

/// A 160 x 120 picture with the tones of a photograph: a diagonal gradient
/// of mid-tones with a warm patch, no pure black or white.
wxString writeFixturePhoto()
{
    wxImage image(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const bool patch = x >= 60 && x < 100 && y >= 40 && y < 80;
            image.SetRGB(x, y, static_cast<unsigned char>(patch ? 180 : 60 + x / 2),
                         static_cast<unsigned char>(patch ? 120 : 70 + y / 2), static_cast<unsigned char>(110));
        }
    const wxString path = wxFileName::CreateTempFileName("lumaret-photo") + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

using TestSupport::AnsweringPrompt;

/// The main window, shown, with the fixture photograph opened the way the
/// command line opens it (after the display's first paint), and its wizard
/// dismissed.
class MainWindowFixture : public TestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        TestSupport::MainWindowFixture::SetUp();
        openWindowWithPhoto(writeFixturePhoto());
        dismissWizard();
    }

    wxColour centrePixel() const { return displayCentre(); }

    wxSlider* brightnessSlider() const { return window->getColourAdjustPanel()->getSlider(GUI::BCA_BRIGHTNESS); }

    /// Presses the brightness slider's thumb (at 0, the slider's centre) with
    /// real input; false if the press never reached the slider or missed the
    /// thumb. On a loaded machine the window may still be laid out when the
    /// test starts: the pointer goes to the centre the slider has now until
    /// the slider has seen it there, so the press lands on the thumb and not
    /// on the trough (a press there moves the thumb to the pointer).
    bool pressBrightnessThumb()
    {
        wxSlider* slider = brightnessSlider();
        if (!watchingSlider) {
            slider->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
                pointerSeen = event.GetPosition();
                event.Skip();
            });
            slider->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
                ++pressesSeen;
                event.Skip();
            });
            watchingSlider = true;
        }
        thumbCentre = wxPoint(-1, -1);
        const bool placed = GUITest::waitFor([&] {
            const wxRect rect = slider->GetScreenRect();
            const wxPoint now(rect.x + rect.width / 2, rect.y + rect.height / 2);
            if (now != thumbCentre) {
                thumbCentre = now;
                input.MouseMove(thumbCentre);
                return false;
            }
            return pointerSeen == slider->ScreenToClient(thumbCentre);
        });
        EXPECT_TRUE(placed) << "the slider saw the pointer at " << pointerSeen.x << "," << pointerSeen.y;
        if (!placed)
            return false;
        const int pressesBefore = pressesSeen;
        input.MouseDown();
        buttonHeld = true;
        dragOffset = 0;
        const bool pressed = GUITest::waitFor([&] { return pressesSeen > pressesBefore; });
        EXPECT_TRUE(pressed) << "the press never reached the slider";
        EXPECT_EQ(slider->GetValue(), 0) << "the press missed the thumb";
        return pressed && slider->GetValue() == 0;
    }

    /// With the thumb held, moves the pointer to the right a pixel at a time
    /// until the slider stands at `value` or beyond, as a person drags until
    /// the thumb is where they want it. How far a pixel takes the thumb is the
    /// toolkit's business: when the button was held still for a moment (as a
    /// loaded machine does between the press and the first move) GTK slides in
    /// fine-tuning mode, taking the next move as its new start and every pixel
    /// after it for a small fraction of the usual step.
    bool dragHeldThumbTo(int value)
    {
        wxSlider* slider = brightnessSlider();
        const int furthest = 2 * slider->GetScreenRect().width;
        wxStopWatch sinceMove;
        const bool reached = GUITest::waitFor([&] {
            if (slider->GetValue() >= value)
                return true;
            if (sinceMove.Time() >= 20 && dragOffset < furthest) {
                input.MouseMove(thumbCentre + wxPoint(++dragOffset, 0));
                sinceMove.Start();
            }
            return false;
        });
        EXPECT_TRUE(reached) << "the slider stayed at " << slider->GetValue() << " with the pointer " << dragOffset
                             << " pixels right of the thumb's start";
        return reached;
    }

    void releaseThumb()
    {
        if (buttonHeld)
            input.MouseUp();
        buttonHeld = false;
    }

    /// Drags the brightness slider's thumb to the right with real input until
    /// it stands at `value` or beyond, and lets it go.
    void dragBrightness(int value)
    {
        if (pressBrightnessThumb())
            dragHeldThumbTo(value);
        releaseThumb();
        GUITest::pumpFor(150);
    }

    void TearDown() override
    {
        // A failed assertion must not leave the button held for the next test
        // in this program.
        releaseThumb();
        TestSupport::MainWindowFixture::TearDown();
    }

    wxUIActionSimulator input;
    // What the toolkit delivered to the brightness slider: where it saw the
    // pointer and how many presses it took.
    bool watchingSlider = false;
    wxPoint pointerSeen{-1, -1};
    int pressesSeen = 0;
    wxPoint thumbCentre{-1, -1};
    int dragOffset = 0;
    bool buttonHeld = false;
};

TEST_F(MainWindowFixture, HasTheMenusAndPanesOfTheProgram)
{
    struct Item
    {
        const char* menu;
        const char* label; // as shown, mnemonic removed
        int id;            // -1: generated
        const char* help;
    };
    const Item items[] = {
        {"File", "Open", wxID_OPEN, "Open an image file."},
        {"File", "Save", wxID_SAVE, "Save the image."},
        {"File", "Save As", wxID_SAVEAS, "Save the image to a different filename."},
        {"File", "Close", wxID_CLOSE, "Close the current image."},
        {"File", "Exit", wxID_EXIT, "Exit this program"},
        {"Edit", "Undo", wxID_UNDO, "Undo"},
        {"Edit", "Redo", wxID_REDO, "Redo"},
        {"View", "File Toolbar", -1, "Show/hide the file toolbar"},
        {"View", "Edit Toolbar", -1, "Show/hide the edit toolbar"},
        {"View", "Image Toolbar", -1, "Show/hide the image toolbar"},
        {"View", "Zoom Toolbar", -1, "Show/hide the zoom toolbar"},
        {"View", "View Control Panel", -1, "Show/hide the view control panel"},
        {"View", "Colour Adjust Panel", -1, "Show/hide the colour adjust panel"},
        {"View", "Colour Mapping Panel", -1, "Show/hide the colour mapping panel"},
        {"View", "Load GUI Layout", -1, "Load the layout of the toolboxes and panels from disk."},
        {"View", "Save GUI Layout", -1,
         "Saves the layout of the toolboxes and panels to disk (becomes the new default layout)."},
        {"View", "Save GUI Layout As", -1, "Saves the layout of the toolboxes and panels to a chosen file."},
        {"View", "Reload GUI Layout", -1, "Reloads the last loaded layout from disk."},
        {"View", "Reset GUI Layout", -1,
         "Resets the layout of the toolboxes and panels to the original \"factory\" configuration."},
        {"Help", "User Manual", wxID_HELP_CONTENTS, "Show the user manual."},
        {"Help", "Video Tutorials", -1, "Show the getting started tutorial."},
        {"Help", "Getting Started Tutorial", -1, "Show the getting started tutorial."},
        {"Help", "Extended Tutorials", -1, "Show the extended tutorials menu page."},
        {"Help", "Open Sample Image", -1, "Open a sample image (from the tutorials)."},
        {"Help", "Support Forum", -1, "Visit the support forum."},
        {"Help", "Give Feedback", -1, "Give feedback, and help us to improve this software."},
        {"Help", "Check for Updates", -1, "Check for updates online."},
        {"Help", "About", wxID_ABOUT, "Show information about this program."},
    };
    wxMenuBar* bar = window->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    for (const Item& item : items) {
        SCOPED_TRACE(item.label);
        wxMenu* menu = bar->GetMenu(bar->FindMenu(item.menu));
        ASSERT_NE(menu, nullptr);
        const int id = menu->FindItem(item.label);
        ASSERT_NE(id, wxNOT_FOUND);
        if (item.id != -1)
            EXPECT_EQ(id, item.id);
        else
            EXPECT_LT(id, 0); // generated ids are negative
        EXPECT_EQ(menu->GetHelpString(id), item.help);
    }
    // The View items double as the ids of the panes they show; the image
    // toolbar keeps an id of its own.
    EXPECT_EQ(window->getColourAdjustPanel()->GetId(), window->getViewMenu()->FindItem("Colour Adjust Panel"));
    EXPECT_EQ(window->getColourMappingPanel()->GetId(), window->getViewMenu()->FindItem("Colour Mapping Panel"));
    EXPECT_EQ(window->getZoomToolBar()->GetId(), window->getViewMenu()->FindItem("Zoom Toolbar"));
    EXPECT_NE(window->getImageToolBar()->GetId(), window->getViewMenu()->FindItem("Image Toolbar"));

    struct Pane
    {
        const char* name;
        bool present;
    };
    const Pane panes[] = {{"MainIDP", true},           {"FileToolBar", true},       {"EditToolBar", true},
                          {"ImageToolBar", true},      {"ZoomToolBar", true},       {"ViewControlPanel", true},
                          {"ColourAdjustPanel", true}, {"ColourMappingPanel", true}};
    for (const Pane& pane : panes) {
        SCOPED_TRACE(pane.name);
        EXPECT_EQ(window->getDockManager().GetPane(pane.name).IsOk(), pane.present);
    }
    // The panes were added in the order of the table above; the four
    // toolbars share the top dock's first row.
    std::vector<wxString> order;
    const wxAuiPaneInfoArray& all = window->getDockManager().GetAllPanes();
    for (std::size_t i = 0; i < all.GetCount(); ++i)
        order.push_back(all.Item(i).name);
    EXPECT_EQ(order, (std::vector<wxString>{"MainIDP", "FileToolBar", "EditToolBar", "ImageToolBar", "ZoomToolBar",
                                            "ViewControlPanel", "ColourAdjustPanel", "ColourMappingPanel"}));
    for (const char* name : {"ImageToolBar", "ZoomToolBar"}) {
        SCOPED_TRACE(name);
        const wxAuiPaneInfo& pane = window->getDockManager().GetPane(name);
        EXPECT_TRUE(pane.IsToolbar());
        EXPECT_EQ(pane.dock_direction, wxAUI_DOCK_TOP);
        EXPECT_EQ(pane.dock_layer, 10);
        EXPECT_EQ(pane.dock_row, 0);
        EXPECT_FALSE(pane.HasCloseButton());
        EXPECT_TRUE(pane.IsFloatable());
        EXPECT_TRUE(pane.IsShown());
    }
    // With the image's buffers ready every image control is enabled.
    EXPECT_TRUE(window->getZoomToolBar()->IsEnabled());
    EXPECT_TRUE(window->getViewControlPanel()->IsEnabled());
    EXPECT_TRUE(window->getImageToolBar()->IsEnabled());
    EXPECT_TRUE(window->getImageToolBar()->GetToolEnabled(window->getImageToolBar()->getCropToolId()));
    EXPECT_EQ(window->getDockManager().GetPane("ColourAdjustPanel").caption, "Colour Adjust");
    EXPECT_TRUE(window->getColourAdjustPanel()->IsEnabled());
    EXPECT_EQ(window->getDockManager().GetPane("ColourMappingPanel").caption, "Colour Mappings");
    EXPECT_TRUE(window->getColourMappingPanel()->IsEnabled());
    EXPECT_FALSE(bar->IsEnabled(wxID_SAVE)); // nothing saved yet
    EXPECT_TRUE(bar->IsEnabled(wxID_SAVEAS));
}

TEST_F(MainWindowFixture, TheBrightnessSliderBrightensTheDisplayAndCtrlZTakesItBack)
{
    const wxColour before = centrePixel();
    dragBrightness(200);
    ASSERT_TRUE(GUITest::waitFor([&] { return centrePixel().Red() > before.Red() + 10; }, 5000))
        << "centre pixel stayed at " << centrePixel().GetAsString().utf8_string();
    const wxColour brighter = centrePixel();
    EXPECT_GT(brighter.Green(), before.Green());
    EXPECT_GT(brighter.Blue(), before.Blue());
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Brightness Adjust");
    EXPECT_EQ(window->GetMenuBar()->GetLabel(wxID_UNDO), wxString("Undo Brightness Adjust\tCtrl+Z"));

    window->Raise();
    window->getDisplayPanel()->getCanvas()->SetFocus();
    GUITest::pumpFor(100);
    wxUIActionSimulator input;
    input.Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(GUITest::waitFor([] { return globalUndoStack.getRedoCount() == 1; }, 3000));
    GUITest::pumpFor(100);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    ASSERT_TRUE(GUITest::waitFor([&] { return centrePixel() == before; }, 5000))
        << "centre pixel is " << centrePixel().GetAsString().utf8_string() << ", was "
        << before.GetAsString().utf8_string();
    EXPECT_EQ(window->getColourAdjustPanel()->getSlider(GUI::BCA_BRIGHTNESS)->GetValue(), 0);
}

TEST_F(MainWindowFixture, ADraggedSliderMovesTheFittedPreviewAndItsReleaseShowsTheWholeRun)
{
    // Larger than the display, so it opens fitted and the display draws a
    // reduced level: a gradient with a patch, so every step shows.
    const wxString large = wxFileName::CreateTempFileName("lumaret-large") + ".png";
    wxImage picture(1800, 1300);
    for (int y = 0; y < 1300; ++y)
        for (int x = 0; x < 1800; ++x)
            picture.SetRGB(x, y, static_cast<unsigned char>(40 + x / 20), static_cast<unsigned char>(50 + y / 20),
                           static_cast<unsigned char>((x / 100 + y / 100) % 2 ? 140 : 70));
    ASSERT_TRUE(picture.SaveFile(large, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, large.utf8_string()));
    dismissWizard();
    ASSERT_LT(window->getDisplayPanel()->getZoom(), 0.5);
    const std::shared_ptr<GUI::ImagePreviewController> controller = window->getProject()->getPreviewController();
    ASSERT_TRUE(controller);
    GUITest::pumpFor(200);

    wxSlider* slider = brightnessSlider();
    ASSERT_TRUE(pressBrightnessThumb());
    int brightness = centrePixel().Red();
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        // A twentieth of the slider's travel: a step that shows at every
        // pixel of the gradient.
        ASSERT_TRUE(dragHeldThumbTo(slider->GetValue() + 50));
        // Each step shows while the thumb is still held.
        ASSERT_TRUE(GUITest::waitFor([&] { return centrePixel().Red() > brightness + 2; }, 5000))
            << "centre pixel stayed at " << centrePixel().GetAsString().utf8_string() << " with the slider at "
            << slider->GetValue();
        EXPECT_TRUE(controller->isEditPreviewPending());
        EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
        brightness = centrePixel().Red();
    }
    releaseThumb();
    ASSERT_TRUE(GUITest::waitFor([&] { return globalUndoStack.getUndoCount() == 1u; }, 5000));
    // The pointer leaves the slider: its tooltip would show over the
    // display's edge in one screenshot and not in the other.
    input.MouseMove(wxPoint(0, 0));
    ASSERT_TRUE(GUITest::waitFor([&] { return !controller->isEditPreviewPending(); }, 60000));
    // The display is read once it has settled (two reads 200 ms apart agree):
    // the repaints a release or a whole run ask for come late on a loaded
    // machine, and both pictures must be taken at the same point.
    const auto settledScreenshot = [&] {
        wxImage last;
        EXPECT_TRUE(GUITest::waitFor(
            [&] {
                window->getDisplayPanel()->getCanvas()->Update();
                const wxImage first = GUITest::screenshot(window->getDisplayPanel()->getCanvas());
                GUITest::pumpFor(200);
                last = GUITest::screenshot(window->getDisplayPanel()->getCanvas());
                return first.IsOk() && last.IsOk() && first.GetSize() == last.GetSize() &&
                       std::memcmp(first.GetData(), last.GetData(),
                                   std::size_t(first.GetWidth()) * first.GetHeight() * 3) == 0;
            },
            10000));
        return last;
    };
    const wxImage released = settledScreenshot();

    // What the display showed before drags were previewed: a whole run at the
    // same value, then a repaint.
    controller->recalculateEventOccurred();
    const wxImage whole = settledScreenshot();
    ASSERT_TRUE(released.IsOk() && whole.IsOk());
    ASSERT_EQ(released.GetSize(), whole.GetSize());
    EXPECT_EQ(0,
              std::memcmp(released.GetData(), whole.GetData(), std::size_t(whole.GetWidth()) * whole.GetHeight() * 3));
    wxRemoveFile(large);
}

// A scroll during a drag brings the part newly in view up to date before it
// is drawn; after the next step every pixel of the scrolled view, its edges
// among them, is what a whole run at that value shows.
TEST_F(MainWindowFixture, AScrollDuringASliderDragLeavesNoStalePixelsAfterTheNextStep)
{
    // Wider than the display at both zooms; its columns differ, so a column
    // left from an earlier step or from before the scroll shows.
    const wxString large = wxFileName::CreateTempFileName("lumaret-scroll") + ".png";
    wxImage picture(2400, 900);
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 2400; ++x)
            picture.SetRGB(x, y, static_cast<unsigned char>(30 + (x * 7) % 180), static_cast<unsigned char>(60 + y / 8),
                           static_cast<unsigned char>((x / 37) % 2 ? 150 : 60));
    ASSERT_TRUE(picture.SaveFile(large, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, large.utf8_string()));
    dismissWizard();
    const std::shared_ptr<GUI::ImagePreviewController> controller = window->getProject()->getPreviewController();
    ASSERT_TRUE(controller);
    GUI::ImageDisplayPanel* panel = window->getDisplayPanel();
    wxGLCanvas* canvas = panel->getCanvas();
    wxSlider* slider = window->getColourAdjustPanel()->getSlider(GUI::BCA_BRIGHTNESS);
    // A slider event as the toolkit sends it while the thumb moves.
    const auto slide = [&](wxEventType type, int value) {
        slider->SetValue(value);
        wxScrollEvent event(type, slider->GetId(), slider->GetValue(), wxHORIZONTAL);
        event.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(event);
    };
    // The display's horizontal scrollbar moved to `position`.
    const auto scrollTo = [&](int position) {
        wxScrollWinEvent event(wxEVT_SCROLLWIN_THUMBTRACK, position, wxHORIZONTAL);
        event.SetEventObject(panel);
        panel->GetEventHandler()->ProcessEvent(event);
    };
    const auto settledScreenshot = [&] {
        wxImage last;
        EXPECT_TRUE(GUITest::waitFor(
            [&] {
                canvas->Update();
                const wxImage first = GUITest::screenshot(canvas);
                GUITest::pumpFor(200);
                last = GUITest::screenshot(canvas);
                return first.IsOk() && last.IsOk() && first.GetSize() == last.GetSize() &&
                       std::memcmp(first.GetData(), last.GetData(),
                                   std::size_t(first.GetWidth()) * first.GetHeight() * 3) == 0;
            },
            10000));
        return last;
    };

    struct Case
    {
        const char* name;
        double zoom;
    };
    const Case cases[] = {{"100 %", 1.0}, {"70 %, drawn filtered from the full-size level", 0.7}};
    int value = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Zoomed about the middle of the picture: there is room on both sides.
        panel->setZoom(-1, -1, row.zoom);
        GUITest::pumpFor(100);
        const int client = canvas->GetClientSize().x;
        ASSERT_GT(2400 * row.zoom, client * 1.5);

        slide(wxEVT_SCROLL_THUMBTRACK, value += 10);
        double vx = 0, vy = 0, vw = 0, vh = 0, vs = 0;
        const bool viewed = panel->getViewedImageRegion(&vx, &vy, &vw, &vh, &vs);
        ASSERT_TRUE(controller->isEditPreviewPending())
            << "zoom " << panel->getZoom() << " viewed " << viewed << " " << vx << " " << vy << " " << vw << " " << vh
            << " " << vs << " slider " << slider->GetValue();
        settledScreenshot();
        // Right by a third of a screen, then the next step.
        scrollTo(panel->GetScrollPos(wxHORIZONTAL) + client / 3);
        GUITest::pumpFor(100);
        slide(wxEVT_SCROLL_THUMBTRACK, value += 10);
        ASSERT_TRUE(controller->isEditPreviewPending());
        const wxImage step = settledScreenshot();

        // The release at the same value leaves the whole run on screen, once
        // its pieces are made.
        slide(wxEVT_SCROLL_THUMBRELEASE, value);
        slide(wxEVT_SCROLL_CHANGED, value);
        ASSERT_TRUE(GUITest::waitFor([&] { return !controller->isEditPreviewPending(); }, 60000));
        const wxImage whole = settledScreenshot();
        ASSERT_TRUE(step.IsOk() && whole.IsOk());
        ASSERT_EQ(step.GetSize(), whole.GetSize());
        // Column by column, so a failure names where the stale pixels are.
        int firstStale = -1;
        for (int x = 0; x < whole.GetWidth() && firstStale < 0; ++x)
            for (int y = 0; y < whole.GetHeight(); ++y)
                if (GUITest::pixelAt(step, wxPoint(x, y)) != GUITest::pixelAt(whole, wxPoint(x, y))) {
                    firstStale = x;
                    break;
                }
        EXPECT_EQ(firstStale, -1) << "of " << whole.GetWidth() << " columns";
    }
    wxRemoveFile(large);
}

TEST_F(MainWindowFixture, TheFileToolbarsHelpToolOpensTheUserManual)
{
    std::vector<std::string> launched;
    const GUI::BrowserOpener previous = GUI::setBrowserOpener([&](const wxString& url) {
        launched.push_back(url.utf8_string());
        return true;
    });
    wxAuiToolBar* tools = window->getFileToolBar();
    ASSERT_NE(tools->FindTool(wxID_HELP_CONTENTS), nullptr);
    EXPECT_EQ(tools->GetToolShortHelp(wxID_HELP_CONTENTS), "Show the user manual.");
    EXPECT_TRUE(tools->GetToolEnabled(wxID_HELP_CONTENTS));

    // The tool's command, as a click on it sends it.
    wxCommandEvent click(wxEVT_TOOL, wxID_HELP_CONTENTS);
    click.SetEventObject(tools);
    tools->ProcessWindowEvent(click);
    GUI::setBrowserOpener(previous);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_NE(launched[0].find("index.html"), std::string::npos) << launched[0];
}

TEST_F(MainWindowFixture, TheEditToolbarUndoesExactlyOneEntry)
{
    window->getColourAdjustPanel()->setBrightness(true, 0.1f, true);
    window->getColourAdjustPanel()->setSaturation(true, 0.5f, true);
    ASSERT_EQ(globalUndoStack.getUndoCount(), 2u);

    // The tool's command, as a click on it sends it.
    wxCommandEvent click(wxEVT_TOOL, wxID_UNDO);
    click.SetEventObject(window->getEditToolBar());
    window->getEditToolBar()->ProcessWindowEvent(click);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getRedoCount(), 1u);
    EXPECT_EQ(window->getColourAdjustPanel()->getModel().getValue(GUI::BCA_SATURATION), 1.0f);
    EXPECT_EQ(window->getColourAdjustPanel()->getModel().getValue(GUI::BCA_BRIGHTNESS), 0.1f);

    // The Edit menu's command (also what Ctrl+Z sends) undoes one as well.
    wxCommandEvent menu(wxEVT_MENU, wxID_UNDO);
    window->ProcessWindowEvent(menu);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    EXPECT_EQ(globalUndoStack.getRedoCount(), 2u);
}

TEST_F(MainWindowFixture, UndoAndRedoFromTheToolbarAndTheMenuFinishAnUnfinishedDragFirst)
{
    GUI::BasicColourAdjustPanel* panel = window->getColourAdjustPanel();
    const GUI::BasicColourAdjustModel& model = panel->getModel();
    panel->setBrightness(true, 0.5f, true);
    panel->setContrast(true, 2.0f, false); // the slider is still held

    wxCommandEvent click(wxEVT_TOOL, wxID_UNDO);
    click.SetEventObject(window->getEditToolBar());
    window->getEditToolBar()->ProcessWindowEvent(click);
    EXPECT_EQ(model.getValue(GUI::BCA_CONTRAST), 1.0f);
    EXPECT_EQ(model.getValue(GUI::BCA_BRIGHTNESS), 0.5f);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Brightness Adjust");
    EXPECT_EQ(globalUndoStack.getRedoDescription(), "Contrast Adjust");

    // A new drag, unfinished, then the menu's Redo: the drag is kept as the
    // newest edit, and the undone contrast change cannot come back over it.
    panel->setSaturation(true, 0.5f, false);
    wxCommandEvent menu(wxEVT_MENU, wxID_REDO);
    window->ProcessWindowEvent(menu);
    EXPECT_EQ(model.getValue(GUI::BCA_SATURATION), 0.5f);
    EXPECT_EQ(model.getValue(GUI::BCA_CONTRAST), 1.0f);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 2u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Saturation Adjust");
    EXPECT_EQ(globalUndoStack.getRedoCount(), 0u);
    EXPECT_EQ(window->GetMenuBar()->GetLabel(wxID_UNDO), wxString("Undo Saturation Adjust\tCtrl+Z"));
}

TEST_F(MainWindowFixture, SavingWritesTheCorrectedPicture)
{
    const wxString neutralPath = wxFileName::CreateTempFileName("lumaret-neutral") + ".png";
    const wxString greyPath = wxFileName::CreateTempFileName("lumaret-grey") + ".png";

    prompt->savePath = neutralPath.utf8_string();
    wxCommandEvent saveAs(wxEVT_MENU, wxID_SAVEAS);
    window->ProcessWindowEvent(saveAs);
    EXPECT_TRUE(window->GetMenuBar()->IsEnabled(wxID_SAVE));

    window->getColourAdjustPanel()->setSaturation(true, 0.0f, true);
    prompt->savePath = greyPath.utf8_string();
    window->ProcessWindowEvent(saveAs);

    wxImage original(photo, wxBITMAP_TYPE_PNG);
    wxImage neutral(neutralPath, wxBITMAP_TYPE_PNG);
    wxImage grey(greyPath, wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(neutral.IsOk());
    ASSERT_TRUE(grey.IsOk());
    ASSERT_EQ(neutral.GetSize(), original.GetSize());
    ASSERT_EQ(grey.GetSize(), original.GetSize());
    int worstNeutral = 0;
    int worstGrey = 0;
    for (int y = 0; y < original.GetHeight(); ++y)
        for (int x = 0; x < original.GetWidth(); ++x) {
            worstNeutral = std::max({worstNeutral, std::abs(neutral.GetRed(x, y) - original.GetRed(x, y)),
                                     std::abs(neutral.GetGreen(x, y) - original.GetGreen(x, y)),
                                     std::abs(neutral.GetBlue(x, y) - original.GetBlue(x, y))});
            // Saturation 0 leaves no colour: the three channels agree.
            worstGrey = std::max({worstGrey, std::abs(grey.GetRed(x, y) - grey.GetGreen(x, y)),
                                  std::abs(grey.GetGreen(x, y) - grey.GetBlue(x, y))});
        }
    EXPECT_LE(worstNeutral, 1);
    EXPECT_LE(worstGrey, 1);
    // The warm patch stays lighter than the cool corner after greying.
    EXPECT_GT(grey.GetRed(80, 60), grey.GetRed(0, 0));
    wxRemoveFile(neutralPath);
    wxRemoveFile(greyPath);
}

TEST_F(MainWindowFixture, ClosingWithUnsavedChangesAsksOnce)
{
    window->getColourAdjustPanel()->setHue(true, 30.0f, false); // still being edited
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_CANCEL};
    EXPECT_FALSE(window->Close(false));
    GUITest::pumpEvents();
    ASSERT_EQ(prompt->questions.size(), 1u);
    EXPECT_EQ(prompt->questions[0].rfind("Closing: The current image has unsaved changes.", 0), 0u);
    // The edit that was in progress is in the history, not lost.
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Hue Adjust");
    EXPECT_TRUE(window->getProject()->isImageOpen());
    EXPECT_TRUE(window->IsShown());
}

TEST_F(MainWindowFixture, ClosingTheImageLeavesNoGroupOpenAndNoEditPending)
{
    globalUndoStack.pushSubStack(std::make_shared<GUI::UndoStack>("Group"));
    window->getColourAdjustPanel()->setContrast(true, 1.5f, true);
    window->getColourAdjustPanel()->setExposure(true, 1.2f, false); // still being edited
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};

    wxCommandEvent closeImage(wxEVT_MENU, wxID_CLOSE);
    window->ProcessWindowEvent(closeImage);

    EXPECT_EQ(prompt->questions.size(), 1u);
    EXPECT_FALSE(window->getProject()->isImageOpen());
    EXPECT_FALSE(globalUndoStack.popSubStack()); // no group left open
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    // Nothing of the closed image is recorded later.
    window->getColourAdjustPanel()->commitPendingUndo();
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    EXPECT_FALSE(window->getColourAdjustPanel()->IsEnabled());
    EXPECT_FALSE(window->getColourMappingPanel()->IsEnabled());
    EXPECT_FALSE(window->getZoomToolBar()->IsEnabled());
    EXPECT_FALSE(window->getViewControlPanel()->IsEnabled());
    EXPECT_FALSE(window->getImageToolBar()->IsEnabled());
    EXPECT_FALSE(window->getImageToolBar()->GetToolEnabled(window->getImageToolBar()->getCropToolId()));
    EXPECT_FALSE(window->GetMenuBar()->IsEnabled(wxID_SAVEAS));
}

TEST_F(MainWindowFixture, TheFrameClosesItsProjectBeforeItsSubsystemsGoAndHoldsItAlone)
{
    // The image's wizard is up, as after every open.
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, photo.utf8_string()));
    ASSERT_NE(window->getImageWizard(), nullptr);
    struct Watcher : GUI::ImageProjectListener
    {
        LumaretWindow* frame = nullptr;
        int closes = 0;
        bool wizardThere = false;
        bool pictureGone = false;
        void imageClosed(GUI::ImageProject* closed) override
        {
            ++closes;
            wizardThere = frame->getImageWizard() != nullptr;
            pictureGone = !closed->isImageOpen() && !closed->getOutputImage();
        }
    } watcher;
    watcher.frame = window;
    const std::weak_ptr<GUI::ImageProject> project = window->getProject();
    window->getProject()->addListener(&watcher);
    // The geometry tools are in use: the Crop and Rotate tools on the
    // picture, the scale, crop and rotate window shown.
    GUI::ImageToolBar* toolbar = window->getImageToolBar();
    for (const int tool : {toolbar->getCropToolId(), toolbar->getRotateToolId(), toolbar->getScaleToolId()})
        GUITest::clickTool(toolbar, tool);
    ASSERT_TRUE(toolbar->isCropActive());
    ASSERT_TRUE(toolbar->isRotateActive());
    ASSERT_TRUE(toolbar->getDialog()->IsShown());
    // With the wizard up and the geometry tools in use, the frame is the
    // project's only holder.
    EXPECT_EQ(window->getProject().use_count(), 1) << "the frame is not the project's only holder";
    // The frame's own end has run when it tells of its destruction; its
    // windows (the toolbar, the scale window, the display with the tools on
    // it) go after that. Whatever still held the project then would keep it
    // beyond its frame.
    bool toldOfItsEnd = false;
    bool expiredWithTheFrame = false;
    wxWindow* const frame = window;
    frame->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        // Its windows' destructions reach it too.
        if (event.GetWindow() == frame) {
            toldOfItsEnd = true;
            expiredWithTheFrame = project.expired();
        }
        event.Skip();
    });

    window->Destroy();
    window = nullptr;
    GUITest::pumpEvents();
    EXPECT_EQ(watcher.closes, 1);
    EXPECT_TRUE(watcher.wizardThere) << "the subsystems went before the project was closed";
    EXPECT_TRUE(watcher.pictureGone);
    ASSERT_TRUE(toldOfItsEnd);
    EXPECT_TRUE(expiredWithTheFrame) << "the frame's windows held the project";
    EXPECT_TRUE(project.expired());
}

TEST_F(MainWindowFixture, AFileThatFailsToLoadIsReportedAndTheProgramGoesOn)
{
    window->openImageAfterFirstPaint("/nonexistent/folder/photo.jpg");
    // The file is looked for while the window goes on working.
    ASSERT_TRUE(GUITest::waitFor([this] { return !prompt->errors.empty(); }, 20000));
    ASSERT_EQ(prompt->errors.size(), 1u);
    EXPECT_EQ(prompt->errors[0].rfind("An exception occurred: ", 0), 0u);
    EXPECT_FALSE(window->getProject()->isImageOpen());
    EXPECT_FALSE(window->GetMenuBar()->IsEnabled(wxID_CLOSE));
    EXPECT_FALSE(window->getColourAdjustPanel()->IsEnabled());
    EXPECT_TRUE(window->IsShown());
}

TEST_F(MainWindowFixture, ViewItemsAndPaneCloseButtonsFollowEachOther)
{
    wxMenu* view = window->getViewMenu();
    const int item = view->FindItem("Colour Adjust Panel");
    wxAuiPaneInfo& pane = window->getDockManager().GetPane("ColourAdjustPanel");
    ASSERT_TRUE(view->IsChecked(item));

    view->Check(item, false);
    wxCommandEvent hide(wxEVT_MENU, item);
    hide.SetInt(0);
    window->ProcessWindowEvent(hide);
    EXPECT_FALSE(pane.IsShown());
    EXPECT_FALSE(window->getColourAdjustPanel()->IsShownOnScreen());

    view->Check(item, true);
    wxCommandEvent show(wxEVT_MENU, item);
    show.SetInt(1);
    window->ProcessWindowEvent(show);
    EXPECT_TRUE(pane.IsShown());

    // The pane's close button: the dock manager hides the pane and the View
    // item follows.
    wxAuiManagerEvent close(wxEVT_AUI_PANE_CLOSE);
    close.SetManager(&window->getDockManager());
    close.SetPane(&pane);
    window->ProcessWindowEvent(close);
    EXPECT_FALSE(view->IsChecked(item));
}

/// A 480 x 320 landscape: a sky gradient, a warm sun disc and darker ground.
wxImage makeLandscape()
{
    wxImage image(480, 320);
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x) {
            const int dx = x - 340;
            const int dy = y - 90;
            if (dx * dx + dy * dy < 40 * 40)
                image.SetRGB(x, y, 250, 210, 120);
            else if (y < 200)
                image.SetRGB(x, y, static_cast<unsigned char>(90 + y / 4), static_cast<unsigned char>(140 + y / 4),
                             static_cast<unsigned char>(210 - y / 8));
            else
                image.SetRGB(x, y, static_cast<unsigned char>(70 + (x % 40)), static_cast<unsigned char>(110 - y / 8),
                             static_cast<unsigned char>(50));
        }
    return image;
}

TEST_F(MainWindowFixture, ShowsALargerPhotographAtFullSizeInTheMiddle)
{
    const wxString path = wxFileName::CreateTempFileName("lumaret-landscape") + ".png";
    ASSERT_TRUE(makeLandscape().SaveFile(path, wxBITMAP_TYPE_PNG));
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, path.utf8_string()));
    dismissWizard();
    window->getColourAdjustPanel()->setSaturation(true, 1.3f, true);
    GUITest::pumpFor(300);

    // At 100 % the sun's centre lies 100 pixels right of and 70 above the
    // canvas centre, and stays warm and light.
    wxWindow* canvas = window->getDisplayPanel()->getCanvas();
    const wxImage shot = GUITest::screenshot(canvas);
    ASSERT_TRUE(shot.IsOk());
    const wxColour sun = GUITest::pixelAt(shot, wxPoint(shot.GetWidth() / 2 + 100, shot.GetHeight() / 2 - 70));
    EXPECT_GT(sun.Red(), 230);
    EXPECT_GT(sun.Red(), sun.Blue() + 100);
    EXPECT_DOUBLE_EQ(window->getDisplayPanel()->getZoom(), 1.0);

    // The picture of the README.
    EXPECT_FALSE(GUITest::saveScreenshot(GUITest::screenshot(window), "lumaret-main-window").empty());
    wxRemoveFile(path);
}

TEST_F(MainWindowFixture, EveryViewItemShowsAndHidesItsPane)
{
    struct Row
    {
        const char* item;
        const char* pane;
    };
    const Row rows[] = {{"File Toolbar", "FileToolBar"},
                        {"Edit Toolbar", "EditToolBar"},
                        {"Image Toolbar", "ImageToolBar"},
                        {"Zoom Toolbar", "ZoomToolBar"},
                        {"View Control Panel", "ViewControlPanel"},
                        {"Colour Adjust Panel", "ColourAdjustPanel"},
                        {"Colour Mapping Panel", "ColourMappingPanel"}};
    wxMenu* view = window->getViewMenu();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        const int item = view->FindItem(row.item);
        ASSERT_NE(item, wxNOT_FOUND);
        wxAuiPaneInfo& pane = window->getDockManager().GetPane(row.pane);
        ASSERT_TRUE(pane.IsOk());
        for (bool checked : {false, true}) {
            view->Check(item, checked);
            wxCommandEvent toggle(wxEVT_MENU, item);
            toggle.SetInt(checked ? 1 : 0);
            window->ProcessWindowEvent(toggle);
            EXPECT_EQ(pane.IsShown(), checked);
            EXPECT_EQ(pane.window->IsShown(), checked);
        }
    }
}

TEST_F(MainWindowFixture, TheCropAndRotateToolsWorkOnTheDisplayAndAnOpenSwitchesThemOff)
{
    GUI::ImageToolBar* tools = window->getImageToolBar();
    GUI::ScaleCropRotateDialog* dialog = tools->getDialog();
    const GUI::GestureGUIEngine* engine = window->getDisplayPanel()->getGestureGUIEngine().get();
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(engine, nullptr);
    EXPECT_FALSE(dialog->IsShown());
    // The dialog belongs to the main window's tree, not to the toolbar.
    EXPECT_EQ(dialog->GetParent(), window);

    GUITest::clickTool(tools, tools->getCropToolId());
    EXPECT_TRUE(tools->GetToolToggled(tools->getCropToolId()));
    EXPECT_EQ(tools->getCropLayer()->getGestureGUIEngine(), engine);
    GUITest::clickTool(tools, tools->getRotateToolId());
    EXPECT_TRUE(tools->GetToolToggled(tools->getRotateToolId()));
    EXPECT_EQ(tools->getRotateLayer()->getGestureGUIEngine(), engine);
    GUITest::clickTool(tools, tools->getScaleToolId());
    ASSERT_TRUE(dialog->IsShown());

    // The open dialog cancelled: the dialog comes back, the tools stay on.
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    EXPECT_FALSE(openFromFileMenu(*window, *prompt, std::string()));
    // At a person's pace: wxGTK maps a top-level window asynchronously, and a
    // hide that overtakes the map of an earlier show is undone by that map.
    GUITest::pumpFor(300);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_TRUE(tools->isCropActive());
    EXPECT_TRUE(tools->isRotateActive());

    // A successful open: both tools off and off the display, the dialog
    // stays hidden.
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, photo.utf8_string()));
    EXPECT_FALSE(dialog->IsShown());
    GUITest::pumpFor(300);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(tools->GetToolToggled(tools->getCropToolId()));
    EXPECT_FALSE(tools->GetToolToggled(tools->getRotateToolId()));
    EXPECT_NE(tools->getCropLayer()->getGestureGUIEngine(), engine);
    EXPECT_NE(tools->getRotateLayer()->getGestureGUIEngine(), engine);

    // An open that fails leaves the dialog hidden.
    GUITest::clickTool(tools, tools->getScaleToolId());
    ASSERT_TRUE(dialog->IsShown());
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    prompt->errors.clear();
    EXPECT_FALSE(openFromFileMenu(*window, *prompt, "/nonexistent/folder/photo.jpg"));
    EXPECT_EQ(prompt->errors.size(), 1u);
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(MainWindowFixture, TheZoomToolbarZoomsTheDisplayAndAWidePictureOpensFitted)
{
    GUI::ZoomToolBar* zoom = window->getZoomToolBar();
    wxComboBox* combo = zoom->getComboBox();
    ASSERT_NE(combo, nullptr);
    const struct
    {
        int item;
        double zoom;
    } rows[] = {{9, 1.5}, {3, 0.1}, {7, 1.0}}; // "150%", "10%", "100%"
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        combo->SetSelection(row.item);
        wxCommandEvent choice(wxEVT_COMBOBOX, combo->GetId());
        choice.SetEventObject(combo);
        choice.SetInt(row.item);
        combo->HandleWindowEvent(choice);
        EXPECT_DOUBLE_EQ(window->getDisplayPanel()->getZoom(), row.zoom);
    }

    // 2400 pixels are wider than any panel on a 1280-pixel screen.
    const wxString wide = wxFileName::CreateTempFileName("lumaret-wide") + ".png";
    wxImage strip(2400, 150);
    strip.SetRGB(wxRect(0, 0, 2400, 150), 120, 130, 140);
    ASSERT_TRUE(strip.SaveFile(wide, wxBITMAP_TYPE_PNG));
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, wide.utf8_string()));
    EXPECT_EQ(combo->GetSelection(), 2); // "Fit to window"
    const double fit = window->getDisplayPanel()->getZoom();
    const wxSize client = window->getDisplayPanel()->GetClientSize();
    EXPECT_LE(2400 * fit, client.x + 1e-9);
    EXPECT_GT(2400 * fit, 0.9 * client.x);

    // A picture that fits opens at 100 %.
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, photo.utf8_string()));
    EXPECT_DOUBLE_EQ(window->getDisplayPanel()->getZoom(), 1.0);
    wxRemoveFile(wide);
}

bool isGrey(const wxColour& colour)
{
    return std::abs(colour.Red() - colour.Green()) <= 3 && std::abs(colour.Green() - colour.Blue()) <= 3;
}

TEST_F(MainWindowFixture, TheSeeThroughWindowShowsTheUncorrectedPictureAroundThePointer)
{
    auto renderer = std::dynamic_pointer_cast<GUI::IDPWindowRenderer>(window->getDisplayPanel()->getRenderer());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(window->getViewControlPanel()->getRendererCount(), 1u);
    EXPECT_EQ(window->getViewControlPanel()->getCurrentIndex(), 0);
    EXPECT_EQ(renderer->getPanel(), window->getDisplayPanel());
    EXPECT_EQ(renderer->getDisplayMode(), 0);

    // The corrected picture is grey; the photograph (160 x 120, at 100 % in
    // the middle) is not.
    window->getColourAdjustPanel()->setSaturation(true, 0.0f, true);
    wxWindow* canvas = window->getDisplayPanel()->getCanvas();
    const wxSize size = canvas->GetClientSize();
    const wxPoint centre(size.x / 2, size.y / 2);
    const auto pixel = [&](wxPoint where) {
        const wxImage shot = GUITest::screenshot(canvas);
        return shot.IsOk() ? GUITest::pixelAt(shot, where) : wxColour(0, 0, 0);
    };
    const wxPoint nearLeft = centre + wxPoint(-60, 0);
    const wxPoint farRight = centre + wxPoint(70, 0);
    ASSERT_TRUE(GUITest::waitFor([&] { return isGrey(pixel(nearLeft)) && isGrey(pixel(farRight)); }, 5000));

    // The pointer at the photograph's left edge: the window (radius 100)
    // shows the original colours there, the rest stays corrected.
    // Moved with real input: a synthetic motion would race the real pointer,
    // which an earlier test may have left over a window of this one.
    wxUIActionSimulator input;
    input.MouseMove(canvas->ClientToScreen(centre + wxPoint(-80, 0)));
    ASSERT_TRUE(GUITest::waitFor([&] { return !isGrey(pixel(nearLeft)); }, 5000))
        << "pixel near the pointer is " << pixel(nearLeft).GetAsString().utf8_string();
    // Column 20, row 60 of the photograph: (70, 100, 110).
    const wxColour original = pixel(nearLeft);
    EXPECT_NEAR(original.Red(), 70, 4);
    EXPECT_NEAR(original.Blue(), 110, 4);
    EXPECT_TRUE(isGrey(pixel(farRight)));
}

TEST(LumaretWindowStart, WorkHeldForTheFirstPaintRunsAfterItAndTheGraphicsCheckInOrder)
{
    const wxString folder = wxFileName::CreateTempFileName("lumaret-config");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxFileName::Mkdir(folder, wxS_DIR_DEFAULT));
    wxSetEnv("XDG_CONFIG_HOME", folder);
    auto prompt = std::make_shared<AnsweringPrompt>();
    auto* window = new LumaretWindow("Lumaret", wxSize(700, 500), prompt);
    // As the program holds back its update check.
    std::vector<std::string> ran;
    bool processingReady = false;
    window->callAfterFirstPaint([&] {
        ran.push_back("first");
        processingReady = window->isProcessingReady();
    });
    window->callAfterFirstPaint([&] { ran.push_back("second"); });
    // Not shown, so never painted: nothing runs.
    GUITest::pumpFor(200);
    EXPECT_TRUE(ran.empty());

    ASSERT_TRUE(GUITest::showAndWait(window));
    ASSERT_TRUE(GUITest::waitFor([&] { return ran.size() >= 2; }, 10000));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(processingReady);
    window->Destroy();
    GUITest::pumpEvents();
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST(LumaretWindowStart, ACorruptDefaultLayoutIsReportedOnceAndTheFactoryLayoutKept)
{
    const wxString folder = wxFileName::CreateTempFileName("lumaret-config");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/Lumaret", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    wxSetEnv("XDG_CONFIG_HOME", folder);
    {
        wxFFile corrupt(folder + "/Lumaret/LumaretGUILayout.cfg", "w");
        corrupt.Write("[Window]\nWidth=300\n");
    }
    auto prompt = std::make_shared<AnsweringPrompt>();
    auto* window = new LumaretWindow("Lumaret", wxSize(700, 500), prompt);
    // Set aside, so that the next start does not meet it again.
    const std::string layoutFile = (folder + "/Lumaret/LumaretGUILayout.cfg").utf8_string();
    EXPECT_EQ(prompt->errors,
              std::vector<std::string>{"An exception occurred.: The default GUI layout file was corrupt.\n\nThe "
                                       "layout file \"" +
                                       layoutFile +
                                       "\" could not be read. It was kept beside it as "
                                       "\"LumaretGUILayout.cfg.corrupt\", and Lumaret starts with the default "
                                       "layout."});
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(layoutFile)));
    wxFFile kept(wxString::FromUTF8(layoutFile + ".corrupt"), "r");
    wxString keptText;
    ASSERT_TRUE(kept.IsOpened());
    kept.ReadAll(&keptText);
    EXPECT_EQ(keptText, "[Window]\nWidth=300\n");
    EXPECT_EQ(window->getLayoutFiles().getLastLoadedPerspective(), window->getLayoutFiles().getFactoryPerspective());
    EXPECT_FALSE(window->getColourAdjustPanel()->IsEnabled());
    EXPECT_FALSE(window->GetMenuBar()->IsEnabled(wxID_CLOSE));

    // A layout saved over it is read by the next window.
    window->getDockManager().GetPane("ViewControlPanel").Hide();
    window->getDockManager().Update();
    window->saveGUILayout(GUILayoutFiles::getUserDefaultFile());
    window->Destroy();
    GUITest::pumpEvents();

    auto* next = new LumaretWindow("Lumaret", wxSize(700, 500), prompt);
    EXPECT_EQ(prompt->errors.size(), 1u);
    EXPECT_FALSE(next->getDockManager().GetPane("ViewControlPanel").IsShown());
    EXPECT_NE(next->getLayoutFiles().getLastLoadedPerspective(), next->getLayoutFiles().getFactoryPerspective());
    next->Destroy();
    GUITest::pumpEvents();
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

TEST(LumaretWindowStart, CorruptSettingsAndLayoutFilesAreToldInOneMessageAndBothSetAside)
{
    const wxString folder = wxFileName::CreateTempFileName("lumaret-config");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/Lumaret", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    wxSetEnv("XDG_CONFIG_HOME", folder);
    const wxString settingsFile = folder + "/Lumaret/Lumaret.conf";
    const wxString layoutFile = folder + "/Lumaret/LumaretGUILayout.cfg";
    {
        wxFFile(settingsFile, "w").Write("UploadKey=0123\nthis line is broken\n");
        wxFFile(settingsFile + ".corrupt", "w").Write("an earlier copy");
        wxFFile(layoutFile, "w").Write("[Window]\nWidth=300\n");
    }

    // As the program starts: the settings first, then the window.
    struct CollectLog : wxLog
    {
        int errors = 0;
        void DoLogRecord(wxLogLevel level, const wxString&, const wxLogRecordInfo&) override
        {
            errors += level <= wxLOG_Error ? 1 : 0;
        }
    } log;
    wxLog* const previousLog = wxLog::SetActiveTarget(&log);
    wxString note;
    std::unique_ptr<wxFileConfig> config(StartFiles::openSettings(settingsFile, &note));
    wxLog::SetActiveTarget(previousLog);
    EXPECT_EQ(log.errors, 0) << "the parser's own text is not shown";
    wxString key;
    EXPECT_FALSE(config->Read("UploadKey", &key)) << "the settings start empty";

    auto prompt = std::make_shared<AnsweringPrompt>();
    auto* window = new LumaretWindow("Lumaret", wxSize(700, 500), prompt, nullptr, nullptr, note);
    const std::string expected =
        "An exception occurred.: The default GUI layout file was corrupt.\n\nThe layout file \"" +
        layoutFile.utf8_string() +
        "\" could not be read. It was kept beside it as \"LumaretGUILayout.cfg.corrupt\", and Lumaret starts "
        "with the default layout.\n\nThe settings file \"" +
        settingsFile.utf8_string() +
        "\" could not be read. It was kept beside it as \"Lumaret.conf.corrupt-2\", and Lumaret starts with the "
        "default settings.";
    EXPECT_EQ(prompt->errors, std::vector<std::string>{expected});
    EXPECT_FALSE(wxFileExists(settingsFile));
    EXPECT_TRUE(wxFileExists(layoutFile + ".corrupt"));
    wxFFile earlier(settingsFile + ".corrupt", "r");
    wxString earlierText;
    earlier.ReadAll(&earlierText);
    EXPECT_EQ(earlierText, "an earlier copy");
    wxFFile kept(settingsFile + ".corrupt-2", "r");
    wxString keptText;
    kept.ReadAll(&keptText);
    EXPECT_EQ(keptText, "UploadKey=0123\nthis line is broken\n");
    // It holds the upload key: readable by its user only.
    struct stat info = {};
    ASSERT_EQ(::stat((settingsFile + ".corrupt-2").utf8_string().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    window->Destroy();
    GUITest::pumpEvents();
    config.reset();
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

// Only the corrupt layout's box ends its caption with a full stop: a start
// note alone (a settings file set aside) comes under the usual caption.
TEST(LumaretWindowStart, AStartNoteWithoutACorruptLayoutHasTheUsualCaption)
{
    const wxString folder = wxFileName::CreateTempFileName("lumaret-config");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxFileName::Mkdir(folder + "/Lumaret", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    wxSetEnv("XDG_CONFIG_HOME", folder);
    auto prompt = std::make_shared<AnsweringPrompt>();
    auto* window = new LumaretWindow("Lumaret", wxSize(700, 500), prompt, nullptr, nullptr, "The settings note.");
    EXPECT_EQ(prompt->errors, std::vector<std::string>{"An exception occurred: The settings note."});
    window->Destroy();
    GUITest::pumpEvents();
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

/// The View item of each pane, by label and pane name./// The View item of each pane, by label and pane name.
struct ViewRow
{
    const char* item;
    const char* pane;
};
const ViewRow kViewRows[] = {{"File Toolbar", "FileToolBar"},
                             {"Edit Toolbar", "EditToolBar"},
                             {"Image Toolbar", "ImageToolBar"},
                             {"Zoom Toolbar", "ZoomToolBar"},
                             {"View Control Panel", "ViewControlPanel"},
                             {"Colour Adjust Panel", "ColourAdjustPanel"}};

/// Chooses a View item as a click in the menu does: the item's check mark
/// flips, then its command runs.
void chooseViewItem(LumaretWindow* window, const char* label)
{
    wxMenu* view = window->getViewMenu();
    const int item = view->FindItem(label);
    ASSERT_NE(item, wxNOT_FOUND) << label;
    wxMenuItem* entry = view->FindItem(item);
    if (entry->IsCheckable())
        entry->Check(!entry->IsChecked());
    wxCommandEvent command(wxEVT_MENU, item);
    command.SetInt(entry->IsCheckable() && entry->IsChecked() ? 1 : 0);
    window->ProcessWindowEvent(command);
}

/// True when every View item's check mark tells whether its pane is shown.
::testing::AssertionResult viewItemsMatchPanes(LumaretWindow* window)
{
    for (const ViewRow& row : kViewRows) {
        const bool checked = window->getViewMenu()->IsChecked(window->getViewMenu()->FindItem(row.item));
        const bool shown = window->getDockManager().GetPane(row.pane).IsShown();
        if (checked != shown)
            return ::testing::AssertionFailure()
                   << row.item << (checked ? " is checked, its pane hidden" : " is not checked, its pane shown");
    }
    return ::testing::AssertionSuccess();
}

// A layout saved with panes hidden and read at the next start, and Reset GUI
// Layout: the View menu's marks follow the panes, so the first click on an
// item does what it says.
TEST_F(MainWindowFixture, ViewMarksFollowALoadedOrResetLayout)
{
    chooseViewItem(window, "Colour Adjust Panel");
    chooseViewItem(window, "Zoom Toolbar");
    ASSERT_FALSE(window->getDockManager().GetPane("ColourAdjustPanel").IsShown());
    ASSERT_TRUE(wxFileName::Mkdir(wxFileName(GUILayoutFiles::getUserDefaultFile()).GetPath(), wxS_DIR_DEFAULT,
                                  wxPATH_MKDIR_FULL));
    window->saveGUILayout(GUILayoutFiles::getUserDefaultFile());
    window->Destroy();
    GUITest::pumpEvents();

    window = new LumaretWindow("Lumaret", wxSize(900, 700), prompt);
    ASSERT_TRUE(GUITest::showAndWait(window));
    EXPECT_FALSE(window->getDockManager().GetPane("ColourAdjustPanel").IsShown());
    EXPECT_FALSE(window->getDockManager().GetPane("ZoomToolBar").IsShown());
    EXPECT_TRUE(viewItemsMatchPanes(window));
    chooseViewItem(window, "Colour Adjust Panel");
    EXPECT_TRUE(window->getDockManager().GetPane("ColourAdjustPanel").IsShown()) << "the first click shows it";

    chooseViewItem(window, "View Control Panel");
    chooseViewItem(window, "Reset GUI Layout");
    for (const ViewRow& row : kViewRows)
        EXPECT_TRUE(window->getDockManager().GetPane(row.pane).IsShown()) << row.pane;
    EXPECT_TRUE(viewItemsMatchPanes(window));

    chooseViewItem(window, "File Toolbar");
    chooseViewItem(window, "Reload GUI Layout");
    EXPECT_TRUE(viewItemsMatchPanes(window));
}

// Hiding a toolbar closes up its row: the toolbars after it move into its
// place.
TEST_F(MainWindowFixture, AHiddenToolbarLeavesNoGap)
{
    struct Row
    {
        const char* hidden;
        const char* next;
        const char* nextPane;
    };
    const Row rows[] = {{"File Toolbar", "Edit Toolbar", "EditToolBar"},
                        {"Edit Toolbar", "Image Toolbar", "ImageToolBar"},
                        {"Image Toolbar", "Zoom Toolbar", "ZoomToolBar"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hidden);
        wxWindow* hidden = nullptr;
        for (const ViewRow& view : kViewRows)
            if (std::string(view.item) == row.hidden)
                hidden = window->getDockManager().GetPane(view.pane).window;
        ASSERT_NE(hidden, nullptr);
        wxWindow* next = window->getDockManager().GetPane(row.nextPane).window;
        const wxPoint place = hidden->GetPosition();
        chooseViewItem(window, row.hidden);
        GUITest::pumpFor(100);
        // (Toolbars sit a pixel apart or so inside their panes.)
        EXPECT_NEAR(next->GetPosition().x, place.x, 2);
        EXPECT_EQ(next->GetPosition().y, place.y);
        chooseViewItem(window, row.hidden);
        GUITest::pumpFor(100);
        EXPECT_EQ(hidden->GetPosition(), place) << "shown again in its place";
    }
}

// At the program's first size the Colour Adjust panel shows every row or
// scrolls to it, each slider at least 150 pixels long with its field below
// it; on a 1280-pixel-wide screen the factory layout gives every slider at
// least 150 pixels with its field beside it, also to a window made at the
// first size and then stretched (maximised) to the screen.
TEST(LumaretWindowSize, TheColourAdjustPanelFitsOrScrollsAndItsSlidersAreLong)
{
    const wxString folder = wxFileName::CreateTempFileName("lumaret-config");
    wxRemoveFile(folder);
    wxFileName::Mkdir(folder);
    wxSetEnv("XDG_CONFIG_HOME", folder);
    auto prompt = std::make_shared<AnsweringPrompt>();
    struct Row
    {
        wxSize made;
        wxSize size;
        bool beside; // each field beside its slider, else below it
    };
    for (const Row& row :
         {Row{wxSize(800, 600), wxSize(800, 600), false}, Row{wxSize(1280, 1000), wxSize(1280, 1000), true},
          Row{wxSize(800, 600), wxSize(1280, 1000), true}}) {
        SCOPED_TRACE(std::to_string(row.made.x) + " wide, then " + std::to_string(row.size.x));
        auto* window = new LumaretWindow("Lumaret", row.made, prompt);
        window->SetSize(row.made);
        ASSERT_TRUE(GUITest::showAndWait(window));
        if (row.size != row.made) {
            window->SetSize(row.size);
            ASSERT_TRUE(GUITest::showAndWait(window));
        }
        GUITest::pumpFor(200);
        GUI::BasicColourAdjustPanel* panel = window->getColourAdjustPanel();
        for (int index = 0; index < GUI::BCA_ROW_COUNT; ++index) {
            const auto which = static_cast<GUI::BasicColourAdjustRow>(index);
            const wxRect slider = panel->getSlider(which)->GetRect();
            const wxRect field = panel->getSpinCtrl(which)->GetRect();
            EXPECT_GE(slider.width, 150) << "row " << index;
            const int fieldMiddle = field.y + field.height / 2;
            if (row.beside)
                EXPECT_TRUE(fieldMiddle > slider.y && fieldMiddle < slider.GetBottom() && field.x > slider.GetRight())
                    << "row " << index << ": the field is not beside its slider";
            else
                EXPECT_GT(field.y, slider.y + slider.height / 2) << "row " << index << ": the field is not below";
        }

        // The last field is in view, or the panel's scroll bars bring it
        // there (their "to the end" moves).
        wxWindow* last = panel->getSpinCtrl(GUI::BCA_COLOUR_TEMPERATURE);
        const wxRect client(panel->GetScreenPosition(), panel->GetClientSize());
        for (const int bar : {wxVERTICAL, wxHORIZONTAL}) {
            const wxRect field = last->GetScreenRect();
            const bool outside =
                bar == wxVERTICAL ? field.GetBottom() > client.GetBottom() : field.GetRight() > client.GetRight();
            if (!outside)
                continue;
            EXPECT_GT(panel->GetScrollRange(bar), panel->GetScrollThumb(bar)) << "no scroll bar";
            wxScrollWinEvent toEnd(wxEVT_SCROLLWIN_BOTTOM, 0, bar);
            toEnd.SetEventObject(panel);
            panel->HandleWindowEvent(toEnd);
            GUITest::pumpFor(100);
        }
        EXPECT_TRUE(client.Contains(last->GetScreenRect()))
            << "the field at x " << last->GetScreenRect().x << ".." << last->GetScreenRect().GetRight() << " y "
            << last->GetScreenRect().y << ".." << last->GetScreenRect().GetBottom() << ", the panel shows x "
            << client.x << ".." << client.GetRight() << " y " << client.y << ".." << client.GetBottom();
        window->Destroy();
        GUITest::pumpEvents();
    }
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

} // namespace

// An angle typed into the scale, crop and rotate window keeps a fitted view
// fitted, at every window size: the fit choice stays, the whole turned
// picture is in view and fills the canvas one way. The scrollbars beside the
// canvas take nothing of it: on the canvas's edge, read back from its own
// buffer, shows the picture's frame or the black around it, never its inside.
TEST_F(MainWindowFixture, ATypedAngleKeepsThePictureFittedWhole)
{
    const wxColour inside(120, 130, 140);
    const wxString big = wxFileName::CreateTempFileName("lumaret-big") + ".png";
    wxImage picture(1600, 1000);
    picture.SetRGB(wxRect(0, 0, 1600, 1000), 230, 40, 40);
    picture.SetRGB(wxRect(4, 4, 1592, 992), inside.Red(), inside.Green(), inside.Blue());
    ASSERT_TRUE(picture.SaveFile(big, wxBITMAP_TYPE_PNG));
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, big.utf8_string()));
    wxRemoveFile(big);
    dismissWizard();
    wxComboBox* combo = window->getZoomToolBar()->getComboBox();
    GUI::ImageDisplayPanel* display = window->getDisplayPanel();
    wxGLCanvas* canvas = display->getCanvas();
    ASSERT_EQ(combo->GetSelection(), 2);

    GUI::ImageToolBar* tools = window->getImageToolBar();
    GUI::ScaleCropRotateDialog* dialog = tools->getDialog();
    GUITest::clickTool(tools, tools->getScaleToolId());
    ASSERT_TRUE(GUITest::showAndWait(dialog));
    wxTextCtrl* field = dialog->getAngleSpin()->GetTextCtrl();

    const struct
    {
        wxSize window;
        const char* angle;
    } rows[] = {{{900, 700}, "30"}, {{1200, 900}, "90"}, {{760, 640}, "150"}, {{1100, 700}, "0"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.window.x << " x " << row.window.y << ", " << row.angle << " degrees");
        window->SetSize(row.window);
        ASSERT_TRUE(GUITest::waitFor([&] {
            return window->GetSize() == row.window && GUITest::nativeCanvasSize(canvas) == display->GetClientSize() &&
                   display->getClientWidth() == display->GetClientSize().x &&
                   display->getClientHeight() == display->GetClientSize().y;
        })) << "the display did not settle at its new size";

        const double before = window->getProject()->getRotation();
        dialog->Raise();
        field->SetFocus();
        ASSERT_TRUE(GUITest::waitFor([field] { return wxWindow::FindFocus() == field; }));
        field->SelectAll();
        wxUIActionSimulator input;
        input.Text(row.angle);
        input.Char(WXK_RETURN);
        ASSERT_TRUE(GUITest::waitFor([&] { return window->getProject()->getRotation() != before; }));
        GUITest::pumpEvents();

        EXPECT_EQ(combo->GetSelection(), 2);
        EXPECT_TRUE(combo->GetValue().StartsWith("Fit to window (")) << combo->GetValue();
        // Each corner of the picture lies in the view, and the corners span
        // the view one way.
        const GUI::IDPViewState& view = display->getViewState();
        const int cw = view.getClientWidth();
        const int ch = view.getClientHeight();
        double left = cw, right = 0.0, bottom = ch, top = 0.0;
        for (const wxPoint& corner : {wxPoint(0, 0), wxPoint(1600, 0), wxPoint(0, 1000), wxPoint(1600, 1000)}) {
            double x = corner.x;
            double y = corner.y;
            ASSERT_TRUE(view.virtualToScreen(&x, &y, 0));
            SCOPED_TRACE(::testing::Message() << "corner " << corner.x << ", " << corner.y << " at " << x << ", " << y);
            EXPECT_GE(x, -0.5);
            EXPECT_LE(x, cw + 0.5);
            EXPECT_GE(y, -0.5);
            EXPECT_LE(y, ch + 0.5);
            left = std::min(left, x);
            right = std::max(right, x);
            bottom = std::min(bottom, y);
            top = std::max(top, y);
        }
        EXPECT_GE(std::max((right - left) / cw, (top - bottom) / ch), 0.99);

        display->render();
        canvas->SetCurrent(*display->getGLContext());
        std::vector<unsigned char> rgba(static_cast<std::size_t>(cw) * ch * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, cw, ch, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        int insideOnTheEdge = 0;
        wxPoint first;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                if (x != 0 && y != 0 && x != cw - 1 && y != ch - 1)
                    continue;
                const unsigned char* p = &rgba[(static_cast<std::size_t>(y) * cw + x) * 4];
                if (std::abs(p[0] - inside.Red()) <= 12 && std::abs(p[1] - inside.Green()) <= 12 &&
                    std::abs(p[2] - inside.Blue()) <= 12 && insideOnTheEdge++ == 0)
                    first = wxPoint(x, y);
            }
        EXPECT_EQ(insideOnTheEdge, 0) << "the picture runs past the canvas at " << first.x << ", " << first.y
                                      << " (window pixels, y up) of " << cw << " x " << ch;
    }
}

namespace
{

/// Whether the rectangle of `corners` (image pixels of coordinate system
/// `system`) lies wholly in the display's view, in its middle, and spans it
/// one way, as a fitted picture or crop does; the reason when not.
std::string fittedWhole(const GUI::IDPViewState& view, const std::vector<wxRealPoint>& corners, int system)
{
    const int cw = view.getClientWidth();
    const int ch = view.getClientHeight();
    double left = cw, right = 0.0, bottom = ch, top = 0.0;
    std::ostringstream out;
    for (const wxRealPoint& corner : corners) {
        double x = corner.x;
        double y = corner.y;
        view.virtualToScreen(&x, &y, system);
        if (x < -0.5 || x > cw + 0.5 || y < -0.5 || y > ch + 0.5)
            out << "corner " << corner.x << ", " << corner.y << " lies at " << x << ", " << y << " outside " << cw
                << " x " << ch << "; ";
        left = std::min(left, x);
        right = std::max(right, x);
        bottom = std::min(bottom, y);
        top = std::max(top, y);
    }
    if (std::max((right - left) / cw, (top - bottom) / ch) < 0.99)
        out << "spans only " << (right - left) << " x " << (top - bottom) << " of " << cw << " x " << ch << "; ";
    if (std::abs((left + right) - cw) > 3.0 || std::abs((bottom + top) - ch) > 3.0)
        out << "off the middle: spans " << left << ".." << right << " x " << bottom << ".." << top << " of " << cw
            << " x " << ch;
    return out.str();
}

} // namespace

// At Fit to window the whole picture is in view, and the scroll bars say so:
// their thumbs fill their troughs. Zoomed in until the picture runs past the
// window each way, the thumbs are shorter than the troughs.
TEST_F(MainWindowFixture, AtFitToWindowTheScrollBarsThumbsFillTheirTroughs)
{
    const wxString small = wxFileName::CreateTempFileName("lumaret-thumbs") + ".png";
    wxImage picture(400, 300);
    picture.SetRGB(wxRect(0, 0, 400, 300), 120, 130, 140);
    ASSERT_TRUE(picture.SaveFile(small, wxBITMAP_TYPE_PNG));
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, small.utf8_string()));
    wxRemoveFile(small);
    dismissWizard();
    GUI::ZoomToolBar* zoom = window->getZoomToolBar();
    GUITest::clickTool(zoom, wxID_ZOOM_FIT);
    ASSERT_TRUE(zoom->getComboBox()->GetValue().StartsWith("Fit to window (")) << zoom->getComboBox()->GetValue();
    // What GTK's scroll bars hold: the thumb's length and the trough's, in
    // the same units.
    GUI::ImageDisplayPanel* panel = window->getDisplayPanel();
    auto full = [panel](int orientation) {
        return panel->GetScrollRange(orientation) > 0 &&
               panel->GetScrollThumb(orientation) >= panel->GetScrollRange(orientation);
    };
    auto thumbs = [panel] {
        return ::testing::Message() << "thumbs " << panel->GetScrollThumb(wxHORIZONTAL) << " of "
                                    << panel->GetScrollRange(wxHORIZONTAL) << " across, "
                                    << panel->GetScrollThumb(wxVERTICAL) << " of " << panel->GetScrollRange(wxVERTICAL)
                                    << " up and down";
    };
    EXPECT_TRUE(GUITest::waitFor([&] { return full(wxHORIZONTAL) && full(wxVERTICAL); })) << thumbs();

    const GUI::IDPViewState& view = window->getDisplayPanel()->getViewState();
    for (int step = 0; step < 10 && (view.getScale() * 400 <= view.getClientWidth() + 50 ||
                                     view.getScale() * 300 <= view.getClientHeight() + 50);
         ++step)
        GUITest::clickTool(zoom, wxID_ZOOM_IN);
    ASSERT_GT(view.getScale() * 300, view.getClientHeight() + 50.0);
    EXPECT_TRUE(GUITest::waitFor([&] { return !full(wxHORIZONTAL) && !full(wxVERTICAL); })) << thumbs();
}

// Fit to window stays chosen, and the picture or its crop fitted whole,
// through what changes the fitted size: undoing and redoing a typed turn,
// and a typed crop height (the width deciding the zoom, which stays: the
// crop is centred anew all the same).
TEST_F(MainWindowFixture, FitToWindowStaysThroughAnUndoneTurnAndAHeightOnlyCrop)
{
    const wxString small = wxFileName::CreateTempFileName("lumaret-small") + ".png";
    wxImage picture(400, 300);
    picture.SetRGB(wxRect(0, 0, 400, 300), 120, 130, 140);
    ASSERT_TRUE(picture.SaveFile(small, wxBITMAP_TYPE_PNG));
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, small.utf8_string()));
    wxRemoveFile(small);
    dismissWizard();
    GUI::ZoomToolBar* zoom = window->getZoomToolBar();
    wxComboBox* combo = zoom->getComboBox();
    GUITest::clickTool(zoom, wxID_ZOOM_FIT);
    ASSERT_EQ(combo->GetSelection(), 2);
    const GUI::IDPViewState& view = window->getDisplayPanel()->getViewState();
    const std::vector<wxRealPoint> whole = {{0, 0}, {400, 0}, {0, 300}, {400, 300}};
    auto expectFitChosen = [&] {
        EXPECT_EQ(combo->GetSelection(), 2);
        EXPECT_TRUE(combo->GetValue().StartsWith("Fit to window (")) << combo->GetValue();
    };

    GUI::ImageToolBar* tools = window->getImageToolBar();
    GUI::ScaleCropRotateDialog* dialog = tools->getDialog();
    GUITest::clickTool(tools, tools->getScaleToolId());
    ASSERT_TRUE(GUITest::showAndWait(dialog));
    auto type = [&](wxTextCtrl* field, const char* text) {
        dialog->Raise();
        field->SetFocus();
        ASSERT_TRUE(GUITest::waitFor([field] { return wxWindow::FindFocus() == field; }));
        field->SelectAll();
        wxUIActionSimulator input;
        input.Text(text);
        input.Char(WXK_RETURN);
    };
    type(dialog->getAngleSpin()->GetTextCtrl(), "100");
    ASSERT_TRUE(GUITest::waitFor([&] { return window->getProject()->getRotation() != 0.0; }));
    GUITest::pumpEvents();
    expectFitChosen();
    EXPECT_EQ(fittedWhole(view, whole, 0), "");

    auto undoKey = [&](int key) {
        window->Raise();
        window->getDisplayPanel()->getCanvas()->SetFocus();
        GUITest::pumpFor(100);
        wxUIActionSimulator().Char(key, wxMOD_CONTROL);
    };
    {
        SCOPED_TRACE("undone");
        undoKey('z');
        ASSERT_TRUE(GUITest::waitFor([&] { return window->getProject()->getRotation() == 0.0; }));
        GUITest::pumpEvents();
        expectFitChosen();
        EXPECT_EQ(fittedWhole(view, whole, 0), "");
    }
    {
        SCOPED_TRACE("redone");
        undoKey('y');
        ASSERT_TRUE(GUITest::waitFor([&] { return window->getProject()->getRotation() != 0.0; }));
        GUITest::pumpEvents();
        expectFitChosen();
        EXPECT_EQ(fittedWhole(view, whole, 0), "");
    }
    {
        SCOPED_TRACE("undone again, then a crop of the upper part");
        undoKey('z');
        ASSERT_TRUE(GUITest::waitFor([&] { return window->getProject()->getRotation() == 0.0; }));
        GUITest::pumpEvents();
        // The picture is wider than the canvas's shape: its width decides
        // the zoom, and a lower crop needs the same zoom.
        ASSERT_LT(view.getClientWidth() / 400.0, view.getClientHeight() / 300.0);
        type(dialog->getCropHeightSpin()->GetTextCtrl(), "100");
        ASSERT_TRUE(GUITest::waitFor([&] {
            double x = 0, y = 0, w = 0, h = 0;
            return window->getProject()->getCropRegion(&x, &y, &w, &h) && h == 100.0;
        }));
        GUITest::pumpEvents();
        double x = 0, y = 0, w = 0, h = 0;
        window->getProject()->getCropRegion(&x, &y, &w, &h);
        expectFitChosen();
        EXPECT_EQ(fittedWhole(view, {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}, 1), "");
    }
}

// The seed writer's 4 x 2 pictures, opened with File > Open and fitted to
// the window, show the colours their layouts mean: a 32-bit BMP whose unused
// fourth byte is 0 (once read as alpha, fully transparent), a BMP of 10-bit
// bit fields (once garbage colours), and palette and colour PNGs of linear
// samples (their gamma once applied to the colour one only: the mid level
// shows as 186, not 128). The corner pixels are checked: the display blends
// neighbouring pixels in between.
TEST_F(MainWindowFixture, PictureLayoutsOnceShownWronglyShowTheColoursTheyMean)
{
    const wxColour red(255, 0, 0), white(255, 255, 255);
    struct Row
    {
        const char* file;
        std::vector<wxColour> corners; // top left, top right, lower right (the lower left is black)
    };
    const Row rows[] = {
        {"bmp-32-bit-fourth-byte-unused.bmp", {red, white, wxColour(128, 0, 255)}},
        {"bmp-32-bit-fields-10-10-10.bmp", {red, white, wxColour(128, 0, 255)}},
        {"png-palette-gamma-1.png", {red, white, wxColour(186, 0, 255)}},
        {"png-colour-gamma-1.png", {red, white, wxColour(186, 0, 255)}},
    };
    const std::string folder = std::filesystem::absolute("fuzz/regressions/image-file").string();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        ASSERT_TRUE(openFromFileMenu(*window, *prompt, folder + "/" + row.file));
        dismissWizard();
        GUITest::clickTool(window->getZoomToolBar(), wxID_ZOOM_FIT);
        const wxImage screen = GUITest::screenshot(window->getDisplayPanel()->getCanvas());
        const auto shows = [&screen](const wxColour& colour) {
            for (int y = 0; y < screen.GetHeight(); ++y)
                for (int x = 0; x < screen.GetWidth(); ++x)
                    if (std::abs(screen.GetRed(x, y) - colour.Red()) <= 1 &&
                        std::abs(screen.GetGreen(x, y) - colour.Green()) <= 1 &&
                        std::abs(screen.GetBlue(x, y) - colour.Blue()) <= 1)
                        return true;
            return false;
        };
        for (const wxColour& colour : row.corners)
            EXPECT_TRUE(shows(colour)) << colour.GetAsString(wxC2S_CSS_SYNTAX).ToStdString() << " is not on the screen";
        window->getProject()->close(true);
        GUITest::pumpEvents();
    }
}
