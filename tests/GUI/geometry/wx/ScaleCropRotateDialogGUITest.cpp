// The scale, crop and rotate dialog on screen, driven as a person drives it:
// clicks on the lock toggles, typing into the fields, arrow keys held in the
// spin fields, a choice in the preset box; and the dialog following changes
// that others make to the project.

#include "GUI/geometry/wx/ScaleCropRotateDialog.h"

#include "GUI/common/wx/CustomSpinCtrl.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/common/wx/DataDirectory.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ProjectTestSupport.h"
#include "GUI/undo/BaseUndoStack.h"
#include "foundation/Exception.h"
#include "support/FakeImage.h"
#include "support/GUITestHarness.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using GUI::globalUndoStack;
using GUI::ScaleCropRotateDialog;
using ProjectTest::SizedProject;

namespace
{
// The project and the display panel hold angles in radians while the dialog's angle field shows
// degrees, so the tests convert with this: 30 degrees becomes 30 * pi / 180.
constexpr double kDialogPi = 3.14159265358979323846;

/// True when the two pictures have the same size and the same pixels
/// (colour and, where both have it, alpha).
bool samePixels(const wxImage& a, const wxImage& b)
{
    // An image that is not OK matches nothing, not even another such image. An icon that failed to
    // load therefore cannot pass for a toggle without a bitmap.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return false;
    const int n = a.GetWidth() * a.GetHeight();
    // wxImage keeps colour as three bytes per pixel in one block and alpha as one byte per pixel
    // in another, hence 3 * n here and n below.
    for (int i = 0; i < 3 * n; ++i)
        if (a.GetData()[i] != b.GetData()[i])
            return false;
    if (a.HasAlpha() && b.HasAlpha())
        for (int i = 0; i < n; ++i)
            if (a.GetAlpha()[i] != b.GetAlpha()[i])
                return false;
    return true;
}

/// The icon file as the data folder holds it.
wxImage iconFile(const char* relativePath)
{
    wxImage image;
    // A failed load leaves the image not OK, and samePixels then reports a mismatch, so a wrong
    // path shows up as a failed icon check.
    image.LoadFile(GUI::getDataFilePath(relativePath), wxBITMAP_TYPE_PNG);
    return image;
}

// A bitmap does not remember the file it came from, so the toggle's icon is recognised by
// comparing its pixels with the file's.
bool showsIcon(wxToggleButton* toggle, const char* relativePath)
{
    return samePixels(toggle->GetBitmap().ConvertToImage(), iconFile(relativePath));
}

/// A main frame with a display panel, a project with a blank 600 x 400
/// picture and the dialog over the frame, shown.
class DialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The undo stack is global and outlives a single test. It is emptied first so that the
        // tests can state absolute entry counts.
        ProjectTest::clearGlobalHistory();
        frame = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(20, 20), wxSize(420, 340));
        panel = new GUI::ImageDisplayPanel(frame, nullptr, "panel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // A fatal failure here skips the test body but TearDown still runs, with the dialog
        // pointer still null. That is why TearDown checks the pointer before using it.
        ASSERT_TRUE(GUITest::showAndWait(frame));
        panel->setLayer(0, FakeImage::gpu(600, 400));
        makeDialog(600, 400);
    }

    // Replaces the fixture's project and dialog, so a test can start over with another picture
    // size. The undo history is not cleared here, so a test that counts entries afterwards also
    // relies on the construction adding none.
    void makeDialog(unsigned width, unsigned height)
    {
        if (dialog)
            dialog->Destroy();
        project = SizedProject::make(width, height);
        dialog = new ScaleCropRotateDialog(frame, panel, project, nullptr);
        // Construction alone must leave the window hidden; showing it is a separate step for the
        // caller.
        ASSERT_FALSE(dialog->IsShown());
        ASSERT_TRUE(GUITest::showAndWait(dialog));
    }

    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion. Pumping the events carries that out
        // before the fixture lets go of the project, and the history is emptied last, so nothing
        // reaches the next test.
        if (dialog)
            dialog->Destroy();
        frame->Destroy();
        GUITest::pumpEvents();
        project.reset();
        ProjectTest::clearGlobalHistory();
    }

    /// A real click in the middle of `window`.
    void click(wxWindow* window)
    {
        // The simulator moves the real pointer, and the click goes to whatever lies under it on
        // screen. The dialog must be in front, and the pauses let the raise and the pointer move
        // take effect before the button goes down.
        dialog->Raise();
        GUITest::pumpFor(50);
        wxUIActionSimulator simulator;
        // The simulator wants screen coordinates: a 20 x 20 button at (100, 50) is clicked at
        // (110, 60).
        simulator.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
        GUITest::pumpFor(50);
        simulator.MouseClick();
        GUITest::pumpFor(100);
    }

    /// Real typing: the field gets the focus, its text is selected, `text`
    /// and Enter are typed.
    void typeInto(wxTextCtrl* field, const char* text)
    {
        dialog->Raise();
        field->SetFocus();
        // Simulated keys go to the window that has the focus, and the focus may arrive late, so
        // typing waits for it. A failed wait leaves this helper but not the calling test.
        ASSERT_TRUE(GUITest::waitFor([field] { return wxWindow::FindFocus() == field; }));
        // With the old text selected the first typed character replaces it; otherwise "50" would
        // be added to what the field already holds.
        field->SelectAll();
        wxUIActionSimulator simulator;
        simulator.Text(text);
        simulator.Char(WXK_RETURN);
        GUITest::pumpFor(100);
    }

    /// Holds an arrow key in a spin field for `steps` repeats, then lets go.
    void holdKey(wxTextCtrl* field, int key, int steps)
    {
        // Repeated key-down events without a key-up in between are what a held key produces. The
        // single key-up at the end marks the edit as finished, which is where the tests expect one
        // undo entry.
        for (int i = 0; i < steps; ++i)
            GUITest::sendKey(field, wxEVT_KEY_DOWN, key);
        GUITest::sendKey(field, wxEVT_KEY_UP, key);
        GUITest::pumpEvents();
    }

    // These are plain pointers because wxWidgets deletes windows itself: the panel goes with its
    // parent frame, while the frame and the dialog are given to Destroy in TearDown.
    wxFrame* frame = nullptr;
    GUI::ImageDisplayPanel* panel = nullptr;
    std::shared_ptr<SizedProject> project;
    ScaleCropRotateDialog* dialog = nullptr;
};

TEST_F(DialogFixture, Dialog_ShowsProjectGeometryAndLockIcons)
{
    EXPECT_EQ(dialog->GetTitle(), "Scale, Crop, and Rotate");
    EXPECT_EQ(dialog->GetName(), "frame");
    EXPECT_EQ(dialog->getOutputWidthText()->GetValue(), "600");
    EXPECT_EQ(dialog->getOutputHeightText()->GetValue(), "400");
    // The ratio is shown in lowest terms: 600:400 divided by 200 is 3:2.
    EXPECT_EQ(dialog->getAspectNumeratorText()->GetValue(), "3");
    EXPECT_EQ(dialog->getAspectDenominatorText()->GetValue(), "2");
    EXPECT_EQ(dialog->getCropXSpin()->GetValue(), 0);
    EXPECT_EQ(dialog->getCropWidthSpin()->GetValue(), 600);
    EXPECT_EQ(dialog->getCropWidthSpin()->GetMax(), 600);
    // The left edge stops one short of the picture width, 600 - 1 = 599, so that at least one
    // column remains to crop.
    EXPECT_EQ(dialog->getCropXSpin()->GetMax(), 599);
    EXPECT_EQ(dialog->getCropHeightSpin()->GetValue(), 400);
    EXPECT_EQ(dialog->getPresetCombo()->GetCount(), 6u);
    EXPECT_EQ(dialog->getPresetCombo()->GetString(2), "Social Sharing (Facebook, etc.)");
    EXPECT_EQ(dialog->getPresetCombo()->GetSelection(), 0);
    EXPECT_EQ(dialog->getScaleSpin()->GetTextCtrl()->GetValue(), "100.00");
    EXPECT_EQ(dialog->getPlus90Button()->GetLabel(), wxString::FromUTF8("+90\xC2\xB0"));
    EXPECT_TRUE(showsIcon(dialog->getSizeLockToggle(), "icons/16x16/unlocked.png"));
    EXPECT_TRUE(showsIcon(dialog->getAspectLockToggle(), "icons/16x16/unlocked.png"));
    // The opposite check shows that the two icon files differ, without which the matches above
    // would prove little.
    EXPECT_FALSE(showsIcon(dialog->getAspectLockToggle(), "icons/16x16/lock.png"));
    GUITest::saveScreenshot(GUITest::screenshot(dialog), "ScaleCropRotateDialog");
}

TEST_F(DialogFixture, Dialog_TypedWidthUnderSizeLockReshapesCrop)
{
    click(dialog->getSizeLockToggle());
    ASSERT_TRUE(project->isOutputSizeLocked());
    // Switching the lock on is an undoable edit of its own, so the typed width further down
    // becomes the second entry.
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_TRUE(showsIcon(dialog->getSizeLockToggle(), "icons/16x16/lock.png"));
    // A fixed output size also fixes its ratio, so the aspect toggle shows the closed lock as well
    // and cannot be operated. The scale field is disabled too, and the preset box moves to index
    // 5, the last of its six entries.
    EXPECT_TRUE(showsIcon(dialog->getAspectLockToggle(), "icons/16x16/lock.png"));
    EXPECT_FALSE(dialog->getAspectLockToggle()->IsEnabled());
    EXPECT_FALSE(dialog->getScaleSpin()->IsEnabled());
    EXPECT_EQ(dialog->getPresetCombo()->GetSelection(), 5);

    typeInto(dialog->getOutputWidthText(), "1200");
    unsigned w = 0, h = 0;
    project->getOutputSize(&w, &h);
    EXPECT_EQ(w, 1200u);
    EXPECT_EQ(h, 400u);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 2u);
    // 3:1 inside 600 x 400 keeping the area about the centre, then cut to
    // the image: 600 x 200, moved down by the rounded half of 282.84 - 400.
    EXPECT_EQ(dialog->getCropXSpin()->GetValue(), 0);
    // The area 600 * 400 = 240000 at 3:1 gives 848.53 x 282.84, whose top edge lies at (400 -
    // 282.84) / 2 = 58.58, shown as 59. Cutting the width to 600 brings the height to 200 but
    // leaves the top edge in place; centring the cut region again would give 100.
    EXPECT_EQ(dialog->getCropYSpin()->GetValue(), 59);
    EXPECT_EQ(dialog->getCropWidthSpin()->GetValue(), 600);
    EXPECT_EQ(dialog->getCropHeightSpin()->GetValue(), 200);
    EXPECT_EQ(dialog->getAspectNumeratorText()->GetValue(), "3");
    EXPECT_EQ(dialog->getAspectDenominatorText()->GetValue(), "1");

    // One undo takes back the typed width and leaves the lock entry on the stack; the text field
    // must follow without further input.
    globalUndoStack.undoLastAction();
    project->getOutputSize(&w, &h);
    EXPECT_EQ(w, 600u);
    EXPECT_EQ(dialog->getOutputWidthText()->GetValue(), "600");
}

// Counterpart of the test above: with the size lock off, a typed width still reaches the project
// but leaves the undo stack empty.
TEST_F(DialogFixture, Dialog_TypedWidthWithoutLockMakesNoHistory)
{
    typeInto(dialog->getOutputWidthText(), "1200");
    unsigned w = 0, h = 0;
    project->getOutputSize(&w, &h);
    EXPECT_EQ(w, 1200u);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    typeInto(dialog->getAspectNumeratorText(), "1.5");
    double n = 0, d = 0;
    project->getAspectRatio(&n, &d);
    // The project's numerator and the field's text are checked separately: the project reports 3
    // while the field keeps the 1.5 that was typed, so Enter must not rewrite the field from the
    // project.
    EXPECT_EQ(n, 3.0);
    EXPECT_EQ(dialog->getAspectNumeratorText()->GetValue(), "1.5");
}

TEST_F(DialogFixture, Dialog_HeldArrowInPercentMakesOneEntry)
{
    wxTextCtrl* field = dialog->getScaleSpin()->GetTextCtrl();
    holdKey(field, WXK_DOWN, 5);
    // Five steps of 0.1 percent take 100.00 down to 99.50, a scale of 0.995, and the scaled width
    // to 600 * 0.995 = 597.
    EXPECT_NEAR(project->getScale(), 0.995, 1e-9);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    // After the key-up no edit may stay open, or the next change would be at risk of joining this
    // entry.
    EXPECT_FALSE(project->hasPendingUndo());
    EXPECT_EQ(dialog->getScaledWidthSpin()->GetValue(), 597);
    EXPECT_EQ(dialog->getPresetCombo()->GetSelection(), 5);
    globalUndoStack.undoLastAction();
    EXPECT_EQ(project->getScale(), 1.0);
    EXPECT_EQ(dialog->getScaleSpin()->GetTextCtrl()->GetValue(), "100.00");
}

TEST_F(DialogFixture, Dialog_EmailPresetOnWideImage)
{
    // The fixture's 600 x 400 project is swapped for one four times as wide as the 500 pixels of
    // this preset, which makes the expected scale an exact 25 percent.
    makeDialog(2000, 1000);
    wxComboBox* combo = dialog->getPresetCombo();
    combo->SetSelection(1);
    // SetSelection changes the box without sending an event, so the event a person's choice would
    // cause is built by hand and handed to the box.
    wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
    chosen.SetEventObject(combo);
    chosen.SetInt(1);
    combo->HandleWindowEvent(chosen);
    EXPECT_EQ(project->getScalePreset(), 1);
    // 500 / 2000 = 0.25, and the same factor takes the height from 1000 to 250. Preset and scale
    // change together but count as one undo entry.
    EXPECT_EQ(dialog->getScaleSpin()->GetTextCtrl()->GetValue(), "25.00");
    EXPECT_EQ(dialog->getScaledWidthSpin()->GetValue(), 500);
    EXPECT_EQ(dialog->getScaledHeightSpin()->GetValue(), 250);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
}

// The output size shows what will be saved: the crop size times the scale,
// after a typed scale, after a preset, and when the window is shown again.
TEST_F(DialogFixture, Dialog_OutputSizeFollowsTheScale)
{
    // The odd crop size is deliberate in effect: at half scale both sides end in a half pixel,
    // which exposes how the fields round.
    project->fitCropRegion(false, true, 10, 10, 551, 385);
    ASSERT_EQ(dialog->getOutputWidthText()->GetValue(), "551");

    typeInto(dialog->getScaleSpin()->GetTextCtrl(), "50");
    ASSERT_EQ(project->getScale(), 0.5);
    // 551 * 0.5 = 275.5 and 385 * 0.5 = 192.5; both are cut down to whole pixels, not rounded up.
    EXPECT_EQ(dialog->getOutputWidthText()->GetValue(), "275");
    EXPECT_EQ(dialog->getOutputHeightText()->GetValue(), "192");

    // Close returns false because the dialog refuses to be destroyed and hides instead. The same
    // object can therefore be shown again, and its fields must still take the scale into account.
    EXPECT_FALSE(dialog->Close());
    GUITest::pumpEvents();
    ASSERT_TRUE(GUITest::showAndWait(dialog));
    EXPECT_EQ(dialog->getOutputWidthText()->GetValue(), "275");
    EXPECT_EQ(dialog->getOutputHeightText()->GetValue(), "192");

    wxComboBox* combo = dialog->getPresetCombo();
    combo->SetSelection(1);
    wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
    chosen.SetEventObject(combo);
    chosen.SetInt(1);
    combo->HandleWindowEvent(chosen);
    EXPECT_EQ(dialog->getOutputWidthText()->GetValue(), "500");
    // The preset scales the crop, not the whole picture: 500 / 551 * 385 = 349.36, cut to 349. The
    // 600 x 400 picture would give 333.
    EXPECT_EQ(dialog->getOutputHeightText()->GetValue(), "349");
    unsigned w = 0;
    unsigned h = 0;
    // The project's own calculation must agree with the fields, since that is the size they
    // promise.
    project->calcOutputSize(&w, &h);
    EXPECT_EQ(w, 500u);
    EXPECT_EQ(h, 349u);
}

// The size fields show the size that will be saved when the scale changes
// without the dialog: set elsewhere, by a preset, undone.
TEST_F(DialogFixture, Dialog_SizeFieldsFollowAScaleChangedElsewhere)
{
    struct Change
    {
        const char* name;
        std::function<void()> make;
        const char* width;
        const char* height;
    };
    // The rows run in order against the same project and build on each other: the second undoes
    // the first, and the third starts from the restored full scale.
    const Change changes[] = {
        {"half scale", [this] { project->setScale(true, true, 0.5); }, "300", "200"},
        {"undone", [] { globalUndoStack.undoLastAction(); }, "600", "400"},
        // Email: 500 pixels wide, 400 x 500 / 600 = 333.3 high.
        {"the email preset", [this] { project->setScalePreset(1, false, true); }, "500", "333"},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        EXPECT_EQ(dialog->getOutputWidthText()->GetValue(), change.width);
        EXPECT_EQ(dialog->getOutputHeightText()->GetValue(), change.height);
    }
}

TEST_F(DialogFixture, Dialog_TypedAngleTurnsProjectAndDisplay)
{
    typeInto(dialog->getAngleSpin()->GetTextCtrl(), "30");
    // The typed angle must reach both the project and the panel that draws the picture, in radians
    // and as a single undo entry.
    EXPECT_NEAR(project->getRotation(), 30.0 * kDialogPi / 180.0, 1e-9);
    EXPECT_NEAR(panel->getRotationAngle(), 30.0 * kDialogPi / 180.0, 1e-9);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    click(dialog->getMinus90Button());
    // The button turns relative to the current angle: 30 - 90 = -60 degrees. It adds an entry of
    // its own.
    EXPECT_NEAR(project->getRotation(), -60.0 * kDialogPi / 180.0, 1e-9);
    EXPECT_EQ(dialog->getAngleSpin()->GetTextCtrl()->GetValue(), "-60.00");
    EXPECT_EQ(globalUndoStack.getUndoCount(), 2u);
}

// A number typed as the field already shows it (two decimals here) changes
// neither the project nor its history.
TEST_F(DialogFixture, Dialog_ANumberTypedAsShownIsNoChange)
{
    struct TypedCase
    {
        const char* name;
        CustomSpinCtrlDouble* spin;
        const char* typed;
        const char* shown;
    };
    // Both inputs lie closer to the shown value than two decimals can express: 0.004 shows as 0.00
    // and 100.004 as 100.00. Taken literally they would be a tiny turn and a scale of 1.00004.
    const TypedCase cases[] = {
        {"angle", dialog->getAngleSpin(), "0.004", "0.00"},
        {"scale", dialog->getScaleSpin(), "100.004", "100.00"},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        typeInto(c.spin->GetTextCtrl(), c.typed);
        // The field is read after it has left its typing state, when the typed text has been
        // replaced by the formatted value.
        ASSERT_TRUE(GUITest::waitFor([&] { return !c.spin->isTyping(); }));
        EXPECT_EQ(c.spin->GetTextCtrl()->GetValue(), c.shown);
        // Angle and scale are both checked in either row, so an edit of one field that leaks into
        // the other is caught as well.
        EXPECT_EQ(project->getRotation(), 0.0);
        EXPECT_EQ(project->getScale(), 1.0);
        EXPECT_FALSE(globalUndoStack.canUndo());
        EXPECT_FALSE(project->isModified());
    }
}

// Changes the project directly and checks that the dialog updates its fields without sending the
// new values back as edits, which would add undo entries.
TEST_F(DialogFixture, Dialog_FollowsProjectWithoutEcho)
{
    project->setAspectRatio(true, true, true, 16, 9);
    EXPECT_EQ(dialog->getAspectNumeratorText()->GetValue(), "16");
    EXPECT_EQ(dialog->getAspectDenominatorText()->GetValue(), "9");
    EXPECT_TRUE(showsIcon(dialog->getAspectLockToggle(), "icons/16x16/lock.png"));
    project->setRotation(true, true, 1.5 * kDialogPi);
    // 1.5 * pi is 270 degrees; the field shows the same direction as -90.
    EXPECT_EQ(dialog->getAngleSpin()->GetTextCtrl()->GetValue(), "-90.00");
    project->setScale(true, true, 0.5);
    EXPECT_EQ(dialog->getScaleSpin()->GetTextCtrl()->GetValue(), "50.00");
    // Three edits of the project, three entries: the dialog added none.
    EXPECT_EQ(globalUndoStack.getUndoCount(), 3u);
    EXPECT_FALSE(project->hasPendingUndo());
    globalUndoStack.undoLastAction();
    globalUndoStack.undoLastAction();
    globalUndoStack.undoLastAction();
    EXPECT_EQ(dialog->getAngleSpin()->GetTextCtrl()->GetValue(), "0.00");
    EXPECT_EQ(dialog->getAspectNumeratorText()->GetValue(), "3");
    EXPECT_TRUE(showsIcon(dialog->getAspectLockToggle(), "icons/16x16/unlocked.png"));
    // Three undone entries wait to be redone, so the field updates caused by the undos pushed
    // nothing new.
    EXPECT_EQ(globalUndoStack.getRedoCount(), 3u);
}

TEST_F(DialogFixture, Dialog_CloseBoxHidesAndClearsWholeImageCrop)
{
    // A crop covering the whole picture still counts as a set crop, which the next check confirms.
    // Closing the window drops it, whereas the smaller crop in Dialog_OutputSizeFollowsTheScale
    // survives a close.
    project->fitCropRegion(false, true, 0, 0, 600, 400);
    ASSERT_TRUE(project->getCropRegion(nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(dialog->Close());
    GUITest::pumpEvents();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(project->getCropRegion(nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(GUITest::showAndWait(dialog));
    // With no crop set the field falls back to the full picture width.
    EXPECT_EQ(dialog->getCropWidthSpin()->GetValue(), 600);
}

TEST_F(DialogFixture, Dialog_RefusesNullProject)
{
    // The constructor itself has to throw, so a dialog without a project never comes to exist; the
    // fixture's own dialog is unaffected.
    EXPECT_THROW(ScaleCropRotateDialog(frame, panel, nullptr, nullptr), Exception);
}

/// True when the spin field holds `expected` and the screen shows all of
/// it: in the control's area left of its arrows, the dark (text) pixels span
/// the text's whole width.
::testing::AssertionResult showsWholly(CustomSpinCtrlBase* spin, const wxString& expected)
{
    wxTextCtrl* field = spin->GetTextCtrl();
    if (field->GetValue() != expected)
        return ::testing::AssertionFailure() << "holds \"" << field->GetValue() << "\", not \"" << expected << "\"";
    const wxImage shot = GUITest::screenshot(spin);
    if (!shot.IsOk())
        return ::testing::AssertionFailure() << "no screenshot";
    // The arrows are dark too, so their width is taken off the right side before looking for text.
    const int textArea = shot.GetWidth() - spin->GetSpinButton()->GetSize().x;
    // Starting with left at the far right and right at -1 lets the first dark pixel set both. If
    // none is found, right stays -1 and the drawn width counts as 0.
    int left = textArea;
    int right = -1;
    // The field's frame is light grey and its focus frame blue; only the
    // text (and the caret) is dark.
    for (int y = 3; y < shot.GetHeight() - 3; ++y)
        for (int x = 3; x < textArea - 3; ++x) {
            const wxColour pixel = GUITest::pixelAt(shot, wxPoint(x, y));
            // A pixel counts as dark when its channels average below 110. Black sums to 0 and
            // passes the test of 330, a middle grey of 128 sums to 384 and does not.
            if (pixel.Red() + pixel.Green() + pixel.Blue() < 3 * 110) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    const int drawn = right < 0 ? 0 : right - left + 1;
    const int textWidth = field->GetTextExtent(expected).x;
    // The span from the first to the last dark column is compared, so gaps between digits do no
    // harm. Glyphs rarely fill their measured width, hence 6 pixels of slack: a text 40 wide
    // passes with 34 drawn.
    if (drawn < textWidth - 6)
        return ::testing::AssertionFailure()
               << "\"" << expected << "\" is " << textWidth << " px wide, " << drawn << " px of it are drawn";
    return ::testing::AssertionSuccess();
}

/// True when `window` lies inside the dialog's client area.
::testing::AssertionResult insideDialog(ScaleCropRotateDialog* dialog, wxWindow* window)
{
    const wxRect client(wxPoint(0, 0), dialog->GetClientSize());
    // The control's position goes through screen coordinates, because its own position is relative
    // to its parent, which need not be the dialog.
    const wxRect rect(dialog->ScreenToClient(window->GetScreenPosition()), window->GetSize());
    if (!client.Contains(rect))
        return ::testing::AssertionFailure()
               << "the control at (" << rect.x << ", " << rect.y << ") size " << rect.width << " x " << rect.height
               << " leaves the client area " << client.width << " x " << client.height;
    return ::testing::AssertionSuccess();
}

// Numbers typed into the scale and crop fields with real keys: each field
// keeps showing its whole number, the project takes it at Enter as one entry.
TEST_F(DialogFixture, Dialog_TypedNumbersStayWhollyVisible)
{
    struct Row
    {
        CustomSpinCtrlBase* (*field)(ScaleCropRotateDialog*);
        const char* typed;
        const char* shown;
    };
    // The getters return different spin classes, so each lambda names the common base as its
    // return type to fit the one function pointer type.
    const Row rows[] = {
        {[](ScaleCropRotateDialog* d) -> CustomSpinCtrlBase* { return d->getScaleSpin(); }, "50", "50.00"},
        {[](ScaleCropRotateDialog* d) -> CustomSpinCtrlBase* { return d->getScaledWidthSpin(); }, "150", "150"},
        {[](ScaleCropRotateDialog* d) -> CustomSpinCtrlBase* { return d->getCropWidthSpin(); }, "450", "450"},
        {[](ScaleCropRotateDialog* d) -> CustomSpinCtrlBase* { return d->getCropXSpin(); }, "15", "15"},
        {[](ScaleCropRotateDialog* d) -> CustomSpinCtrlBase* { return d->getCropHeightSpin(); }, "300", "300"},
    };
    size_t entries = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        CustomSpinCtrlBase* spin = row.field(dialog);
        typeInto(spin->GetTextCtrl(), row.typed);
        ++entries;
        // The wait ends as soon as the count is reached; the exact comparison after it catches an
        // edit that was recorded twice.
        ASSERT_TRUE(GUITest::waitFor([&] { return globalUndoStack.getUndoCount() >= entries; }, 3000));
        EXPECT_EQ(globalUndoStack.getUndoCount(), entries);
        EXPECT_TRUE(showsWholly(spin, row.shown));
    }
    // The later rows must not disturb this one: a left edge of 15 plus 450 columns ends at 465,
    // inside the 600 of the picture, so the width need not shrink.
    EXPECT_EQ(dialog->getCropWidthSpin()->GetValue(), 450);
    EXPECT_EQ(dialog->getCropXSpin()->GetValue(), 15);
    // Fields nobody typed into are checked too, since edits elsewhere, such as the scale, rewrite
    // them.
    for (CustomSpinCtrlBase* spin : std::initializer_list<CustomSpinCtrlBase*>{
             dialog->getScaleSpin(), dialog->getScaledWidthSpin(), dialog->getScaledHeightSpin(),
             dialog->getCropXSpin(), dialog->getCropYSpin(), dialog->getCropWidthSpin(), dialog->getCropHeightSpin(),
             dialog->getAngleSpin()})
        EXPECT_TRUE(showsWholly(spin, spin->GetTextCtrl()->GetValue()));
    GUITest::saveScreenshot(GUITest::screenshot(dialog), "ScaleCropRotateDialog-typed");
}

// Closed and shown again after an edit, the window still shows every row;
// it can be made larger, and Escape closes it.
TEST_F(DialogFixture, Dialog_ReopensWholeGrowsAndClosesOnEscape)
{
    typeInto(dialog->getCropWidthSpin()->GetTextCtrl(), "450");
    EXPECT_FALSE(dialog->Close());
    GUITest::pumpEvents();
    ASSERT_FALSE(dialog->IsShown());
    ASSERT_TRUE(GUITest::showAndWait(dialog));
    // Layout may go on after the window appears, so positions are measured a little later.
    GUITest::pumpFor(100);
    for (wxWindow* control :
         {static_cast<wxWindow*>(dialog->getAngleSpin()), static_cast<wxWindow*>(dialog->getPlus90Button()),
          static_cast<wxWindow*>(dialog->getMinus90Button()), static_cast<wxWindow*>(dialog->getCropHeightSpin())})
        EXPECT_TRUE(insideDialog(dialog, control));

    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    const wxSize before = dialog->GetSize();
    const int cropBefore = dialog->getCropWidthSpin()->GetSize().x;
    dialog->SetSize(before + wxSize(120, 60));
    // The window manager may apply a new size late or refuse it, so the test waits for the growth
    // before measuring the controls.
    ASSERT_TRUE(GUITest::waitFor([&] { return dialog->GetSize().x >= before.x + 120; }, 3000))
        << "the window stays " << dialog->GetSize().x << " wide";
    GUITest::pumpFor(100);
    // The extra width must reach the fields and not just the empty space around them.
    EXPECT_GT(dialog->getCropWidthSpin()->GetSize().x, cropBefore);

    // A number typed but not yet entered counts when Escape closes the window.
    const size_t entries = globalUndoStack.getUndoCount();
    wxTextCtrl* field = dialog->getCropXSpin()->GetTextCtrl();
    dialog->Raise();
    field->SetFocus();
    ASSERT_TRUE(GUITest::waitFor([field] { return wxWindow::FindFocus() == field; }));
    field->SelectAll();
    wxUIActionSimulator simulator;
    simulator.Text("45");
    // Escape must not overtake the digits, so the test waits until the field holds the whole
    // number. Enter is left out on purpose of the scenario: the number is still uncommitted when
    // the window closes.
    ASSERT_TRUE(GUITest::waitFor([field] { return field->GetValue() == "45"; }));
    simulator.Char(WXK_ESCAPE);
    EXPECT_TRUE(GUITest::waitFor([this] { return !dialog->IsShown(); }, 3000));
    GUITest::pumpFor(100);
    // Closing commits the typed 45 as exactly one entry and leaves no edit open behind the hidden
    // window.
    EXPECT_EQ(globalUndoStack.getUndoCount(), entries + 1);
    EXPECT_FALSE(project->hasPendingUndo());
    double x = 0;
    ASSERT_TRUE(project->getCropRegion(&x, nullptr, nullptr, nullptr));
    EXPECT_EQ(x, 45.0);
}

} // namespace
