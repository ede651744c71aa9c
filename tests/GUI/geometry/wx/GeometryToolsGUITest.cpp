// The crop and rotate tools on a real display panel: drags made with the
// system's own pointer through GTK change the project's crop region and
// rotation, each drag one undo entry, and the rotate tool turns the panel's
// view about its pivot.

#include "GUI/common/wx/DataDirectory.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/geometry/CropGGUIELayer.h"
#include "GUI/geometry/RotateGGUIELayer.h"
#include "GUI/geometry/wx/ImageDisplayPanelRotationView.h"
#include "GUI/gestures/GECoordinateConverter.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "GUI/gestures/wx/GestureGUIEngineWxWidgets.h"
#include "GUI/project/ProjectTestSupport.h"
#include "support/FakeImage.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace GUI;

namespace
{

constexpr double kPi = 3.14159265358979323846;
const float kHandleColour[4] = {0.1f, 0.1f, 0.1f, 1.0f};
const float kYellow[4] = {1.0f, 1.0f, 0.1f, 1.0f};
const float kShadow[4] = {0.0f, 0.0f, 0.0f, 0.75f};
const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};

/// A frame holding one display panel showing a 400 x 300 image at 1:1 (no
/// renderer: the canvas is cleared and only overlays are drawn), and a
/// project of the same size.
class GeometryToolsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installMousePointerPlatform();
        ProjectTest::clearGlobalHistory();
        frame = new wxFrame(nullptr, wxID_ANY, "Geometry", wxPoint(20, 20), wxSize(640, 480));
        panel = new ImageDisplayPanel(frame, nullptr, "panel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        panel->setLayer(0, FakeImage::gpu(400, 300));
        panel->setZoom(-1, -1, 1.0);
        GUITest::pumpFor(100);
        converter = panel->getGestureGUIEngine()->getCoordinateConverter();
        project = ProjectTest::SizedProject::make(400, 300);
    }

    void TearDown() override
    {
        converter.reset();
        frame->Destroy();
        GUITest::pumpEvents();
        ProjectTest::clearGlobalHistory();
    }

    /// A drag with the left button through the system's pointer, between
    /// toolkit client points of the canvas (y down), in a few steps.
    void drag(wxPoint from, wxPoint to, int steps = 4)
    {
        wxGLCanvas* canvas = panel->getCanvas();
        canvas->SetFocus();
        wxUIActionSimulator input;
        input.MouseMove(canvas->ClientToScreen(from));
        GUITest::pumpFor(100);
        input.MouseDown();
        GUITest::pumpFor(100);
        for (int i = 1; i <= steps; ++i) {
            const wxPoint p(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps);
            input.MouseMove(canvas->ClientToScreen(p));
            GUITest::pumpFor(50);
        }
        input.MouseUp();
        GUITest::pumpFor(150);
    }

    /// The window point (y up) of a toolkit client point.
    std::array<double, 2> windowPoint(wxPoint p) const { return {double(p.x), double(panel->getClientHeight() - p.y)}; }

    wxFrame* frame = nullptr;
    ImageDisplayPanel* panel = nullptr;
    std::shared_ptr<GECoordinateConverter> converter;
    std::shared_ptr<ProjectTest::SizedProject> project;
};

} // namespace

TEST_F(GeometryToolsFixture, CropDrag_SetsTheRegionAsOneUndoEntryAndDrawsItsHandles)
{
    auto layer = std::make_shared<CropGGUIELayer>(kHandleColour, 0, project, getDataDirectory().ToStdString());
    panel->addGestureGUILayer(layer, true);
    const std::size_t before = globalUndoStack.getUndoCount();

    const wxPoint from(150, 120);
    const wxPoint to(300, 260);
    drag(from, to);

    // The corners the pointer went through, in rotated-image pixels.
    auto start = windowPoint(from);
    auto end = windowPoint(to);
    converter->screenToVirtual(&start[0], &start[1], true, 1);
    converter->screenToVirtual(&end[0], &end[1], true, 1);
    double x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(project->getCropRegion(&x, &y, &w, &h));
    EXPECT_NEAR(x, std::min(start[0], end[0]), 1.0);
    EXPECT_NEAR(y, std::min(start[1], end[1]), 1.0);
    EXPECT_NEAR(w, std::fabs(end[0] - start[0]), 1.5);
    EXPECT_NEAR(h, std::fabs(end[1] - start[1]), 1.5);
    EXPECT_EQ(globalUndoStack.getUndoCount(), before + 1);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Crop Image");
    EXPECT_FALSE(layer->isDragging());

    // The white outline of the top-left corner handle shows on the canvas
    // around the region's top-left corner.
    panel->repaint();
    panel->getCanvas()->Update();
    GUITest::pumpFor(200);
    const wxImage shot = GUITest::screenshot(panel->getCanvas());
    ASSERT_TRUE(shot.IsOk());
    double cornerX = x;
    double cornerY = y + h;
    converter->virtualToScreen(&cornerX, &cornerY, 1);
    const wxPoint corner(int(std::lround(cornerX)), panel->getClientHeight() - int(std::lround(cornerY)));
    int whitest = 0;
    for (int dx = -4; dx <= 4; ++dx)
        for (int dy = -4; dy <= 4; ++dy) {
            const wxColour c = GUITest::pixelAt(shot, corner + wxPoint(dx, dy));
            whitest = std::max(whitest, std::min({int(c.Red()), int(c.Green()), int(c.Blue())}));
        }
    EXPECT_GT(whitest, 200);

    // Undo takes the region away again.
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_FALSE(project->getCropRegion(nullptr, nullptr, nullptr, nullptr));
    panel->removeGestureGUILayer(layer);
}

TEST_F(GeometryToolsFixture, RotateDrag_TurnsProjectAndViewAboutThePivot)
{
    auto layer =
        std::make_shared<RotateGGUIELayer>(kYellow, kShadow, std::make_shared<ImageDisplayPanelRotationView>(panel), 0,
                                           kWhite, 0.5, project, getDataDirectory().ToStdString());
    panel->addGestureGUILayer(layer, true);
    layer->resetHandle();
    double pivot[2] = {0, 0};
    layer->getPivotPosition(pivot);
    const std::size_t before = globalUndoStack.getUndoCount();

    // From the knob, 200 pixels right of the pivot, a quarter turn
    // anticlockwise (up on screen) at the same distance.
    const int height = panel->getClientHeight();
    const wxPoint knob(int(std::lround(pivot[0] + 200)), height - int(std::lround(pivot[1])));
    const wxPoint quarter(int(std::lround(pivot[0])), height - int(std::lround(pivot[1] + 200)));
    ASSERT_GT(quarter.y, 0);
    ASSERT_LT(knob.x, panel->getClientWidth());
    drag(knob, quarter, 8);

    EXPECT_NEAR(project->getRotation(), kPi / 2, 0.02);
    EXPECT_NEAR(panel->getRotationAngle(), project->getRotation(), 1e-12);
    EXPECT_EQ(globalUndoStack.getUndoCount(), before + 1);
    // The view turned about the pivot: it stays where it was on screen.
    double after[2] = {0, 0};
    layer->getPivotPosition(after);
    EXPECT_NEAR(after[0], pivot[0], 1.0);
    EXPECT_NEAR(after[1], pivot[1], 1.0);
    panel->removeGestureGUILayer(layer);
}
