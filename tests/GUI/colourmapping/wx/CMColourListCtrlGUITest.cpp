// The colour list of one mapping side in a real frame under Xvfb: its rows,
// showing a side without reporting, the user's selection, the pop-ups opened
// and closed by double-click, following the frame and hiding with it, and
// the region editor pop-up refusing an unreadable file.

#include "GUI/colourmapping/wx/CMColourListCtrl.h"

#include "GUI/colourchooser/wx/ColourChooserPanel.h"
#include "GUI/colourchooser/wx/ColourWheelCtrl.h"
#include "GUI/colourmapping/CMColourPreset.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingTestSupport.h"
#include "GUI/colourmapping/wx/CMColourListCtrlListener.h"
#include "GUI/colourmapping/wx/CMColourListEntry.h"
#include "GUI/colourmapping/wx/CMColourListEntryIR.h"
#include "GUI/colourmapping/wx/CMCustomColourFrame.h"
#include "GUI/colourmapping/wx/CMImageRegionEditorPanel.h"
#include "GUI/colourmapping/wx/CMImageRegionFrame.h"
#include "foundation/Exception.h"
#include "support/AnsweringCommonPrompt.h"
#include "support/FakeImage.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace GUI;
using ColourMappingTestSupport::emptyGlobalHistory;

namespace
{

// Writes each report as a short text, such as "selected 2" or "changed 3 final", so a test can
// compare a whole sequence of events, order included, with a list of strings.
class RecordingListener : public CMColourListCtrlListener
{
public:
    void colourEntrySelected(CMColourListCtrl*, CMColourListEntry* entry, int row) override
    {
        // A missing entry is marked, so a selection of row 2 without one reads "selected 2 none"
        // and cannot pass for an ordinary selection.
        heard.push_back("selected " + std::to_string(row) + (entry ? "" : " none"));
    }
    void colourEntryChanged(CMColourListCtrl*, CMColourListEntry*, int row, bool final) override
    {
        heard.push_back("changed " + std::to_string(row) + (final ? " final" : ""));
    }
    std::vector<std::string> heard;
};

/// Chooses no file; errors are kept.
class SilentRegionPrompt : public TestSupport::AnsweringCommonPrompt<CMImageRegionEditorPrompt>
{
public:
    // Answers at once, so no modal file dialog is left waiting for a user during the test.
    bool chooseImageFile(const wxString&, wxString*) override { return false; }
};

// Shows the list in a real frame, since the tests click at screen positions and read pixels. The
// raw pointers are owned by wxWidgets: the list is a child of the frame and goes with it.
class ColourListFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emptyGlobalHistory();
        frame = new wxFrame(nullptr, wxID_ANY, "Colours", wxPoint(40, 40), wxSize(300, 260));
        list = new CMColourListCtrl(frame);
        list->addPresetEntries();
        list->addListener(&listener);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(list, 1, wxEXPAND | wxALL, 5);
        frame->SetSizer(sizer);
        // If the frame does not appear, this fatal failure skips the test body, whose clicks would
        // otherwise land elsewhere. TearDown still runs.
        ASSERT_TRUE(GUITest::showAndWait(frame));
        // GTK puts its cursor, and with it the selection, on the first row
        // when the list first gets the focus; that is no choice of the user's.
        GUITest::pumpFor(100);
        listener.heard.clear();
    }
    void TearDown() override
    {
        // Destroy() on a top-level window only schedules the deletion. Pumping events afterwards
        // lets it happen while the listener, a member of the fixture, still exists.
        frame->Destroy();
        GUITest::pumpEvents();
        emptyGlobalHistory();
    }

    /// The centre of a row on screen.
    wxPoint rowCentre(int row) const
    {
        const wxRect rect = list->getRowRect(row);
        // The row rectangle is in client coordinates, while the simulator moves the pointer in
        // screen coordinates.
        return list->ClientToScreen(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    }
    void clickRow(int row, bool twice = false)
    {
        wxUIActionSimulator input;
        input.MouseMove(rowCentre(row));
        // Lets the pointer move be handled before the button is pressed, so the click is delivered
        // at the new position.
        GUITest::pumpFor(80);
        if (twice)
            input.MouseDblClick();
        else
            input.MouseClick();
        GUITest::pumpFor(150);
    }

    wxFrame* frame = nullptr;
    CMColourListCtrl* list = nullptr;
    RecordingListener listener;
};

TEST_F(ColourListFixture, HoldsTheFivePresetRowsWithTheirSwatches)
{
    const char* names[] = {"White", "Black", "Skin (any ethnicity)", "Custom colour", "Image region"};
    // Fatal, because the loop below goes through five rows and would use entries that are not
    // there.
    ASSERT_EQ(5, list->GetItemCount());
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(list->getColourEntry(row));
        EXPECT_EQ(names[row], list->getColourEntry(row)->getName());
        // With the presets alone in the list, an entry's id equals its row. The row numbers used
        // as ids in the other tests rely on this.
        EXPECT_EQ(row, list->getColourEntry(row)->getColourEntryId());
    }
    // One past the last row gives a null entry, not an exception; appending a null entry, in
    // contrast, throws.
    EXPECT_FALSE(list->getColourEntry(5));
    // The two shortcuts must return the same objects that sit in rows 3 and 4, not copies, because
    // the tests below change the entries through them.
    EXPECT_EQ(list->getColourEntry(3), list->getCustomColourEntry());
    EXPECT_EQ(list->getColourEntry(4), list->getImageRegionEntry());
    EXPECT_THROW(list->appendColourEntry(nullptr), Exception);

    // The swatch of "Black" is a black disc at the row's left; of "White" a white one.
    GUITest::pumpFor(100);
    const wxImage shot = GUITest::screenshot(list);
    ASSERT_TRUE(shot.IsOk());
    GUITest::saveScreenshot(shot, "colour-list");
    // The screenshot starts at the window's top left corner, borders included, so its screen
    // position is subtracted from the swatch's screen position to get the pixel in the picture.
    const wxPoint origin = list->GetScreenPosition();
    auto swatchCentre = [&](int row) {
        const wxRect rect = list->getRowRect(row);
        // The disc fills a square as wide as the row is high, so its centre is half a row height
        // from the left: in a row 20 pixels high, 10 to the right and 10 down.
        const wxPoint screen = list->ClientToScreen(wxPoint(rect.x + rect.height / 2, rect.y + rect.height / 2));
        return screen - origin;
    };
    const wxColour black = GUITest::pixelAt(shot, swatchCentre(1));
    const wxColour white = GUITest::pixelAt(shot, swatchCentre(0));
    // The sum of the three channels may reach 30 for black and must be at least 735 of 765 for
    // white, about 10 levels of room per channel.
    EXPECT_LE(black.Red() + black.Green() + black.Blue(), 30);
    EXPECT_GE(white.Red() + white.Green() + white.Blue(), 3 * 245);
}

TEST_F(ColourListFixture, ShowingASideSelectsItsEntryWithoutReporting)
{
    const auto image = FakeImage::cpu(8, 8);
    const struct
    {
        const char* name;
        std::function<void(const std::shared_ptr<ColourMapping>&)> make;
        // The row expected to be selected. The last two cases pass the entry id -1, so the row has
        // to follow from the side's contents: a region leads to row 4, a plain colour to row 3.
        int row;
    } cases[] = {
        {"target from Black",
         [](const std::shared_ptr<ColourMapping>& m) { CMColourPreset::presets()[1].apply(m, true, true, 1); }, 1},
        {"target a region of the photograph",
         [&](const std::shared_ptr<ColourMapping>& m) {
             m->setTargetRegionColour(image, ImageRect{1, 1, 2, 2}, nullptr, Eigen::Vector3f(0.2f, 0.2f, 0.2f),
                                      ColourMapping::Covariance::Identity(), -1, true, true);
         },
         4},
        {"target set directly",
         [](const std::shared_ptr<ColourMapping>& m) {
             m->setTargetColour(Eigen::Vector3f(0.3f, 0.2f, 0.1f), std::nullopt, -1, true);
         },
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mapping = std::make_shared<ColourMapping>();
        c.make(mapping);
        // The true chooses the target side, the one that each case has set.
        list->setColourMapping(mapping, true);
        GUITest::pumpFor(50);
        EXPECT_EQ(c.row, list->getSelectedRowIndex());
        EXPECT_EQ(list->getColourEntry(c.row), list->getCurrentEntry());
        // The selection was made by the program, so the listener must stay silent. A report here
        // could be taken for a user's choice and written back to the mapping.
        EXPECT_TRUE(listener.heard.empty()) << ::testing::PrintToString(listener.heard);
    }
    // The custom entry took the directly set colour.
    EXPECT_EQ(Eigen::Vector3f(0.3f, 0.2f, 0.1f), list->getCustomColourEntry()->getColour().mean);
    // Without a mapping there is no side to show: the selection is cleared to -1, again without a
    // report.
    list->setColourMapping(nullptr, true);
    EXPECT_EQ(-1, list->getSelectedRowIndex());
    EXPECT_TRUE(listener.heard.empty());
}

TEST_F(ColourListFixture, AClickSelectsAndReportsTheRowOnce)
{
    clickRow(2);
    // A second click on the selected row changes nothing, so the list of reports below has
    // "selected 2" only once.
    clickRow(2);
    clickRow(0);
    EXPECT_EQ((std::vector<std::string>{"selected 2", "selected 0"}), listener.heard);
}

TEST_F(ColourListFixture, DoubleClickOpensAndClosesTheCustomColourPopUp)
{
    clickRow(0, true);
    EXPECT_EQ(nullptr, list->getColourEntry(0)->getEditorWindow()) << "White has no pop-up";

    clickRow(3, true);
    CMPopupFrame* popUp = list->getCustomColourEntry()->getEditorWindow();
    ASSERT_NE(nullptr, popUp);
    // The window system shows the window some time after the request, so the test waits for it
    // instead of checking at once.
    ASSERT_TRUE(GUITest::waitFor([&] { return popUp->IsShownOnScreen(); }));
    // Under the row.
    const wxRect row = list->getRowRect(3);
    // The pop-up's top edge lies on the row's bottom edge: a row at y = 60 with height 20 gives
    // client y 80, which is then converted to the screen. Only the vertical position is checked.
    EXPECT_EQ(list->ClientToScreen(wxPoint(0, row.y + row.height)).y, popUp->GetPosition().y);

    clickRow(3, true);
    EXPECT_FALSE(popUp->IsShown());
}

TEST_F(ColourListFixture, ThePopUpFollowsTheFrameAndHidesWithIt)
{
    clickRow(3, true);
    CMPopupFrame* popUp = list->getCustomColourEntry()->getEditorWindow();
    ASSERT_NE(nullptr, popUp);
    ASSERT_TRUE(GUITest::waitFor([&] { return popUp->IsShownOnScreen(); }));
    // The distance is measured, not assumed, so the check holds wherever the pop-up was first
    // placed.
    const wxPoint offset = popUp->GetScreenPosition() - frame->GetScreenPosition();

    frame->Move(frame->GetPosition() + wxPoint(30, 20));
    // The move reaches the pop-up through events, so the old distance may be broken for a moment;
    // the test waits until it is restored.
    ASSERT_TRUE(
        GUITest::waitFor([&] { return popUp->GetScreenPosition() - frame->GetScreenPosition() == offset; }, 3000));

    frame->Hide();
    GUITest::pumpFor(100);
    EXPECT_FALSE(popUp->IsShown());
    frame->Show();
}

TEST_F(ColourListFixture, CustomColourChangesReachTheListenersOnlyWhileCurrent)
{
    clickRow(3, true); // selects the row (reported) and opens the pop-up
    // Drops the "selected 3" caused by the double-click, so only the colour changes are compared.
    listener.heard.clear();
    ColourChooserPanel* chooser = list->getCustomColourEntry()->getCustomColourFrame()->getChooser();
    chooser->setColourRGB(0.2f, 0.4f, 0.6f, false);
    // Green goes from 0.4 to 0.5, so the final call is a change of its own and must be reported
    // after the non-final one.
    chooser->setColourRGB(0.2f, 0.5f, 0.6f, true);
    EXPECT_EQ((std::vector<std::string>{"changed 3", "changed 3 final"}), listener.heard);
    EXPECT_EQ(chooser->getColourXYZ(), list->getCustomColourEntry()->getColour().mean);

    clickRow(0);
    listener.heard.clear();
    // The chooser still exists after its pop-up was hidden and can still be changed, but row 0 is
    // current now, so the change must not be reported as one of the mapping side.
    chooser->setColourRGB(0.9f, 0.5f, 0.6f, true);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_FALSE(list->getCustomColourEntry()->getEditorWindow()->IsShown()) << "hidden when another row was chosen";
}

TEST_F(ColourListFixture, OpenImageRegionRefusesAnUnreadableFileAndHidesThePopUp)
{
    auto mapping = std::make_shared<ColourMapping>();
    // The false chooses the source side, which the editor's title is checked against at the end.
    list->setColourMapping(mapping, false);
    // The pop-up is made on first opening; its region editor gets a silent prompt.
    auto region = list->getImageRegionEntry();
    // Called on the entry before its editor was ever opened, openImage() throws. The list's
    // openImageRegion() below reports its failure by returning false instead.
    EXPECT_THROW(region->openImage("/nowhere.png"), Exception);
    region->openEditor(list, list->getRowRect(4));
    auto silent = std::make_unique<SilentRegionPrompt>();
    // Taken before the move below: moving the unique_ptr hands over ownership but leaves the
    // prompt at its address, so the reference stays good as long as the editor keeps the prompt.
    const std::vector<std::string>& errors = silent->errors; // the editor outlives the test's checks
    region->getRegionFrame()->getRegionEditor()->setPrompt(std::move(silent));
    // Hidden again, so the call below starts with a pop-up that exists but is not shown.
    region->hideEditor();

    EXPECT_FALSE(list->openImageRegion("/nowhere/missing.png"));
    // The failure is told to the user once, through the prompt installed above.
    EXPECT_EQ(1u, errors.size());
    EXPECT_FALSE(region->getRegionFrame()->IsShown());
    // The image region row is selected even though the file was refused. The program chose it, so
    // the listener hears nothing of it.
    EXPECT_EQ(4, list->getSelectedRowIndex());
    EXPECT_EQ("Source Region Editor", region->getRegionFrame()->GetTitle());
    EXPECT_TRUE(listener.heard.empty());
}

} // namespace
