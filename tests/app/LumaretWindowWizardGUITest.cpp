// The image wizard in the real main window, right after a two-tone photograph
// was opened: what it does with the window's panels, undo history, display
// and opens, with Next, Back, Finish, Cancel and the close box, slider drags
// and region grabs through the system's pointer, and Ctrl+Z pressed in the
// wizard. Questions are answered by a scripted prompt. The wizard's own pages
// are tested without the main window in tests/GUI/wizard/wx.

#include "GUI/wizard/wx/LumaretImageWizard.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/publish/wx/PublishImageOnlineHandler.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"
#include "GUI/wizard/LWPGrabGGUIELayer.h"
#include "GUI/project/ImageProject.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/WizardProblemChoice.h"
#include "GUI/wizard/WizardUndoSession.h"
#include "GUI/wizard/wx/LIWFinalPage.h"
#include "GUI/wizard/wx/LIWMenuPage.h"
#include "GUI/wizard/wx/LIWWelcomePage.h"
#include "GUI/wizard/wx/LWPGrabDialog.h"
#include "GUI/wizard/wx/LuminanceWizardPage.h"
#include "GUI/wizard/wx/CCWPage1.h"
#include "GUI/wizard/wx/CCWPage2.h"
#include "GUI/wizard/wx/CCWSubPageContainer.h"
#include "GUI/wizard/wx/CCWTargetRegionInfoWindow.h"
#include "GUI/wizard/wx/ColourCorrectionWizardPage.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingListModelNode.h"
#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/wizard/wx/SaturationWizardPage.h"
#include "app/LumaretPrompt.h"
#include "app/LumaretWindow.h"
#include "engine/operators/ImageProbeSTask.h"
#include "support/GUITestHarness.h"
#include "support/WizardDriver.h"
#include "support/MainWindowFixture.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/glcanvas.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/weakref.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <FreeImage.h>

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using GUI::globalUndoStack;
using GUI::WizardProblemChoice;

/// 160 x 120: the left half dark grey (40), the right half light grey (220).
wxString writeTwoTonePhoto()
{
    wxImage image(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const unsigned char v = x < 80 ? 40 : 220;
            image.SetRGB(x, y, v, v, v);
        }
    const wxString path = wxFileName::CreateTempFileName("lumaret-two-tone") + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

/// The main window with the two-tone photograph just opened and its wizard
/// on screen, on the welcome page.
class WizardFixture : public TestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        TestSupport::MainWindowFixture::SetUp();
        openWindowWithPhoto(writeTwoTonePhoto());
        GUITest::pumpFor(200);
    }

    LumaretImageWizard* wizard() const { return window->getImageWizard(); }
    LIWMenuPage* menu() const { return wizard()->getMenuPage(); }
    GUI::LuminanceWizardPage* exposurePage() const { return menu()->getLuminancePage(); }
    GUI::ColourCorrectionWizardPage* colourPage() const { return menu()->getColourCorrectionPage(); }
    GUI::SaturationWizardPage* saturationPage() const { return menu()->getSaturationPage(); }
    GUI::BasicColourAdjustPanel* panel() const { return window->getColourAdjustPanel(); }
    float adjustment(GUI::BasicColourAdjustRow row) const { return panel()->getModel().getValue(row); }
    const GUI::UndoStack& runStack() const { return *wizard()->getUndoSession()->getSubStack(); }

    /// A click on one of the wizard's own buttons (Next, Back, Cancel).
    void press(int id) { WizardDriver::press(wizard(), id); }
    void tick(int problem, bool ticked) { WizardDriver::tick(menu(), problem, ticked); }
    std::vector<wxWizardPage*> walkToTheEnd() { return WizardDriver::walkToTheEnd(wizard()); }

    /// What a spin field sends when the user types `value` into it.
    static void type(CustomSpinCtrlDouble* spin, double value)
    {
        spin->SetValue(value);
        wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, spin->GetId(), value);
        event.SetEventObject(spin);
        spin->GetEventHandler()->ProcessEvent(event);
    }

    /// A left-button drag through the system's pointer between screen points.
    static void drag(wxPoint from, wxPoint to) { GUITest::dragWithPointer(from, to); }

    /// The screen point of the canvas that shows image point (x, y).
    wxPoint screenPoint(double x, double y) const
    {
        GUI::ImageDisplayPanel* display = window->getDisplayPanel();
        display->getGestureGUIEngine()->getCoordinateConverter()->virtualToScreen(&x, &y, 0);
        // From the canvas's device pixels, y up, to the toolkit's.
        const double ratio = display->getPixelRatio();
        const wxPoint client(static_cast<int>(std::lround(x / ratio)),
                             static_cast<int>(std::lround((display->getClientHeight() - y) / ratio)));
        return display->getCanvas()->ClientToScreen(client);
    }

    /// The pages that ask the person to work on the picture move the wizard
    /// off it (the body of the tests below).
    void expectPagesToMoveTheWizardBesideThePicture();

    /// Puts the wizard where it covers neither the picture nor the panel.
    void moveWizardAside()
    {
        wizard()->Move(1280 - wizard()->GetSize().GetWidth(), 1024 - wizard()->GetSize().GetHeight());
        GUITest::pumpFor(100);
    }

    /// Goes on from the menu page (Tinted ticked) to the colour page and
    /// draws the reference area on the light half of the picture, as a
    /// person would; the page then asks for the target.
    void drawReferenceArea()
    {
        press(wxID_FORWARD);
        ASSERT_EQ(wizard()->GetCurrentPage(), colourPage());
        ASSERT_TRUE(GUITest::waitFor([&] { return !wizard()->getWelcomePage()->isSliding(); }));
        moveWizardAside();
        drag(screenPoint(100, 90), screenPoint(140, 30));
        ASSERT_TRUE(GUITest::waitFor([&] { return colourPage()->getContainer()->getPage2()->IsShown(); }, 10000));
    }
};

TEST_F(WizardFixture, StartsWithItsOwnSubStackAndTheWelcomePage)
{
    EXPECT_EQ(wizard()->GetCurrentPage(), wizard()->getWelcomePage());
    EXPECT_EQ(wizard()->GetTitle(), "Image Enhancement Wizard");
    ASSERT_NE(wizard()->getUndoSession(), nullptr);
    EXPECT_TRUE(wizard()->getUndoSession()->isOpen());
    EXPECT_EQ(window->getColourAdjustPanel()->IsEnabled(), true);
    // An edit in the main window goes into the wizard's sub-stack.
    type(panel()->getSpinCtrl(GUI::BCA_HUE), 10.0);
    EXPECT_EQ(runStack().getUndoCount(), 1u);
    EXPECT_FALSE(globalUndoStack.canUndo());
}

TEST_F(WizardFixture, TheExposurePageFollowsTheMainWindowAndPushesTheOtherLevel)
{
    type(panel()->getSpinCtrl(GUI::BCA_BRIGHTNESS), 0.2);
    EXPECT_NEAR(exposurePage()->getBlackLevel(), 0.0, 1e-6);
    EXPECT_NEAR(exposurePage()->getWhiteLevel(), 0.8, 1e-6);
    EXPECT_EQ(exposurePage()->getSlider(true)->GetValue(), 800);

    // Typing a black level above the white one takes white along.
    type(exposurePage()->getSpinCtrl(false), 0.9);
    EXPECT_DOUBLE_EQ(exposurePage()->getWhiteLevel(), 0.9);
    EXPECT_EQ(exposurePage()->getSlider(true)->GetValue(), 900);
    EXPECT_NEAR(exposurePage()->getSpinCtrl(true)->GetValue(), 0.9, 1e-9);

    // Reset applies black 0 and white 1: the picture as it came.
    wxCommandEvent click(wxEVT_BUTTON, exposurePage()->getResetButton()->GetId());
    click.SetEventObject(exposurePage()->getResetButton());
    exposurePage()->getResetButton()->GetEventHandler()->ProcessEvent(click);
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_BRIGHTNESS), 0.0f);
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_CONTRAST), 1.0f);
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_EXPOSURE), 1.0f);

    // The too-dark mode switches the black row off and keeps its level.
    exposurePage()->setBlackLevel(0.25, true);
    exposurePage()->setMode(GUI::LuminanceWizardPage::MODE_TOO_DARK);
    EXPECT_FALSE(exposurePage()->getSlider(false)->IsEnabled());
    EXPECT_TRUE(exposurePage()->getSlider(true)->IsEnabled());
    EXPECT_DOUBLE_EQ(exposurePage()->getBlackLevel(), 0.25);
    exposurePage()->setMode(GUI::LuminanceWizardPage::MODE_FADED);
    EXPECT_TRUE(exposurePage()->getSlider(false)->IsEnabled());
    EXPECT_EQ(exposurePage()->getSlider(false)->GetValue(), 250);
}

TEST_F(WizardFixture, FinishKeepsOneWizardAdjustmentsEntryThatUndoesAll)
{
    press(wxID_FORWARD);
    press(wxID_FORWARD);
    type(exposurePage()->getSpinCtrl(false), 0.1);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), colourPage());
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), saturationPage());
    type(saturationPage()->getSpinCtrl(GUI::SaturationWizardPage::VALUE_SATURATION), 1.5);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), menu()->getFinalPage());
    press(wxID_FORWARD); // Finish

    EXPECT_EQ(window->getImageWizard(), nullptr);
    EXPECT_FALSE(globalUndoStack.popSubStack());
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Wizard Adjustments");
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_SATURATION), 1.5f);
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_SATURATION), 1.0f);
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_BRIGHTNESS), 0.0f);
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_EXPOSURE), 1.0f);
}

// Cancel and the close box take the run back without a trace: Edit offers
// nothing to redo, and Ctrl+Y pressed in the main window brings nothing back.
TEST_F(WizardFixture, CancelAndTheCloseBoxTakeBackTheRunWithMainWindowChanges)
{
    const char* const ways[] = {"Cancel", "close box"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        if (!wizard()) {
            // A fresh wizard for the second way: the photograph again.
            prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
            ASSERT_TRUE(openFromFileMenu(*window, *prompt, photo.utf8_string()));
        }
        press(wxID_FORWARD);
        tick(WizardProblemChoice::PROBLEM_DULL, true);
        press(wxID_FORWARD);
        type(saturationPage()->getSpinCtrl(GUI::SaturationWizardPage::VALUE_SATURATION), 2.0);
        // Meanwhile, in the main window.
        type(panel()->getSpinCtrl(GUI::BCA_HUE), 30.0);
        ASSERT_EQ(runStack().getUndoCount(), 2u);

        if (std::string(way) == "Cancel")
            press(wxID_CANCEL);
        else
            wizard()->Close();
        GUITest::pumpEvents();

        EXPECT_EQ(window->getImageWizard(), nullptr);
        EXPECT_FALSE(globalUndoStack.popSubStack());
        EXPECT_FLOAT_EQ(adjustment(GUI::BCA_SATURATION), 1.0f);
        EXPECT_FLOAT_EQ(adjustment(GUI::BCA_HUE), 0.0f);
        EXPECT_FALSE(globalUndoStack.canUndo());
        EXPECT_FALSE(globalUndoStack.canRedo());
        wxMenuItem* redo = window->GetMenuBar()->FindItem(wxID_REDO);
        ASSERT_NE(redo, nullptr);
        EXPECT_FALSE(redo->IsEnabled());
        EXPECT_EQ(redo->GetItemLabelText(), "Redo");

        // Ctrl+Y in the Hue field, then Tab: once the focus has moved on,
        // Ctrl+Y has done whatever it does (keys come in order).
        wxWindow* field = panel()->getSpinCtrl(GUI::BCA_HUE)->GetTextCtrl();
        window->Raise();
        field->SetFocus();
        ASSERT_TRUE(GUITest::waitFor([field] { return wxWindow::FindFocus() == field; }));
        wxUIActionSimulator input;
        input.Char('y', wxMOD_CONTROL);
        input.Char(WXK_TAB);
        ASSERT_TRUE(GUITest::waitFor([field] { return wxWindow::FindFocus() != field; }));
        GUITest::pumpEvents();
        EXPECT_FLOAT_EQ(adjustment(GUI::BCA_SATURATION), 1.0f);
        EXPECT_FLOAT_EQ(adjustment(GUI::BCA_HUE), 0.0f);
        EXPECT_FALSE(globalUndoStack.canUndo());
    }
}

TEST_F(WizardFixture, CtrlZInTheWizardUndoesInsideItAndCtrlYRedoes)
{
    press(wxID_FORWARD);
    tick(WizardProblemChoice::PROBLEM_DULL, true);
    press(wxID_FORWARD);
    CustomSpinCtrlDouble* spin = saturationPage()->getSpinCtrl(GUI::SaturationWizardPage::VALUE_SATURATION);
    type(spin, 1.5);
    type(spin, 2.5);
    ASSERT_EQ(runStack().getUndoCount(), 2u);
    GUITest::pumpFor(400); // the slide to the corner

    // The keys go to the wizard's focused window, as a person's would.
    wxWindow* focusTarget = saturationPage()->getSlider(GUI::SaturationWizardPage::VALUE_BRIGHTNESS);
    wizard()->Raise();
    focusTarget->SetFocus();
    ASSERT_TRUE(GUITest::waitFor([&] { return wxWindow::FindFocus() == focusTarget; }));
    wxUIActionSimulator input;
    input.Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(GUITest::waitFor([&] { return adjustment(GUI::BCA_SATURATION) == 1.5f; }));
    EXPECT_EQ(runStack().getUndoCount(), 1u);
    EXPECT_NE(window->getImageWizard(), nullptr);
    EXPECT_FLOAT_EQ(saturationPage()->getValue(GUI::SaturationWizardPage::VALUE_SATURATION), 1.5f);

    input.Char('y', wxMOD_CONTROL);
    ASSERT_TRUE(GUITest::waitFor([&] { return adjustment(GUI::BCA_SATURATION) == 2.5f; }));
    EXPECT_EQ(runStack().getUndoCount(), 2u);
}

TEST_F(WizardFixture, AGrabMeasuresTheRegionForTheLevelItWasStartedFor)
{
    press(wxID_FORWARD);
    press(wxID_FORWARD);
    GUITest::pumpFor(400);
    moveWizardAside();
    GUI::LuminanceWizardPage* page = exposurePage();
    auto engine = window->getDisplayPanel()->getGestureGUIEngine();

    wxCommandEvent click(wxEVT_BUTTON, page->getGrabButton(false)->GetId());
    click.SetEventObject(page->getGrabButton(false));
    page->getGrabButton(false)->GetEventHandler()->ProcessEvent(click);
    LWPGrabDialog* grab = page->getGrabDialog();
    ASSERT_NE(grab, nullptr);
    EXPECT_TRUE(grab->IsShown());
    EXPECT_FALSE(page->IsEnabled());
    EXPECT_TRUE(grab->isLayerInstalled());
    const std::shared_ptr<GUI::GestureGUIEngineLayer> blackLayer = grab->getLayer();
    EXPECT_TRUE(engine->hasLayer(blackLayer));
    GUITest::pumpFor(100);

    // A box over the dark half: 40 / 255 in every channel.
    drag(screenPoint(20, 90), screenPoint(60, 30));
    ASSERT_TRUE(GUITest::waitFor([&] { return page->getBlackLevel() > 0.1; }));
    EXPECT_NEAR(page->getBlackLevel(), 40.0 / 255.0, 0.005);
    EXPECT_DOUBLE_EQ(page->getWhiteLevel(), 1.0);
    EXPECT_EQ(page->getGrabDialog(), nullptr);
    EXPECT_TRUE(page->IsEnabled());
    EXPECT_FALSE(engine->hasLayer(blackLayer));
    EXPECT_EQ(runStack().getUndoDescription(), "Levels Adjust");
    EXPECT_LT(adjustment(GUI::BCA_BRIGHTNESS), 0.0f);

    // White's Grab pressed while a black measurement of the light half runs:
    // the result still goes to black, and white stays.
    page->setBlackLevel(0.0, true);
    page->regionGrabbed(100.2, 10.7, 30.5, 40.1);
    ASSERT_TRUE(page->getProbeTask()->isScheduled());
    page->startGrab(true);
    ASSERT_TRUE(GUITest::waitFor([&] { return !page->getProbeTask()->isScheduled(); }));
    GUITest::pumpEvents();
    EXPECT_NEAR(page->getBlackLevel(), 220.0 / 255.0, 0.005);
    EXPECT_DOUBLE_EQ(page->getWhiteLevel(), 1.0);

    // The white grab window, closed with its Cancel button, changes nothing.
    LWPGrabDialog* whiteGrab = page->getGrabDialog();
    ASSERT_NE(whiteGrab, nullptr);
    const std::shared_ptr<GUI::GestureGUIEngineLayer> whiteLayer = whiteGrab->getLayer();
    EXPECT_TRUE(engine->hasLayer(whiteLayer));
    const double black = page->getBlackLevel();
    wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
    cancel.SetEventObject(whiteGrab->getCancelButton());
    whiteGrab->getCancelButton()->GetEventHandler()->ProcessEvent(cancel);
    GUITest::pumpEvents();
    EXPECT_EQ(page->getGrabDialog(), nullptr);
    EXPECT_TRUE(page->IsEnabled());
    EXPECT_EQ(page->getBlackLevel(), black);
    EXPECT_DOUBLE_EQ(page->getWhiteLevel(), 1.0);
    EXPECT_FALSE(engine->hasLayer(whiteLayer));
}

/// 16 x 8 floating-point picture (TIFF): the left half not a number, the
/// right half twice the white of an 8-bit picture.
wxString writeFloatPhoto()
{
    const wxString path = wxFileName::CreateTempFileName("lumaret-float") + ".tif";
    FIBITMAP* bitmap = FreeImage_AllocateT(FIT_RGBF, 16, 8);
    for (unsigned y = 0; y < 8; ++y) {
        auto* line = reinterpret_cast<FIRGBF*>(FreeImage_GetScanLine(bitmap, static_cast<int>(y)));
        for (unsigned x = 0; x < 16; ++x) {
            const float value = x < 8 ? std::numeric_limits<float>::quiet_NaN() : 2.0f;
            line[x] = FIRGBF{value, value, value};
        }
    }
    FreeImage_Save(FIF_TIFF, bitmap, path.utf8_string().c_str(), TIFF_NONE);
    FreeImage_Unload(bitmap);
    return path;
}

TEST_F(WizardFixture, AMeasuredLuminanceIsAppliedAsMeasuredUnlessItIsNoNumber)
{
    const wxString floatPhoto = writeFloatPhoto();
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, floatPhoto.utf8_string()));
    wxRemoveFile(floatPhoto);
    GUI::LuminanceWizardPage* page = exposurePage();

    // A region of NaNs changes nothing.
    page->startGrab(false);
    page->getGrabDialog()->regionGrabbed(1.0, 1.0, 4.0, 4.0);
    ASSERT_TRUE(GUITest::waitFor([&] { return !page->getProbeTask()->isScheduled(); }));
    GUITest::pumpEvents();
    EXPECT_EQ(page->getBlackLevel(), 0.0);
    EXPECT_EQ(page->getWhiteLevel(), 1.0);
    EXPECT_FALSE(runStack().canUndo());

    // Brighter than white: kept as measured, the controls at their ends.
    page->startGrab(true);
    page->getGrabDialog()->regionGrabbed(9.0, 1.0, 4.0, 4.0);
    ASSERT_TRUE(GUITest::waitFor([&] { return page->getWhiteLevel() != 1.0; }));
    EXPECT_NEAR(page->getWhiteLevel(), 2.0, 1e-4);
    EXPECT_EQ(page->getSlider(true)->GetValue(), 1000);
    EXPECT_DOUBLE_EQ(page->getSpinCtrl(true)->GetValue(), 1.0);
    EXPECT_NEAR(adjustment(GUI::BCA_EXPOSURE), 0.5f, 1e-4);
}

TEST_F(WizardFixture, AnOpenDuringAGrabTakesTheGrabOffTheDisplay)
{
    exposurePage()->startGrab(false);
    LWPGrabDialog* grab = exposurePage()->getGrabDialog();
    ASSERT_NE(grab, nullptr);
    const std::shared_ptr<GUI::GestureGUIEngineLayer> layer = grab->getLayer();
    auto engine = window->getDisplayPanel()->getGestureGUIEngine();
    ASSERT_TRUE(engine->hasLayer(layer));

    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, photo.utf8_string()));
    EXPECT_FALSE(engine->hasLayer(layer));
    GUITest::pumpFor(200); // the old wizard goes in idle time
    ASSERT_NE(wizard(), nullptr);
    EXPECT_TRUE(wizard()->getUndoSession()->isOpen());
}

/// A publishing handler that notes whether the wizard was on screen while
/// it published.
class WatchingHandler : public GUI::PublishImageOnlineHandler
{
public:
    explicit WatchingHandler(LumaretWindow* window) : PublishImageOnlineHandler("Watch", "", ""), window(window) {}
    int publishImage(const std::shared_ptr<ProcessingEngine::Image>&, const std::string&, wxWindow*) override
    {
        ++calls;
        wizardShown = window->getImageWizard() && window->getImageWizard()->IsShown();
        return 0;
    }
    LumaretWindow* window;
    int calls = 0;
    bool wizardShown = true;
};

TEST_F(WizardFixture, PublishingHidesTheWizardMeanwhile)
{
    auto handler = std::make_shared<WatchingHandler>(window);
    window->publishImageRequested(nullptr, handler);
    ASSERT_EQ(handler->calls, 1);
    EXPECT_FALSE(handler->wizardShown);
    ASSERT_NE(wizard(), nullptr);
    EXPECT_TRUE(wizard()->IsShown());
}

TEST_F(WizardFixture, TheSaturationPageShowsAndSendsTheValues)
{
    GUI::SaturationWizardPage* page = saturationPage();
    using V = GUI::SaturationWizardPage;
    EXPECT_EQ(page->getSpinCtrl(V::VALUE_SATURATION)->GetTextCtrl()->GetValue(), "1.000");
    EXPECT_EQ(page->getSpinCtrl(V::VALUE_BRIGHTNESS)->GetTextCtrl()->GetValue(), "0.000");

    // Typed past the slider's end: applied as typed, the slider at its end.
    type(page->getSpinCtrl(V::VALUE_SATURATION), 10.0);
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_SATURATION), 10.0f);
    EXPECT_EQ(page->getSlider(V::VALUE_SATURATION)->GetValue(), 4000);

    struct Row
    {
        const char* name;
        GUI::BasicColourAdjustRow row;
        V::Value value;
        double set;
        int slider;
    };
    const Row rows[] = {
        {"saturation 6 in the main window", GUI::BCA_SATURATION, V::VALUE_SATURATION, 6.0, 4000},
        {"brightness -0.3 in the main window", GUI::BCA_BRIGHTNESS, V::VALUE_BRIGHTNESS, -0.3, -300},
        {"contrast 1.5 in the main window", GUI::BCA_CONTRAST, V::VALUE_CONTRAST, 1.5, 1500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        type(panel()->getSpinCtrl(row.row), row.set);
        EXPECT_NEAR(page->getSpinCtrl(row.value)->GetValue(), row.set, 1e-6);
        EXPECT_EQ(page->getSlider(row.value)->GetValue(), row.slider);
    }
    // Undo in the main window: the page follows.
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_NEAR(page->getSpinCtrl(V::VALUE_CONTRAST)->GetValue(), 1.0, 1e-6);
    EXPECT_EQ(page->getSlider(V::VALUE_CONTRAST)->GetValue(), 1000);
}

TEST_F(WizardFixture, AnotherOpenOrACloseLeavesNoSubStackOpen)
{
    press(wxID_FORWARD);
    tick(WizardProblemChoice::PROBLEM_DULL, true);
    press(wxID_FORWARD);
    type(saturationPage()->getSpinCtrl(GUI::SaturationWizardPage::VALUE_SATURATION), 1.8);
    LumaretImageWizard* first = wizard();
    // Told by the window itself: a new wizard may well take the memory, and
    // so the address, of the one destroyed before it.
    bool firstDestroyed = false;
    first->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == first)
            firstDestroyed = true;
        event.Skip();
    });

    // An open the user cancels: the same wizard comes back, still collecting.
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_CANCEL};
    EXPECT_FALSE(openFromFileMenu(*window, *prompt, photo.utf8_string()));
    ASSERT_EQ(wizard(), first);
    EXPECT_TRUE(first->IsShown());
    EXPECT_TRUE(first->getUndoSession()->isOpen());
    EXPECT_EQ(runStack().getUndoCount(), 1u);
    EXPECT_FALSE(globalUndoStack.canUndo());

    // The open goes ahead: a new wizard, with the only sub-stack.
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, photo.utf8_string()));
    ASSERT_NE(wizard(), nullptr);
    EXPECT_TRUE(firstDestroyed) << "the open went ahead with the first wizard";
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_SATURATION), 1.0f);
    type(panel()->getSpinCtrl(GUI::BCA_HUE), 12.0);
    EXPECT_EQ(runStack().getUndoCount(), 1u);
    ASSERT_TRUE(globalUndoStack.popSubStack());
    EXPECT_FALSE(globalUndoStack.popSubStack());
    globalUndoStack.pushSubStack(std::make_shared<GUI::UndoStack>("Wizard Adjustments")); // for the close below

    // File > Close answered with Cancel keeps the image, not the wizard.
    prompt->answers = {GUI::ImageProjectPrompt::ANSWER_CANCEL};
    wxCommandEvent close(wxEVT_MENU, wxID_CLOSE);
    window->GetEventHandler()->ProcessEvent(close);
    EXPECT_TRUE(window->getProject()->isImageOpen());
    EXPECT_EQ(window->getImageWizard(), nullptr);
    EXPECT_FALSE(globalUndoStack.popSubStack());
}

} // namespace

TEST_F(WizardFixture, TheColourPageAddsOneSelectedMappingAndCancelWithoutEditsRemovesIt)
{
    GUI::ColourMappingPanel* mappings = window->getColourMappingPanel();
    const int before = mappings->getList()->getRowCount();
    press(wxID_FORWARD);
    tick(WizardProblemChoice::PROBLEM_TINT, true);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), colourPage());

    GUI::CCWSubPageContainer* container = colourPage()->getContainer();
    ASSERT_EQ(mappings->getList()->getRowCount(), before + 1);
    EXPECT_EQ(mappings->getSelectedRow(), before);
    ASSERT_NE(container->getColourMapping(), nullptr);
    EXPECT_EQ(mappings->getList()->getColourMapping(before)->mapping, container->getColourMapping());
    // No reference area yet: the first step asks for one.
    EXPECT_TRUE(container->getPage1()->IsShown());
    EXPECT_FALSE(container->getPage2()->IsShown());

    // Back and forth: the visit became one entry of the run, and the page
    // keeps its mapping rather than adding a second one.
    press(wxID_BACKWARD);
    ASSERT_EQ(runStack().getUndoCount(), 1u);
    EXPECT_EQ(runStack().getUndoDescription(), "Colour Adjust Wizard");
    const auto mapping = container->getColourMapping();
    press(wxID_FORWARD);
    EXPECT_EQ(mappings->getList()->getRowCount(), before + 1);
    EXPECT_EQ(container->getColourMapping(), mapping);

    press(wxID_CANCEL);
    EXPECT_EQ(window->getImageWizard(), nullptr);
    EXPECT_EQ(mappings->getList()->getRowCount(), before);
    EXPECT_FALSE(globalUndoStack.popSubStack());
}

TEST_F(WizardFixture, CancelOnTheColourPageWithoutEditsLeavesNothingToRedo)
{
    GUI::ColourMappingPanel* mappings = window->getColourMappingPanel();
    const int before = mappings->getList()->getRowCount();
    press(wxID_FORWARD);
    tick(WizardProblemChoice::PROBLEM_TINT, true);
    press(wxID_FORWARD);
    ASSERT_EQ(mappings->getList()->getRowCount(), before + 1);

    press(wxID_CANCEL);
    // The page took its own mapping back, so the run held nothing to undo.
    EXPECT_EQ(mappings->getList()->getRowCount(), before);
    EXPECT_FALSE(globalUndoStack.popSubStack());
    EXPECT_FALSE(globalUndoStack.canUndo());
    EXPECT_FALSE(globalUndoStack.canRedo());
}

TEST_F(WizardFixture, ARectangleDrawnOnThePictureLeadsToTheTargetStepAndLeavingKeepsOneVisitEntry)
{
    press(wxID_FORWARD);
    tick(WizardProblemChoice::PROBLEM_TINT, true);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), colourPage());
    GUITest::pumpFor(400); // the slide to the corner
    moveWizardAside();
    GUI::CCWSubPageContainer* container = colourPage()->getContainer();
    ASSERT_TRUE(container->getPage1()->IsShown());

    // The reference area, drawn on the light half as a person would.
    drag(screenPoint(100, 90), screenPoint(140, 30));
    ASSERT_TRUE(GUITest::waitFor([&] { return container->getPage2()->IsShown(); }, 10000));
    EXPECT_FALSE(container->getPage1()->IsShown());
    EXPECT_NE(container->getColourMapping()->getSourceImage(), nullptr);

    // Next: the visit, with the adding and the drawing, is one entry.
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), menu()->getFinalPage());
    EXPECT_FALSE(globalUndoStack.canUndo());
    ASSERT_EQ(runStack().getUndoCount(), 1u);
    EXPECT_EQ(runStack().getUndoDescription(), "Colour Adjust Wizard");

    // Removing the region elsewhere brings the first step back.
    container->getColourMapping()->clearSourceRegion();
    EXPECT_TRUE(container->getPage1()->IsShown());
    EXPECT_FALSE(container->getPage2()->IsShown());
}

TEST_F(WizardFixture, AWizardThatChangedNothingLeavesNothing)
{
    struct Way
    {
        const char* name;
        int problem;
        bool backFromTheColourPage;
        /// A reference area drawn on the picture, and no target chosen.
        bool drawRegion;
    };
    const Way ways[] = {
        {"Tinted, straight through", WizardProblemChoice::PROBLEM_TINT, false, false},
        {"Not sure, straight through", WizardProblemChoice::PROBLEM_NOT_SURE, false, false},
        {"Tinted, back from the colour page and untick", WizardProblemChoice::PROBLEM_TINT, true, false},
        {"Tinted, a region drawn, back and untick", WizardProblemChoice::PROBLEM_TINT, true, true},
        {"Tinted, a region drawn, on without a target", WizardProblemChoice::PROBLEM_TINT, false, true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        if (!wizard()) {
            prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
            ASSERT_TRUE(openFromFileMenu(*window, *prompt, photo.utf8_string()));
        }
        GUI::ColourMappingPanel* mappings = window->getColourMappingPanel();
        ASSERT_EQ(mappings->getList()->getRowCount(), 0);
        press(wxID_FORWARD);
        tick(way.problem, true);
        if (way.drawRegion) {
            ASSERT_NO_FATAL_FAILURE(drawReferenceArea());
            ASSERT_EQ(mappings->getList()->getRowCount(), 1);
        }
        if (way.backFromTheColourPage) {
            if (!way.drawRegion)
                press(wxID_FORWARD);
            ASSERT_EQ(wizard()->GetCurrentPage(), colourPage());
            press(wxID_BACKWARD);
            tick(WizardProblemChoice::PROBLEM_TINT, false);
            tick(WizardProblemChoice::PROBLEM_DULL, true);
        }
        walkToTheEnd();
        ASSERT_EQ(wizard()->GetCurrentPage(), menu()->getFinalPage());
        press(wxID_FORWARD); // Finish

        EXPECT_EQ(window->getImageWizard(), nullptr);
        EXPECT_EQ(mappings->getList()->getRowCount(), 0);
        EXPECT_FALSE(globalUndoStack.popSubStack());
        EXPECT_FALSE(globalUndoStack.canUndo());
        EXPECT_FALSE(globalUndoStack.canRedo());
        EXPECT_FALSE(window->getProject()->isModified());
    }
}

// A reference area without a target, with a change made after it: the
// mapping still goes at Finish (its removal is part of the run), the change
// stays, and undo and redo of the run never bring the mapping back.
TEST_F(WizardFixture, AMappingWithoutATargetGoesAtFinishUnderLaterChangesToo)
{
    GUI::ColourMappingPanel* mappings = window->getColourMappingPanel();
    press(wxID_FORWARD);
    tick(WizardProblemChoice::PROBLEM_TINT, true);
    ASSERT_NO_FATAL_FAILURE(drawReferenceArea());
    press(wxID_BACKWARD);
    tick(WizardProblemChoice::PROBLEM_TINT, false);
    tick(WizardProblemChoice::PROBLEM_DULL, true);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), saturationPage());
    type(saturationPage()->getSpinCtrl(GUI::SaturationWizardPage::VALUE_SATURATION), 1.5);
    walkToTheEnd();
    press(wxID_FORWARD); // Finish

    ASSERT_EQ(window->getImageWizard(), nullptr);
    EXPECT_EQ(mappings->getList()->getRowCount(), 0);
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_SATURATION), 1.5f);
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Wizard Adjustments");
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_SATURATION), 1.0f);
    EXPECT_EQ(mappings->getList()->getRowCount(), 0);
    ASSERT_TRUE(globalUndoStack.redoLastAction());
    EXPECT_FLOAT_EQ(adjustment(GUI::BCA_SATURATION), 1.5f);
    EXPECT_EQ(mappings->getList()->getRowCount(), 0);
}

TEST_F(WizardFixture, TheColourPagesToolOnThePictureGoesWithThePage)
{
    press(wxID_FORWARD);
    tick(WizardProblemChoice::PROBLEM_TINT, true);
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), colourPage());
    GUI::ColourMappingPanel* mappings = window->getColourMappingPanel();
    const auto mapping = colourPage()->getContainer()->getColourMapping();
    ASSERT_NE(mapping, nullptr);
    EXPECT_EQ(mappings->getSelectedRow(), 0);

    press(wxID_BACKWARD);
    ASSERT_TRUE(GUITest::waitFor([&] { return !wizard()->getWelcomePage()->isSliding(); }));
    moveWizardAside();
    EXPECT_EQ(mappings->getSelectedRow(), -1);
    drag(screenPoint(100, 90), screenPoint(140, 30));
    GUITest::pumpFor(300);
    EXPECT_EQ(mapping->getSourceImage(), nullptr);
    EXPECT_FALSE(mapping->isSourceValid());

    // Shown again, the page takes its tool back.
    press(wxID_FORWARD);
    ASSERT_EQ(wizard()->GetCurrentPage(), colourPage());
    EXPECT_EQ(colourPage()->getContainer()->getColourMapping(), mapping);
    EXPECT_EQ(mappings->getSelectedRow(), 0);
    ASSERT_TRUE(GUITest::waitFor([&] { return !wizard()->getWelcomePage()->isSliding(); }));
    moveWizardAside();
    drag(screenPoint(100, 90), screenPoint(140, 30));
    ASSERT_TRUE(GUITest::waitFor([&] { return mapping->getSourceImage() != nullptr; }, 10000));
}

// The pages that ask the person to work on the picture (the exposure page's
// Grab, the colour page's reference area) move the wizard beside the picture
// in view, wherever it stood, and keep it wholly on the screen: a small
// photograph at 100 %, and a portrait fitted to the window with room beside
// it in the display.
TEST_F(WizardFixture, PagesThatAskForThePictureMoveTheWizardBesideIt)
{
    expectPagesToMoveTheWizardBesideThePicture();
}

/// The wizard on a screen the toolkit scales by 2 (CTest runs this suite
/// with GDK_SCALE=2).
class WizardHiDPI : public WizardFixture
{};

// There too: the picture's place on the screen is taken from the display's
// device pixels.
TEST_F(WizardHiDPI, PagesThatAskForThePictureMoveTheWizardBesideIt)
{
    ASSERT_EQ(window->getDisplayPanel()->getPixelRatio(), 2) << "not on a screen GTK scales by 2 (GDK_SCALE=2)";
    expectPagesToMoveTheWizardBesideThePicture();
}

void WizardFixture::expectPagesToMoveTheWizardBesideThePicture()
{
    const wxString portrait = wxFileName::CreateTempFileName("lumaret-portrait") + ".png";
    wxImage tall(400, 900);
    tall.SetRGB(wxRect(0, 0, 400, 900), 150, 120, 100);
    ASSERT_TRUE(tall.SaveFile(portrait, wxBITMAP_TYPE_PNG));
    struct Way
    {
        const char* name;
        const wxString* photo;
        int problem;
        int width, height;
    };
    const Way ways[] = {
        {"the exposure page, a small photograph", &photo, WizardProblemChoice::PROBLEM_EXPOSURE, 160, 120},
        {"the colour page, a portrait fitted", &portrait, WizardProblemChoice::PROBLEM_TINT, 400, 900},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        if (*way.photo != photo || !wizard()) {
            prompt->answers = {GUI::ImageProjectPrompt::ANSWER_NO};
            ASSERT_TRUE(openFromFileMenu(*window, *prompt, way.photo->utf8_string()));
            GUITest::pumpFor(200);
        }
        // The picture on screen, from its corners.
        const wxPoint corners[] = {screenPoint(0, 0), screenPoint(way.width, way.height)};
        const wxRect picture(
            wxPoint(std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y)),
            wxPoint(std::max(corners[0].x, corners[1].x) - 1, std::max(corners[0].y, corners[1].y) - 1));
        press(wxID_FORWARD);
        tick(way.problem, true);
        ASSERT_TRUE(GUITest::waitFor([&] { return !wizard()->getWelcomePage()->isSliding(); }));
        // Where the first slide left it, over the picture.
        wizard()->Move(picture.x + picture.width / 4, picture.y + picture.height / 4);
        GUITest::pumpFor(100);
        ASSERT_TRUE(wizard()->GetScreenRect().Intersects(picture));

        press(wxID_FORWARD);
        ASSERT_NE(wizard()->GetCurrentPage(), menu());
        ASSERT_TRUE(GUITest::waitFor([&] { return !wizard()->getWelcomePage()->isSliding(); }));
        GUITest::pumpFor(100);
        EXPECT_FALSE(wizard()->GetScreenRect().Intersects(picture))
            << "the picture at " << picture.x << ", " << picture.y << ", " << picture.width << " x " << picture.height
            << "; the wizard at " << wizard()->GetPosition().x << ", " << wizard()->GetPosition().y;
        EXPECT_TRUE(wxDisplay(0u).GetClientArea().Contains(wizard()->GetScreenRect()));
        press(wxID_CANCEL);
    }
    wxRemoveFile(portrait);
}

// On a screen of 800 x 600 the whole wizard, its Back, Next and Cancel
// buttons too, fits below a title bar: on every page it is no larger.
TEST_F(WizardFixture, TheWizardFitsAnEightHundredBySixHundredScreen)
{
    const wxSize screen(800, 600 - 40);
    std::vector<wxWizardPage*> pages = {wizard()->getWelcomePage()};
    press(wxID_FORWARD);
    pages.push_back(wizard()->GetCurrentPage());
    for (wxWizardPage* page : walkToTheEnd())
        pages.push_back(page);
    ASSERT_EQ(pages.size(), 6u);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(wizard()->GetSize().GetWidth(), screen.GetWidth());
        EXPECT_LE(wizard()->GetSize().GetHeight(), screen.GetHeight());
        const wxRect inside(wxPoint(0, 0), wizard()->GetClientSize());
        for (int id : {wxID_BACKWARD, wxID_FORWARD, wxID_CANCEL}) {
            wxWindow* button = wizard()->FindWindow(id);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(inside.Contains(button->GetRect())) << "button " << id;
        }
        // The page's own controls lie within the page.
        const wxRect page(wxPoint(0, 0), pages[i]->GetClientSize());
        for (wxWindow* child : pages[i]->GetChildren()) {
            if (child->IsShown()) {
                EXPECT_TRUE(page.Contains(child->GetRect())) << child->GetName();
            }
        }
        if (i + 1 < pages.size())
            press(wxID_BACKWARD);
    }
}

// The wizard an opened picture asks for is built in the idle turns after the
// open, and comes without any further event of the window system. Here every
// step of the open comes from its timer, as on a machine so busy that the
// window system always has events waiting when a step asks for idle time: the
// open ends while a step it asked for is still queued for an idle turn, and
// that turn finds the open over. The toolkit's own loop then gives idle
// turns only while the handlers ask for more; no pointer moves, no key is
// pressed.
class WizardAfterAnOpen : public TestSupport::MainWindowFixture
{};

TEST_F(WizardAfterAnOpen, ComesAfterAnOpenEndedByItsTimerWithAStepStillQueued)
{
    openWindow();
    photo = writeTwoTonePhoto();

    // The window's idle turns are held back while the open runs.
    struct IdleHeld : wxEventFilter
    {
        explicit IdleHeld(wxWindow* held) : held(held) { wxEvtHandler::AddFilter(this); }
        ~IdleHeld() override { wxEvtHandler::RemoveFilter(this); }
        int FilterEvent(wxEvent& event) override
        {
            return event.GetEventType() == wxEVT_IDLE && event.GetEventObject() == held ? Event_Ignore : Event_Skip;
        }
        wxWindow* held;
    };
    {
        const IdleHeld idleHeld(window);
        // File > Open, the dialog answered with the photograph: the open's
        // first step is queued for the next idle turn, its timer started.
        prompt->openPath = photo.utf8_string();
        wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
        open.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(open);
        prompt->openPath.clear();
        ASSERT_TRUE(window->isOpeningImage());
        ASSERT_TRUE(GUITest::waitFor([this] { return !window->isOpeningImage(); }, 30000));
        ASSERT_TRUE(window->getProject()->isImageOpen());
        // The picture on screen: the window has drawn what the open's end
        // changed.
        ASSERT_TRUE(GUITest::waitFor([this] { return displayCentre() != wxColour(0, 0, 0); }));
        // Until a round of the window system's events brings no paint: what
        // the open's end changed in menus and toolbars is drawn, and no
        // event of the window system is left to bring an idle turn that the
        // window did not ask for itself.
        struct Paints : wxEventFilter
        {
            Paints() { wxEvtHandler::AddFilter(this); }
            ~Paints() override { wxEvtHandler::RemoveFilter(this); }
            int FilterEvent(wxEvent& event) override
            {
                count += event.GetEventType() == wxEVT_PAINT;
                return Event_Skip;
            }
            int count = 0;
        } paints;
        do {
            paints.count = 0;
            GUITest::screenshot(window);
            GUITest::pumpEvents();
        } while (paints.count > 0);
        ASSERT_EQ(window->getImageWizard(), nullptr);
    }
    // The idle time the open's end asked for, which the held turns took: its
    // first turn finds the step still queued and the open over.
    wxWakeUpIdle();

    // The toolkit's own loop, as the program runs it, until the wizard is on
    // screen. Every event it dispatches is looked at as it comes.
    wxGUIEventLoop loop;
    struct WizardShown : wxEventFilter
    {
        WizardShown(LumaretWindow& window, wxGUIEventLoop& loop) : window(window), loop(loop)
        {
            wxEvtHandler::AddFilter(this);
        }
        ~WizardShown() override { wxEvtHandler::RemoveFilter(this); }
        int FilterEvent(wxEvent&) override
        {
            LumaretImageWizard* wizard = window.getImageWizard();
            if (!shown && wizard && wizard->IsShown() && loop.IsRunning()) {
                shown = true;
                loop.Exit();
            }
            return Event_Skip;
        }
        LumaretWindow& window;
        wxGUIEventLoop& loop;
        bool shown = false;
    } wizardShown(*window, loop);
    // A wizard that never comes fails the test rather than hanging it; the
    // loop is left at once, before anything the timer's own event sets going.
    bool timedOut = false;
    wxTimer watchdog;
    watchdog.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (loop.IsRunning()) {
            timedOut = true;
            loop.Exit();
        }
    });
    watchdog.StartOnce(GUITest::loadTolerantMs(5000));
    loop.Run();
    watchdog.Stop();
    EXPECT_FALSE(timedOut) << "no wizard after the open";
    ASSERT_NE(window->getImageWizard(), nullptr);
    EXPECT_TRUE(window->getImageWizard()->IsShown());
}
