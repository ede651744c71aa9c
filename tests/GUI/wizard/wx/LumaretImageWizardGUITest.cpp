// The image wizard on its own, as a person meets it: shown over a plain
// window, working on the colour adjustments' window-free model, with Next,
// Back, slider drags and typing through the system's pointer and keyboard.
// Its grab layer goes to a recording host and its colour page's target
// editor is a stand-in, both through the seams the main window fills; the
// wizard inside the real main window is tested in tests/app.

#include "GUI/wizard/wx/LumaretImageWizard.h"

#include "GUI/colouradjust/BasicColourAdjustModel.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/GrabLayerHost.h"
#include "GUI/wizard/LWPGrabGGUIELayer.h"
#include "GUI/wizard/WizardProblemChoice.h"
#include "GUI/wizard/WizardUndoSession.h"
#include "GUI/wizard/wx/CCWPage1.h"
#include "GUI/wizard/wx/CCWPage2.h"
#include "GUI/wizard/wx/CCWSubPageContainer.h"
#include "GUI/wizard/wx/CCWTargetColourEditor.h"
#include "GUI/wizard/wx/CCWTargetRegionInfoWindow.h"
#include "GUI/wizard/wx/ColourCorrectionWizardPage.h"
#include "GUI/wizard/wx/LIWFinalPage.h"
#include "GUI/wizard/wx/LIWMenuPage.h"
#include "GUI/wizard/wx/LIWWelcomePage.h"
#include "GUI/wizard/wx/LWPGrabDialog.h"
#include "GUI/wizard/wx/LuminanceWizardPage.h"
#include "GUI/wizard/wx/SaturationWizardPage.h"
#include "engine/colour/ColourAdjustController.h"
#include "support/GUITestHarness.h"
#include "support/WizardDriver.h"
#include "support/UndoHistory.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using GUI::globalUndoStack;
using GUI::WizardProblemChoice;
using TestSupport::emptyGlobalHistory;

/// Keeps the layers a grab puts on the display, in order.
class RecordingGrabLayers : public GUI::GrabLayerHost
{
public:
    // Notes the call and keeps the list of installed layers in step with it. Removing a layer that
    // is not in the list changes nothing there.
    void setGrabLayer(const std::shared_ptr<GUI::GestureGUIEngineLayer>& layer, bool installed) override
    {
        calls.push_back({layer, installed});
        if (installed)
            layers.push_back(layer);
        else
            layers.erase(std::remove(layers.begin(), layers.end(), layer), layers.end());
    }
    bool has(const std::shared_ptr<GUI::GestureGUIEngineLayer>& layer) const
    {
        return std::find(layers.begin(), layers.end(), layer) != layers.end();
    }

    // Every call in order, with true for putting a layer on and false for taking it off; it shows
    // repeated calls that the list of layers below would hide.
    std::vector<std::pair<std::shared_ptr<GUI::GestureGUIEngineLayer>, bool>> calls;
    std::vector<std::shared_ptr<GUI::GestureGUIEngineLayer>> layers;
};

/// A target-side editor stand-in: an empty panel that keeps the mapping it
/// was given and the pictures it was asked to open.
class StandInColourEditor : public GUI::CCWTargetColourEditor
{
public:
    // The panel is a child of the given parent, which destroys it, so this class does not delete
    // it.
    explicit StandInColourEditor(wxWindow* parent) : panel(new wxPanel(parent)) {}
    wxWindow* getWindow() const override { return panel; }
    void setColourMapping(const std::shared_ptr<GUI::ColourMapping>& theMapping) override { mapping = theMapping; }
    bool openImageRegion(const std::string& path) override
    {
        opened.push_back(path);
        return true;
    }

    wxPanel* panel;
    // Null once the page follows no mapping.
    std::shared_ptr<GUI::ColourMapping> mapping;
    std::vector<std::string> opened;
};

/// The wizard shown over a plain window, on its welcome page, with the
/// colour adjustments' model (and its controller, which the pages follow),
/// a recording grab-layer host and stand-in colour editors.
class WizardFixture : public ::testing::Test
{
protected:
    // The frame has to be on the screen before the wizard, its child, is made, and the adjustment
    // model needs its controller before the wizard's pages start to work on it.
    void SetUp() override
    {
        emptyGlobalHistory();
        frame = new wxFrame(nullptr, wxID_ANY, "Lumaret", wxPoint(0, 0), wxSize(900, 700));
        ASSERT_TRUE(GUITest::showAndWait(frame));
        adjust.setColourAdjustController(controller);
        // Called by the wizard with the window that is to hold the editor. The wizard gets
        // ownership, and the fixture keeps a plain pointer that is good only as long as the wizard
        // keeps the editor.
        auto* made = new LumaretImageWizard(frame, [this](wxWindow* parent) {
            auto editor = std::make_unique<StandInColourEditor>(parent);
            editors.push_back(editor.get());
            editorParents.push_back(parent);
            return editor;
        });
        // A weak reference, which turns null by itself when the wizard is destroyed.
        alive = made;
        GUI::WizardContext context;
        context.colourAdjust = &adjust;
        context.grabLayers = grabLayers;
        made->runWizard(context);
        ASSERT_TRUE(GUITest::waitFor([this] { return wizard()->IsShown(); }));
        // Lets layout and painting settle before pointer or keys are used.
        GUITest::pumpFor(200);
    }

    // A test may have ended the wizard already, so it is checked first. It is dropped, which
    // closes its undo run and ends a grab, then destroyed before its parent. Top-level windows are
    // deleted later by the event loop, so events are pumped before the history is emptied.
    void TearDown() override
    {
        if (alive) {
            alive->drop();
            alive->Destroy();
        }
        if (frame)
            frame->Destroy();
        GUITest::pumpEvents();
        emptyGlobalHistory();
    }

    // Null once the wizard is gone; the accessors below need it alive.
    LumaretImageWizard* wizard() const { return alive.get(); }
    LIWMenuPage* menu() const { return wizard()->getMenuPage(); }
    GUI::LuminanceWizardPage* exposurePage() const { return menu()->getLuminancePage(); }
    GUI::ColourCorrectionWizardPage* colourPage() const { return menu()->getColourCorrectionPage(); }
    GUI::SaturationWizardPage* saturationPage() const { return menu()->getSaturationPage(); }
    float adjustment(GUI::BasicColourAdjustRow row) const { return adjust.getValue(row); }
    // The wizard's edits collect in this sub-stack, not directly on the global stack. It has to
    // exist, so this is for use while the run is open.
    const GUI::UndoStack& runStack() const { return *wizard()->getUndoSession()->getSubStack(); }

    /// A click on one of the wizard's own buttons (Next, Back, Cancel).
    void press(int id) { WizardDriver::press(wizard(), id); }
    void tick(int problem, bool ticked) { WizardDriver::tick(menu(), problem, ticked); }
    std::vector<wxWizardPage*> walkToTheEnd() { return WizardDriver::walkToTheEnd(wizard()); }

    /// A left-button drag through the system's pointer between screen points.
    static void drag(wxPoint from, wxPoint to) { GUITest::dragWithPointer(from, to); }

    std::shared_ptr<ProcessingEngine::ColourAdjustController> controller =
        std::make_shared<ProcessingEngine::ColourAdjustController>();
    GUI::BasicColourAdjustModel adjust;
    std::shared_ptr<RecordingGrabLayers> grabLayers = std::make_shared<RecordingGrabLayers>();
    std::vector<StandInColourEditor*> editors;
    // The parents handed to the factory, at the same indices as the editors.
    std::vector<wxWindow*> editorParents;
    wxFrame* frame = nullptr;
    wxWeakRef<LumaretImageWizard> alive;
};

TEST_F(WizardFixture, AGrabPutsItsLayerOnTheDisplayThroughItsHostAndTakesItOffAgain)
{
    // The first Next leads from the welcome page to the problem choice, the second to the exposure
    // page, which comes first when nothing is ticked.
    press(wxID_FORWARD);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), exposurePage());
    GUI::LuminanceWizardPage* page = exposurePage();

    page->startGrab(false);
    LWPGrabDialog* grab = page->getGrabDialog();
    ASSERT_NE(grab, nullptr);
    // Holding the layer here allows it to be looked up in the host after the grab window is gone.
    const std::shared_ptr<GUI::GestureGUIEngineLayer> layer = grab->getLayer();
    EXPECT_TRUE(grab->isLayerInstalled());
    ASSERT_EQ(grabLayers->calls.size(), 1u);
    EXPECT_TRUE(grabLayers->has(layer));

    // The region reaches the page; the layer is off the display again.
    grab->regionGrabbed(1.0, 2.0, 3.0, 4.0);
    EXPECT_FALSE(grabLayers->has(layer));
    EXPECT_EQ(page->getGrabDialog(), nullptr);

    // A grab going on when the wizard is dropped takes its layer along.
    page->startGrab(true);
    ASSERT_NE(page->getGrabDialog(), nullptr);
    const std::shared_ptr<GUI::GestureGUIEngineLayer> second = page->getGrabDialog()->getLayer();
    EXPECT_TRUE(grabLayers->has(second));
    wizard()->drop();
    GUITest::pumpEvents();
    // The host must not be left with a layer whose wizard has gone.
    EXPECT_TRUE(grabLayers->layers.empty());
}

TEST_F(WizardFixture, TheColourPagesTargetStepShowsTheEditorTheWizardWasGivenForItsMapping)
{
    // One editor, made for the target step when the wizard was built.
    ASSERT_EQ(editors.size(), 1u);
    CCWPage2* page2 = colourPage()->getContainer()->getPage2();
    EXPECT_EQ(editorParents[0], page2);
    EXPECT_EQ(page2->getEditor(), editors[0]);
    EXPECT_EQ(editors[0]->getWindow()->GetParent(), page2);

    // It edits whatever mapping the page follows, and none once it has none.
    auto mapping = std::make_shared<GUI::ColourMapping>();
    colourPage()->getContainer()->setColourMapping(mapping);
    EXPECT_EQ(editors[0]->mapping, mapping);
    // The editor has to let go of the mapping too, or it would go on editing one the page no
    // longer follows.
    colourPage()->getContainer()->setColourMapping(nullptr);
    EXPECT_EQ(editors[0]->mapping, nullptr);
}

// Uses no fixture, because the fixture hands the wizard an editor factory. The setup and the order
// of teardown are therefore repeated here.
TEST(WizardWithoutEditors, TheTargetStepHasNoEditorAndTheRestWorks)
{
    emptyGlobalHistory();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Lumaret", wxPoint(0, 0), wxSize(600, 400));
    ASSERT_TRUE(GUITest::showAndWait(frame));
    auto* wizard = new LumaretImageWizard(frame);
    // An empty context: neither an adjustment model nor a host for grab layers. The wizard must
    // still open its undo run.
    wizard->runWizard(GUI::WizardContext());
    CCWPage2* page2 = wizard->getMenuPage()->getColourCorrectionPage()->getContainer()->getPage2();
    EXPECT_EQ(page2->getEditor(), nullptr);
    // With no editor to pass it to, the page has to accept a mapping all the same.
    wizard->getMenuPage()->getColourCorrectionPage()->getContainer()->setColourMapping(
        std::make_shared<GUI::ColourMapping>());
    EXPECT_TRUE(wizard->getUndoSession()->isOpen());
    wizard->drop();
    wizard->Destroy();
    frame->Destroy();
    GUITest::pumpEvents();
    emptyGlobalHistory();
}

TEST_F(WizardFixture, ShowsItsPicturesAndItsHelpButtonsOpenTheirPages)
{
    std::vector<wxString> opened;
    // Replaces the opener for the whole process, so that no browser starts. The lambda refers to a
    // local list, so the opener is reset before the test ends.
    GUI::setBrowserOpener([&](const wxString& url) {
        opened.push_back(url);
        return true;
    });
    // The help buttons of the exposure, colour, saturation and final pages,
    // in the order the chain shows them.
    press(wxID_FORWARD);
    int pictures = 0;
    // Counts the picture children of the problem-choice page: nine, each 64 by 48.
    for (wxWindow* child : menu()->GetChildren())
        if (auto* picture = dynamic_cast<wxStaticBitmap*>(child)) {
            EXPECT_EQ(picture->GetBitmap().GetSize(), wxSize(64, 48));
            ++pictures;
        }
    EXPECT_EQ(pictures, 9);
    EXPECT_TRUE(wizard()->GetBitmap().IsOk());
    // Nothing is ticked, so four presses of Next go through exposure, colour, saturation and final
    // page.
    for (int page = 0; page < 4; ++page) {
        press(wxID_FORWARD);
        wxWizardPage* current = wizard()->GetCurrentPage();
        // The final page is allowed to have no picture at its side.
        EXPECT_TRUE(current->GetBitmap().IsOk() || current == menu()->getFinalPage());
        for (wxWindow* child : current->GetChildren())
            if (auto* help = dynamic_cast<wxBitmapButton*>(child)) {
                // The click is sent straight to the button's handler, which runs before
                // ProcessEvent returns. The address is therefore recorded before the next page is
                // shown.
                wxCommandEvent click(wxEVT_BUTTON, help->GetId());
                click.SetEventObject(help);
                help->GetEventHandler()->ProcessEvent(click);
            }
        GUITest::saveScreenshot(GUITest::screenshot(wizard()), wxString::Format("lumaret-wizard-page-%d", page));
    }
    GUI::setBrowserOpener(nullptr);
    // One address for each page; a page with two help buttons or none would upset the pairing by
    // index below.
    ASSERT_EQ(opened.size(), 4u);
    const char* const pages[] = {"documentation/LuminanceWizard.html", "documentation/ColourCorrectionWizard.html",
                                 "documentation/SaturationWizard.html", "documentation/WizardExtraHelp.html"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(pages[i]);
        // Only the end is compared, because the part before it depends on where the documentation
        // is opened from.
        EXPECT_TRUE(opened[i].EndsWith(pages[i]));
        // The path is relative, so the test has to run in the directory that holds the
        // documentation folder.
        EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(pages[i])));
    }
}

TEST_F(WizardFixture, ChainsThePagesTheTicksCallFor)
{
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), menu());

    struct Row
    {
        const char* name;
        std::vector<int> ticks;
        std::vector<wxWizardPage*> pages;
    };
    // Held as plain wizard pages so that the rows can be compared with the list walkToTheEnd
    // returns.
    wxWizardPage* exposure = exposurePage();
    wxWizardPage* colour = colourPage();
    wxWizardPage* saturation = saturationPage();
    wxWizardPage* final = menu()->getFinalPage();
    const Row rows[] = {
        {"nothing ticked", {}, {exposure, colour, saturation, final}},
        {"dull only", {WizardProblemChoice::PROBLEM_DULL}, {saturation, final}},
        {"not sure after two",
         {WizardProblemChoice::PROBLEM_EXPOSURE, WizardProblemChoice::PROBLEM_DULL,
          WizardProblemChoice::PROBLEM_NOT_SURE},
         {exposure, colour, saturation, final}},
        {"exposure only", {WizardProblemChoice::PROBLEM_EXPOSURE}, {exposure, final}},
        {"tinted and dull",
         {WizardProblemChoice::PROBLEM_TINT, WizardProblemChoice::PROBLEM_DULL},
         {colour, saturation, final}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The problem-choice page keeps its ticks from row to row, so all four are cleared before
        // the row's own are set.
        for (int problem : {WizardProblemChoice::PROBLEM_EXPOSURE, WizardProblemChoice::PROBLEM_TINT,
                            WizardProblemChoice::PROBLEM_DULL, WizardProblemChoice::PROBLEM_NOT_SURE})
            tick(problem, false);
        for (int problem : row.ticks)
            tick(problem, true);
        // Leaves the wizard on the last page of the chain, where the way back begins.
        EXPECT_EQ(walkToTheEnd(), row.pages);
        // Back returns along the same chain to the problem-choice page.
        for (std::size_t i = row.pages.size(); i-- > 0;) {
            // The unsigned index is tested before it is decremented, so four pages are visited as
            // 3, 2, 1, 0. The last Back leads from the first page to the problem choice.
            EXPECT_EQ(wizard()->GetCurrentPage(), row.pages[i]);
            press(wxID_BACKWARD);
        }
        EXPECT_EQ(wizard()->GetCurrentPage(), menu());
    }
    // "Not sure" unticked the two ticked before it.
    tick(WizardProblemChoice::PROBLEM_EXPOSURE, true);
    tick(WizardProblemChoice::PROBLEM_DULL, true);
    tick(WizardProblemChoice::PROBLEM_NOT_SURE, true);
    // Looks at the check boxes themselves, as the rule has to reach what the person sees and not
    // just the page chain.
    EXPECT_FALSE(menu()->getCheckBox(WizardProblemChoice::PROBLEM_EXPOSURE)->GetValue());
    EXPECT_FALSE(menu()->getCheckBox(WizardProblemChoice::PROBLEM_DULL)->GetValue());
}

TEST_F(WizardFixture, LeavingTheWelcomePageSlidesTheWizardToTheCorner)
{
    // Starts away from the corner, so that there is a distance to slide over.
    wizard()->Move(300, 200);
    GUITest::pumpFor(100);
    std::vector<wxPoint> positions;
    wizard()->Bind(wxEVT_MOVE, [&](wxMoveEvent& event) {
        positions.push_back(wizard()->GetPosition());
        // Passes the event on, so that the wizard's other handling of a move still runs.
        event.Skip();
    });
    press(wxID_FORWARD);
    ASSERT_TRUE(GUITest::waitFor([&] { return wizard()->GetPosition() == wxPoint(0, 0); }, 3000));
    // It went there in steps, each nearer the corner.
    ASSERT_GE(positions.size(), 3u);
    // Equal neighbours are allowed, since two steps close in time can fall on the same pixel.
    for (std::size_t i = 1; i < positions.size(); ++i) {
        EXPECT_LE(positions[i].x, positions[i - 1].x);
        EXPECT_LE(positions[i].y, positions[i - 1].y);
    }
}

TEST_F(WizardFixture, ASliderDragOnTheExposurePageIsOneLevelsAdjust)
{
    press(wxID_FORWARD);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), exposurePage());
    GUITest::pumpFor(400); // the slide to the corner

    wxSlider* black = exposurePage()->getSlider(false);
    // Read once the wizard stands still: the drag uses screen points, which would miss the slider
    // if the window moved on.
    const wxRect rect = black->GetScreenRect();
    // Black starts at 0, so the thumb is at the left end of the slider, here taken as 8 pixels in
    // and halfway down.
    const wxPoint thumb(rect.x + 8, rect.y + rect.height / 2);
    // A quarter of the width is roughly a level of 0.25. The checks below ask for just over 0.05,
    // so the exact pixels do not matter.
    drag(thumb, thumb + wxPoint(rect.width / 4, 0));

    EXPECT_GT(exposurePage()->getBlackLevel(), 0.05);
    // Brightness is minus black divided by white less black: about -0.25 / 0.75, or -0.33, for
    // this drag.
    EXPECT_LT(adjustment(GUI::BCA_BRIGHTNESS), 0.0f);
    EXPECT_GT(adjustment(GUI::BCA_EXPOSURE), 1.0f);
    // The many moves of the drag, and the two adjustments they change, make a single entry.
    EXPECT_EQ(runStack().getUndoCount(), 1u);
    EXPECT_EQ(runStack().getUndoDescription(), "Levels Adjust");
}

TEST_F(WizardFixture, TheGrabWindowFollowsTheWizardAndHidesWithIt)
{
    press(wxID_FORWARD);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), exposurePage());
    GUITest::pumpFor(400); // the slide to the corner
    // Moved off the corner so that the grab window has a known starting point to follow from.
    wizard()->Move(200, 150);
    GUITest::pumpFor(100);
    // true asks for the white end, the brightest region, as the message checked below says.
    exposurePage()->startGrab(true);
    LWPGrabDialog* grab = exposurePage()->getGrabDialog();
    ASSERT_NE(grab, nullptr);
    ASSERT_TRUE(GUITest::waitFor([&] { return grab->IsShownOnScreen(); }));
    // Two thirds of the page; GTK without a window manager (Xvfb) guesses
    // the frame's decorations and takes a few pixels off.
    EXPECT_NEAR(grab->GetSize().GetWidth(), exposurePage()->GetClientSize().GetWidth() * 2 / 3, 20);
    // Wrapped to the window's width: the lines joined again.
    wxString message = grab->getMessage()->GetLabel();
    message.Replace("\n", " ");
    EXPECT_TRUE(message.StartsWith("Click or drag a box over the brightest region")) << message;
    // The distance between the two windows, which has to stay the same when the wizard moves.
    const wxPoint offset = grab->GetPosition() - wizard()->GetPosition();

    wizard()->Move(260, 190);
    // The grab window follows by way of a move event, so its new place has to be waited for.
    ASSERT_TRUE(GUITest::waitFor([&] { return grab->GetPosition() - wizard()->GetPosition() == offset; }));
    EXPECT_EQ(grab->GetPosition(), wxPoint(260, 190) + offset);

    wizard()->Hide();
    ASSERT_TRUE(GUITest::waitFor([&] { return !grab->IsShown(); }));
}

TEST_F(WizardFixture, TheInfoWindowCountsDownByTimerEventsAndCloses)
{
    press(wxID_FORWARD);
    // With tint as the one tick, the next page is the colour page.
    tick(WizardProblemChoice::PROBLEM_TINT, true);
    press(wxID_FORWARD);
    CCWPage2* page2 = colourPage()->getContainer()->getPage2();

    auto* info = new CCWTargetRegionInfoWindow(page2);
    // Hides the fixture's member of the same name; it tells when the info window has been deleted.
    wxWeakRef<wxWindow> alive(info);
    info->Show();
    ASSERT_TRUE(info->getTimer().IsRunning());
    EXPECT_EQ(info->getTimer().GetInterval(), 1000);
    // The opening text ends with a space, which the texts set by the timer do not have.
    EXPECT_EQ(info->getCountdownCtrl()->GetLabel(), "This window will close in 10 seconds. ");
    // Each direct Notify stands for one second, so the test need not wait. No events are pumped in
    // the loop, so the running timer does not add ticks of its own. Nine calls count from 9 down
    // to 1, and the tenth, below, closes the window.
    for (int left = 9; left >= 1; --left) {
        info->getTimer().Notify();
        EXPECT_EQ(info->getCountdownCtrl()->GetLabel(),
                  wxString::Format("This window will close in %d seconds.", left));
    }
    EXPECT_TRUE(info->IsShown());
    info->getTimer().Notify();
    EXPECT_FALSE(info->IsShown());
    // The window is hidden at once but deleted later by the event loop.
    ASSERT_TRUE(GUITest::waitFor([&] { return !alive; }));

    // Stopped, the window stays until it is closed.
    auto* kept = new CCWTargetRegionInfoWindow(page2);
    wxWeakRef<wxWindow> keptAlive(kept);
    kept->Show();
    wxCommandEvent stop(wxEVT_BUTTON, kept->getStopButton()->GetId());
    stop.SetEventObject(kept->getStopButton());
    kept->getStopButton()->GetEventHandler()->ProcessEvent(stop);
    EXPECT_FALSE(kept->getTimer().IsRunning());
    EXPECT_FALSE(kept->getCountdownCtrl()->IsShown());
    EXPECT_FALSE(kept->getStopButton()->IsShown());
    // Time for a wrongly pending close to take effect before the window is checked.
    GUITest::pumpFor(100);
    EXPECT_TRUE(keptAlive && kept->IsShown());
    wxCommandEvent close(wxEVT_BUTTON, kept->getCloseButton()->GetId());
    close.SetEventObject(kept->getCloseButton());
    kept->getCloseButton()->GetEventHandler()->ProcessEvent(close);
    ASSERT_TRUE(GUITest::waitFor([&] { return !keptAlive; }));
}

TEST_F(WizardFixture, TypingAWhiteLevelKeepsBlackAndEnterStaysOnThePage)
{
    press(wxID_FORWARD);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), exposurePage());
    // The keyboard test needs a window at rest, so it waits for the end of the slide itself and
    // not for a fixed time.
    ASSERT_TRUE(GUITest::waitFor([&] { return !wizard()->getWelcomePage()->isSliding(); }));
    // A black level other than the default, so that losing it while White is typed would show.
    exposurePage()->setBlackLevel(0.2, true);

    // "0.55" typed into White through the keyboard, then Enter.
    wxTextCtrl* field = exposurePage()->getSpinCtrl(true)->GetTextCtrl();
    wizard()->Raise();
    field->SetFocus();
    // Simulated keys go to whichever window has the focus, so typing before this would put them
    // elsewhere.
    ASSERT_TRUE(GUITest::waitFor([&] { return wxWindow::FindFocus() == field; }));
    // The typed text then replaces the old number instead of joining it.
    field->SelectAll();
    wxUIActionSimulator input;
    input.Text("0.55");
    ASSERT_TRUE(GUITest::waitFor([&] { return field->GetValue() == "0.55"; }));
    EXPECT_DOUBLE_EQ(exposurePage()->getBlackLevel(), 0.2);
    input.Char(WXK_RETURN);
    // Typing ends when the field has taken the number, so the levels can be read after this.
    ASSERT_TRUE(GUITest::waitFor([&] { return !exposurePage()->getSpinCtrl(true)->isTyping(); }));
    // Enter could also press the wizard's default button. The pause gives such a page change time
    // to happen, so that the last check can catch it.
    GUITest::pumpFor(200);

    EXPECT_DOUBLE_EQ(exposurePage()->getWhiteLevel(), 0.55);
    EXPECT_DOUBLE_EQ(exposurePage()->getBlackLevel(), 0.2);
    // The slider counts thousandths, so a black level of 0.2 is position 200.
    EXPECT_EQ(exposurePage()->getSlider(false)->GetValue(), 200);
    EXPECT_NEAR(exposurePage()->getSpinCtrl(false)->GetValue(), 0.2, 1e-9);
    // Black 0.2 and white 0.55 are 0.35 apart, so brightness is -0.2 / 0.35, about -0.571.
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_BRIGHTNESS), static_cast<float>(-0.2 / 0.35));
    // Enter took the value and nothing more.
    EXPECT_EQ(wizard()->GetCurrentPage(), exposurePage());
}

// A number typed into a page's field as the field already shows it (three
// decimals) leaves the adjustments and the run's history as they were.
TEST_F(WizardFixture, ANumberTypedAsTheFieldShowsItIsNoChange)
{
    press(wxID_FORWARD);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), exposurePage());
    ASSERT_TRUE(GUITest::waitFor([&] { return !wizard()->getWelcomePage()->isSliding(); }));
    struct TypedCase
    {
        const char* name;
        // A function, so that the field is looked up when its case runs.
        std::function<CustomSpinCtrlDouble*()> field;
        // Tells whether the case is on the page already shown; otherwise the loop goes forward to
        // the saturation page.
        bool exposurePage;
        const char* typed;
    };
    // At three decimals 0.0004 is shown as 0.000 and 1.0004 as 1.000, the numbers the fields
    // already hold.
    const TypedCase cases[] = {
        {"black level", [this] { return exposurePage()->getSpinCtrl(false); }, true, "0.0004"},
        {"saturation", [this] { return saturationPage()->getSpinCtrl(GUI::SaturationWizardPage::VALUE_SATURATION); },
         false, "1.0004"},
    };
    wxUIActionSimulator input;
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two presses of Next: from exposure past colour to saturation, as nothing is ticked.
        if (!c.exposurePage) {
            press(wxID_FORWARD);
            press(wxID_FORWARD);
            ASSERT_EQ(wizard()->GetCurrentPage(), saturationPage());
        }
        CustomSpinCtrlDouble* spin = c.field();
        wxTextCtrl* field = spin->GetTextCtrl();
        wizard()->Raise();
        field->SetFocus();
        ASSERT_TRUE(GUITest::waitFor([&] { return wxWindow::FindFocus() == field; }));
        field->SelectAll();
        input.Text(c.typed);
        ASSERT_TRUE(GUITest::waitFor([&] { return field->GetValue() == c.typed; }));
        input.Char(WXK_RETURN);
        ASSERT_TRUE(GUITest::waitFor([&] { return !spin->isTyping(); }));
        GUITest::pumpEvents();

        // Compared exactly, since taking over even the extra 0.0004 would be a change.
        EXPECT_EQ(exposurePage()->getBlackLevel(), 0.0);
        EXPECT_EQ(adjustment(GUI::BCA_BRIGHTNESS), 0.0f);
        EXPECT_EQ(adjustment(GUI::BCA_EXPOSURE), 1.0f);
        EXPECT_EQ(adjustment(GUI::BCA_SATURATION), 1.0f);
        // Neither an edit left open nor a recorded one: either would give the person an undo that
        // changes nothing visible.
        EXPECT_FALSE(adjust.hasPendingUndo());
        EXPECT_FALSE(runStack().canUndo());
    }
}

TEST_F(WizardFixture, BackIsOffOnTheFirstPageAndDoesNotEndTheWizard)
{
    wxWindow* back = wizard()->FindWindow(wxID_BACKWARD);
    ASSERT_NE(back, nullptr);
    // The welcome page has no page before it.
    EXPECT_FALSE(back->IsEnabled());
    press(wxID_BACKWARD);
    // Checked before the lines below, which reach the wizard through this reference and would use
    // a null pointer if it had ended.
    ASSERT_TRUE(alive);
    EXPECT_TRUE(wizard()->IsShown());
    EXPECT_EQ(wizard()->GetCurrentPage(), wizard()->getWelcomePage());
    // An open session shows that the press neither finished nor cancelled the run.
    EXPECT_TRUE(wizard()->getUndoSession()->isOpen());

    // On the next page it goes back, and is off again there.
    press(wxID_FORWARD);
    EXPECT_TRUE(back->IsEnabled());
    press(wxID_BACKWARD);
    EXPECT_EQ(wizard()->GetCurrentPage(), wizard()->getWelcomePage());
    // The button's state follows the page on every change, not just when the wizard is first
    // shown.
    EXPECT_FALSE(back->IsEnabled());
}

} // namespace
