// The zoom toolbar in a real frame beside a display panel: its combo box,
// typed zooms and tools change the panel's zoom, a held zoom button zooms
// continuously, and the label follows the panel's own zoom.

#include "GUI/display/wx/IDPCoordinateConverter.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/ZoomToolBar.h"
#include "support/FakeImage.h"
#include "support/GUITestHarness.h"

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace GUI;

namespace
{
/// A frame of a full zoom toolbar above a display panel showing a
/// 2000 x 1500 image.
class ZoomToolBarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Zoom", wxPoint(20, 20), wxSize(520, 420));
        toolbar = new ZoomToolBar(frame, wxID_ANY, false);
        panel = new ImageDisplayPanel(frame, nullptr, "imageDisplayPanel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(toolbar, 0, wxEXPAND);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        toolbar->connectToDisplayPanel(panel);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        panel->setLayer(0, FakeImage::gpu(2000, 1500));
        GUITest::pumpEvents();
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
    }

    void clickTool(int id)
    {
        wxCommandEvent event(wxEVT_TOOL, id);
        event.SetEventObject(toolbar);
        toolbar->HandleWindowEvent(event);
    }

    void sendToolbarMouse(wxEventType type, wxPoint at, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetEventObject(toolbar);
        event.SetId(toolbar->GetId());
        event.SetPosition(at);
        event.SetLeftDown(leftDown);
        toolbar->HandleWindowEvent(event);
    }

    wxFrame* frame = nullptr;
    ZoomToolBar* toolbar = nullptr;
    ImageDisplayPanel* panel = nullptr;
};
} // namespace

TEST_F(ZoomToolBarFixture, ZoomToolBar_ChoicesChangeThePanelsZoom)
{
    wxComboBox* combo = toolbar->getComboBox();
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), 12u);
    struct Row
    {
        int item;
        double zoom;
    };
    const Row rows[] = {{10, 2.0}, {3, 0.1}, {11, 4.0}, {0, 1.0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        combo->SetSelection(row.item);
        wxCommandEvent event(wxEVT_COMBOBOX, combo->GetId());
        event.SetEventObject(combo);
        event.SetInt(row.item);
        combo->HandleWindowEvent(event);
        EXPECT_DOUBLE_EQ(panel->getZoom(), row.zoom);
    }
}

TEST_F(ZoomToolBarFixture, ZoomToolBar_TypedZoomAndEnter)
{
    wxComboBox* combo = toolbar->getComboBox();
    const auto type = [&](const char* text) {
        combo->ChangeValue(text);
        wxCommandEvent event(wxEVT_TEXT_ENTER, combo->GetId());
        event.SetEventObject(combo);
        event.SetString(text);
        combo->HandleWindowEvent(event);
    };
    type("250%");
    EXPECT_DOUBLE_EQ(panel->getZoom(), 2.5);
    type("%50");
    EXPECT_DOUBLE_EQ(panel->getZoom(), 2.5);
    type("50");
    EXPECT_DOUBLE_EQ(panel->getZoom(), 0.5);
    EXPECT_EQ(combo->GetValue(), "50.00%");
}

TEST_F(ZoomToolBarFixture, ZoomToolBar_ToolsStepFitAndGoBackToOneToOne)
{
    clickTool(wxID_ZOOM_IN);
    EXPECT_NEAR(panel->getZoom(), 1.375, 1e-12);
    clickTool(wxID_ZOOM_OUT);
    EXPECT_NEAR(panel->getZoom(), 1.0, 1e-12);

    clickTool(wxID_ZOOM_FIT);
    EXPECT_EQ(toolbar->getComboBox()->GetSelection(), 2);
    const double fit = panel->getZoom();
    const wxSize outer = panel->GetSize();
    // The whole image fits the panel's outer size, one side (nearly) filling
    // it, and the image's centre is in the middle of the view.
    EXPECT_LE(2000 * fit, outer.x + 1e-9);
    EXPECT_LE(1500 * fit, outer.y + 1e-9);
    EXPECT_GT(std::max(2000 * fit / outer.x, 1500 * fit / outer.y), 0.9);
    double x = panel->getClientWidth() * 0.5;
    double y = panel->getClientHeight() * 0.5;
    ASSERT_TRUE(panel->getCoordinateConverter()->screenToVirtual(&x, &y, false, 0));
    EXPECT_NEAR(x, 1000, 2.0 / fit);
    EXPECT_NEAR(y, 750, 2.0 / fit);

    clickTool(wxID_ZOOM_100);
    EXPECT_DOUBLE_EQ(panel->getZoom(), 1.0);
}

TEST_F(ZoomToolBarFixture, ZoomToolBar_FollowsThePanelsZoom)
{
    panel->setZoom(-1, -1, 1.5);
    EXPECT_EQ(toolbar->getComboBox()->GetValue(), "150.00%");
    EXPECT_DOUBLE_EQ(toolbar->getModel().getZoom(), 1.5);
}

TEST_F(ZoomToolBarFixture, ZoomToolBar_HeldZoomInZoomsUntilReleased)
{
    const wxRect rect = toolbar->GetToolRect(wxID_ZOOM_IN);
    ASSERT_FALSE(rect.IsEmpty());
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
    const auto pressed = std::chrono::steady_clock::now();
    sendToolbarMouse(wxEVT_LEFT_DOWN, centre, true);
    // The zoom grows with the time between the repeat timer's ticks: wait
    // for the growth itself, since the ticks come late on a loaded machine.
    ASSERT_TRUE(GUITest::waitFor([&] { return panel->getZoom() > 1.1; }, 30000));
    sendToolbarMouse(wxEVT_LEFT_UP, centre, false);
    const double heldSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
    const double held = panel->getZoom();
    EXPECT_GT(held, 1.1);
    // Never faster than e to the 0.75 a second of holding.
    EXPECT_LE(held, std::exp(0.75 * heldSeconds) * (1.0 + 1e-9));
    // The toolbar's click that the release brings changes nothing.
    EXPECT_EQ(toolbar->getModel().getRepeatState(), 0);
    GUITest::pumpFor(100);
    EXPECT_DOUBLE_EQ(panel->getZoom(), held);
}

TEST_F(ZoomToolBarFixture, ZoomToolBar_CompactFormHasTheFourToolsOnly)
{
    auto* compact = new ZoomToolBar(frame, wxID_ANY, true);
    EXPECT_EQ(compact->getComboBox(), nullptr);
    EXPECT_EQ(compact->GetToolCount(), 4);
    for (int id : {wxID_ZOOM_IN, wxID_ZOOM_OUT, wxID_ZOOM_100, wxID_ZOOM_FIT})
        EXPECT_NE(compact->FindTool(id), nullptr);
    compact->Enable(false);
    EXPECT_FALSE(compact->GetToolEnabled(wxID_ZOOM_IN));
    compact->Enable(true);
    EXPECT_TRUE(compact->GetToolEnabled(wxID_ZOOM_FIT));
}
