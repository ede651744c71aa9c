// The image toolbar docked in a main frame beside a real display panel: its
// toggles put the crop and rotate tools on the panel and take them off, its
// Scale tool and double clicks show the dialog.

#include "GUI/geometry/wx/ImageToolBar.h"

#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/geometry/CropGGUIELayer.h"
#include "GUI/geometry/RotateGGUIELayer.h"
#include "GUI/geometry/wx/ScaleCropRotateDialog.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ProjectTestSupport.h"
#include "GUI/geometry/ScaleCropRotateController.h"
#include "support/FakeImage.h"
#include "support/GUITestHarness.h"

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using GUI::ImageToolBar;
using ProjectTest::SizedProject;

namespace
{
// A real frame holds the display panel and the toolbar as docked panes, and both work on one
// project of the same size as the fake image. Tests press tools with mouse events or call the
// toolbar directly, then check three things that must agree: the tool's toggled state, whether its
// layer sits on the panel's gesture engine, and the crop region or rotation in the project. The
// windows must be shown and laid out before a test asks for tool rectangles or the panel's size,
// which SetUp takes care of.
constexpr double kToolBarPi = 3.14159265358979323846;

class ToolBarFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProjectTest::clearGlobalHistory();
        frame = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(20, 20), wxSize(520, 420));
        manager.SetManagedWindow(frame);
        panel = new GUI::ImageDisplayPanel(frame, nullptr, "panel");
        project = SizedProject::make(600, 400);
        toolbar = new ImageToolBar(frame, panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, project);
        manager.AddPane(panel, wxAuiPaneInfo().Name("ImagePanel").CenterPane());
        manager.AddPane(toolbar, wxAuiPaneInfo().Name("ImageToolBar").ToolbarPane().Top());
        // AddPane only registers the panes; nothing is laid out until this call.
        manager.Update();
        ASSERT_TRUE(GUITest::showAndWait(frame));
        panel->setLayer(0, FakeImage::gpu(600, 400));
        GUITest::pumpFor(50);
    }

    void TearDown() override
    {
        // The manager has hooked itself into the frame's event handling and must let go before the
        // frame is destroyed.
        manager.UnInit();
        frame->Destroy();
        // Destroy() only schedules a top-level window for deletion. Handling the pending events
        // lets it happen now, together with the child windows, before the project is released.
        GUITest::pumpEvents();
        project.reset();
        ProjectTest::clearGlobalHistory();
    }

    wxPoint middleOf(int toolId)
    {
        const wxRect rect = toolbar->GetToolRect(toolId);
        // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
        EXPECT_FALSE(rect.IsEmpty());
        return wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
    }

    void clickTool(int toolId) { GUITest::clickTool(toolbar, toolId); }

    /// A double click as the toolkit delivers it: press, release, then the
    /// double-click press and its release.
    void doubleClick(wxPoint where)
    {
        // The first press and release are an ordinary click, so a tool may already have toggled
        // before the double click arrives. The toolbar has to end in the right state in spite of
        // that.
        GUITest::sendMouse(toolbar, wxEVT_LEFT_DOWN, where);
        GUITest::sendMouse(toolbar, wxEVT_LEFT_UP, where);
        GUITest::sendMouse(toolbar, wxEVT_LEFT_DCLICK, where);
        GUITest::sendMouse(toolbar, wxEVT_LEFT_UP, where);
        GUITest::pumpEvents();
    }

    // Asks the layer which engine it belongs to and compares that with this panel's engine; a
    // layer taken off the panel has none.
    bool cropInstalled() const
    {
        return toolbar->getCropLayer()->getGestureGUIEngine() == panel->getGestureGUIEngine().get();
    }
    bool rotateInstalled() const
    {
        return toolbar->getRotateLayer()->getGestureGUIEngine() == panel->getGestureGUIEngine().get();
    }

    // The pivot's present place in the panel's window, in pixels, so it can be compared with the
    // client size and changes when the view turns under it.
    std::array<double, 2> pivot() const
    {
        std::array<double, 2> p{};
        toolbar->getRotateLayer()->getPivotPosition(p.data());
        return p;
    }

    wxFrame* frame = nullptr;
    wxAuiManager manager;
    // A plain pointer, like the toolbar's: the frame is the parent of both and deletes them.
    GUI::ImageDisplayPanel* panel = nullptr;
    std::shared_ptr<SizedProject> project;
    ImageToolBar* toolbar = nullptr;
};

TEST_F(ToolBarFixture, ImageToolBar_HasThreeToolsAndHiddenDialog)
{
    EXPECT_EQ(toolbar->GetToolCount(), 3u);
    EXPECT_EQ(toolbar->GetToolLabel(toolbar->getCropToolId()), "Crop");
    EXPECT_EQ(toolbar->GetToolLabel(toolbar->getRotateToolId()), "Rotate");
    EXPECT_EQ(toolbar->GetToolLabel(toolbar->getScaleToolId()), "Scale");
    EXPECT_EQ(toolbar->GetToolShortHelp(toolbar->getCropToolId()),
              "Enables/disables image cropping (double-click to open GUI)");
    EXPECT_EQ(toolbar->GetToolLongHelp(toolbar->getRotateToolId()),
              "Enables/disables image rotation (double-click to open GUI)");
    EXPECT_EQ(toolbar->GetToolShortHelp(toolbar->getScaleToolId()), "Scale the image");
    EXPECT_TRUE(toolbar->FindTool(toolbar->getCropToolId())->GetBitmapBundle().IsOk());
    // The dialog exists from the start, hidden, and belongs to the frame and not to the toolbar.
    ASSERT_NE(toolbar->getDialog(), nullptr);
    EXPECT_FALSE(toolbar->getDialog()->IsShown());
    EXPECT_EQ(toolbar->getDialog()->GetParent(), frame);
    EXPECT_FALSE(cropInstalled());
    EXPECT_FALSE(rotateInstalled());
}

TEST_F(ToolBarFixture, ImageToolBar_CropToggleInstallsAndRemovesLayer)
{
    clickTool(toolbar->getCropToolId());
    EXPECT_TRUE(toolbar->GetToolToggled(toolbar->getCropToolId()));
    EXPECT_TRUE(toolbar->isCropActive());
    EXPECT_TRUE(cropInstalled());
    clickTool(toolbar->getCropToolId());
    EXPECT_FALSE(toolbar->GetToolToggled(toolbar->getCropToolId()));
    EXPECT_FALSE(toolbar->isCropActive());
    // The layer object itself survives being switched off; it only loses its engine and can be
    // installed again.
    EXPECT_EQ(toolbar->getCropLayer()->getGestureGUIEngine(), nullptr);
}

TEST_F(ToolBarFixture, ImageToolBar_CropOffClearsOnlyWholeImageRegion)
{
    struct Row
    {
        const char* name;
        double x, y, w, h;
        bool staysSet;
    };
    for (const Row& row : {Row{"whole image", 0, 0, 600, 400, false}, Row{"smaller", 10, 10, 300, 200, true}}) {
        SCOPED_TRACE(row.name);
        // Needed for each row, as the click at the end of the row before switched the tool off.
        toolbar->activateCropTool();
        project->fitCropRegion(false, true, row.x, row.y, row.w, row.h);
        // Makes sure a region was there, so that its absence after the click is the click's doing.
        ASSERT_TRUE(project->getCropRegion(nullptr, nullptr, nullptr, nullptr));
        clickTool(toolbar->getCropToolId());
        EXPECT_FALSE(toolbar->isCropActive());
        // A region of 600 by 400 covers the whole picture and is dropped with the tool, while the
        // 300 by 200 one is a real crop and is kept.
        EXPECT_EQ(project->getCropRegion(nullptr, nullptr, nullptr, nullptr), row.staysSet);
    }
}

TEST_F(ToolBarFixture, ImageToolBar_BothToolsOnIndependently)
{
    clickTool(toolbar->getCropToolId());
    clickTool(toolbar->getRotateToolId());
    EXPECT_TRUE(cropInstalled());
    EXPECT_TRUE(rotateInstalled());
    // Switching one tool off must take only its own layer from the shared engine.
    clickTool(toolbar->getCropToolId());
    EXPECT_FALSE(cropInstalled());
    EXPECT_TRUE(rotateInstalled());
    EXPECT_TRUE(toolbar->GetToolToggled(toolbar->getRotateToolId()));
}

TEST_F(ToolBarFixture, ImageToolBar_RotateToggleResetsHandleDoubleClickKeepsIt)
{
    const double centreX = panel->getClientWidth() / 2.0;
    const double centreY = panel->getClientHeight() / 2.0;
    clickTool(toolbar->getRotateToolId());
    ASSERT_TRUE(rotateInstalled());
    // Switching the tool on places the handle in the middle of the panel; one pixel of tolerance
    // allows for rounding.
    EXPECT_NEAR(pivot()[0], centreX, 1.0);
    EXPECT_NEAR(pivot()[1], centreY, 1.0);

    // The pivot moved to another spot of the photograph.
    toolbar->getRotateLayer()->setPivot(100.0, 80.0);
    const auto moved = pivot();
    // The new spot must be clearly away from the centre, or a handle reset by mistake would go
    // unnoticed below.
    ASSERT_GT(std::hypot(moved[0] - centreX, moved[1] - centreY), 10.0);

    // The tool is on before the double click and must be on after it, with the pivot where the
    // user left it, even though the sequence begins with a plain click.
    doubleClick(middleOf(toolbar->getRotateToolId()));
    EXPECT_TRUE(toolbar->getDialog()->IsShown());
    EXPECT_TRUE(rotateInstalled());
    EXPECT_TRUE(toolbar->GetToolToggled(toolbar->getRotateToolId()));
    EXPECT_NEAR(pivot()[0], moved[0], 1e-9);
    EXPECT_NEAR(pivot()[1], moved[1], 1e-9);

    // A plain switch off and on, in contrast, does put the pivot back in the centre.
    clickTool(toolbar->getRotateToolId());
    EXPECT_FALSE(rotateInstalled());
    clickTool(toolbar->getRotateToolId());
    EXPECT_NEAR(pivot()[0], centreX, 1.0);
    EXPECT_NEAR(pivot()[1], centreY, 1.0);
}

TEST_F(ToolBarFixture, ImageToolBar_DoubleClickOnCropShowsDialogAndTurnsCropOn)
{
    // Here the tool starts switched off, and the double click must still leave it on.
    doubleClick(middleOf(toolbar->getCropToolId()));
    EXPECT_TRUE(toolbar->getDialog()->IsShown());
    EXPECT_TRUE(cropInstalled());
    EXPECT_TRUE(toolbar->GetToolToggled(toolbar->getCropToolId()));
}

TEST_F(ToolBarFixture, ImageToolBar_DoubleClickElsewhereDoesNothing)
{
    doubleClick(middleOf(toolbar->getScaleToolId()));
    const wxRect last = toolbar->GetToolRect(toolbar->getScaleToolId());
    const wxSize size = toolbar->GetClientSize();
    // Only a toolbar with free space to the right of its last tool has an empty spot to hit;
    // otherwise this second double click is left out.
    if (last.GetRight() + 5 < size.x)
        doubleClick(wxPoint(size.x - 2, size.y / 2));
    // The Scale tool's own presses show the dialog; the double click adds
    // nothing: no tool turned on.
    EXPECT_FALSE(cropInstalled());
    EXPECT_FALSE(rotateInstalled());
    EXPECT_FALSE(toolbar->GetToolToggled(toolbar->getCropToolId()));
}

TEST_F(ToolBarFixture, ImageToolBar_ScaleToolShowsDialog)
{
    clickTool(toolbar->getScaleToolId());
    EXPECT_TRUE(toolbar->getDialog()->IsShown());
}

TEST_F(ToolBarFixture, ImageToolBar_EnableSwitchesAllTools)
{
    // One tool is on before disabling, to show below that its toggle and its layer outlast the
    // disabled state.
    toolbar->activateCropTool();
    toolbar->Enable(false);
    for (int id : {toolbar->getCropToolId(), toolbar->getRotateToolId(), toolbar->getScaleToolId()})
        EXPECT_FALSE(toolbar->GetToolEnabled(id));
    // As with other wxWidgets windows, the result tells whether the state changed: a second
    // disable gives false, and enabling again gives true.
    EXPECT_FALSE(toolbar->Enable(false));
    EXPECT_TRUE(toolbar->Enable(true));
    for (int id : {toolbar->getCropToolId(), toolbar->getRotateToolId(), toolbar->getScaleToolId()})
        EXPECT_TRUE(toolbar->GetToolEnabled(id));
    EXPECT_TRUE(toolbar->GetToolToggled(toolbar->getCropToolId()));
    EXPECT_TRUE(cropInstalled());
}

TEST_F(ToolBarFixture, ImageToolBar_DialogTurnsViewAboutRotatePivot)
{
    toolbar->activateRotateTool(true);
    // Moves the pivot off the centre, so that a view turned about the panel's middle would shift
    // it and fail the last checks.
    toolbar->getRotateLayer()->setPivot(100.0, 80.0);
    const auto before = pivot();
    // Goes in through the dialog's controller as a final edit in degrees. Project and panel must
    // both arrive at 30 * pi / 180, about 0.524 radians.
    toolbar->getDialog()->getController().angleEdited(30.0, true);
    EXPECT_NEAR(project->getRotation(), 30.0 * kToolBarPi / 180.0, 1e-9);
    EXPECT_NEAR(panel->getRotationAngle(), 30.0 * kToolBarPi / 180.0, 1e-9);
    // The photograph turned about the pivot: the pivot's spot stays put.
    const auto after = pivot();
    EXPECT_NEAR(after[0], before[0], 1e-6);
    EXPECT_NEAR(after[1], before[1], 1e-6);
}

} // namespace
