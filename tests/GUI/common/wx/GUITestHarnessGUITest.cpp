// The gui test harness itself: windows come up sized and on screen, synthetic
// input reaches handlers, screenshots read what is drawn, and nothing a test
// does can leave a dialog waiting for a person.

#include "support/GUITestHarness.h"

#include "GUI/common/wx/GLContextMaker.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/testing.h>
#include <wx/timer.h>

#include <GL/gl.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

namespace
{

/// A frame whose client area is one panel filled with one known colour.
class ColouredFrameFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Harness", wxPoint(40, 40), wxSize(240, 160));
        panel = new wxPanel(frame, wxID_ANY);
        panel->SetBackgroundColour(wxColour(200, 30, 40));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // A fatal failure in SetUp() makes gtest skip the test body but still run TearDown(), so
        // the tests can rely on a visible frame.
        ASSERT_TRUE(GUITest::showAndWait(frame));
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
    }

    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
};

TEST_F(ColouredFrameFixture, Harness_ShowsWindowSizedAndOnScreen)
{
    EXPECT_TRUE(frame->IsShownOnScreen());
    // The limits lie well below the frame's 240 by 160 to leave room for the title bar and
    // borders, whose size depends on the desktop.
    EXPECT_GT(panel->GetClientSize().x, 100);
    EXPECT_GT(panel->GetClientSize().y, 60);
}

TEST_F(ColouredFrameFixture, Harness_ScreenshotReadsDrawnPixels)
{
    const wxImage shot = GUITest::screenshot(panel);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(shot.GetSize(), panel->GetSize());
    const wxColour centre = GUITest::pixelAt(shot, wxPoint(shot.GetWidth() / 2, shot.GetHeight() / 2));
    EXPECT_EQ(centre, wxColour(200, 30, 40));

    const wxString path = GUITest::saveScreenshot(GUITest::screenshot(frame), "GUITestHarness-frame");
    EXPECT_FALSE(path.empty());
    // Reading the file back as a PNG proves that a picture was written, which a returned path
    // alone would not.
    wxImage reread(path, wxBITMAP_TYPE_PNG);
    EXPECT_TRUE(reread.IsOk());
}

TEST_F(ColouredFrameFixture, Harness_SyntheticInputReachesHandlers)
{
    // These start values differ from what the input below delivers, so a handler that never ran is
    // noticed.
    wxPoint clicked(-1, -1);
    bool shiftHeld = false;
    int key = 0;
    panel->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent& event) {
        clicked = event.GetPosition();
        shiftHeld = event.ShiftDown();
    });
    panel->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) { key = event.GetKeyCode(); });

    // The results are read right after each call without running the event loop, so the harness
    // must have called the handlers by the time it returns.
    EXPECT_TRUE(GUITest::sendMouse(panel, wxEVT_LEFT_DOWN, wxPoint(12, 7), wxMOD_SHIFT));
    EXPECT_EQ(clicked, wxPoint(12, 7));
    EXPECT_TRUE(shiftHeld);
    GUITest::pressKey(panel, WXK_PAGEDOWN);
    EXPECT_EQ(key, WXK_PAGEDOWN);
}

TEST(GUITestHarness, Harness_ScreenshotIncludesOpenGLCanvas)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "GL", wxPoint(60, 60), wxSize(160, 120));
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    auto* canvas = new wxGLCanvas(frame, attributes);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(canvas, 1, wxEXPAND);
    frame->SetSizer(sizer);
    ASSERT_TRUE(GUITest::showAndWait(frame));

    wxGLContextAttrs contextAttributes;
    contextAttributes.PlatformDefaults().EndList();
    const std::shared_ptr<wxGLContext> context = GUI::GLContextMaker::make(canvas, nullptr, contextAttributes);
    ASSERT_TRUE(context->IsOK());
    // A GL context can be made current only on a canvas that is already shown, which is why the
    // frame comes up first.
    ASSERT_TRUE(canvas->SetCurrent(*context));
    const wxSize size = canvas->GetClientSize();
    glViewport(0, 0, size.x, size.y);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The clear went to the back buffer. Swapping brings it to the window, and glFinish() waits
    // until the GL commands are done, so the screenshot cannot come too early.
    canvas->SwapBuffers();
    glFinish();

    const wxImage shot = GUITest::screenshot(canvas);
    ASSERT_TRUE(shot.IsOk());
    EXPECT_EQ(GUITest::pixelAt(shot, wxPoint(size.x / 2, size.y / 2)), wxColour(0, 255, 0));
    frame->Destroy();
    GUITest::pumpEvents();
}

TEST(GUITestHarness, Harness_TurnsWxAssertIntoTestFailure)
{
    // This macro catches the failure instead of letting it count, and passes only if exactly one
    // non-fatal failure containing the text occurs.
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("deliberate assert"), "deliberate assert");
}

TEST(GUITestHarness, Harness_DrivesAnnouncedModalDialog)
{
    int answer = 0;
    // The dialog is announced beforehand, so a hook answers it with wxYES and ShowModal() returns
    // without waiting for a person.
    wxTEST_DIALOG(answer = wxMessageBox("Keep the changes?", "Question", wxYES_NO),
                  wxExpectModal<wxMessageDialog>(wxYES));
    EXPECT_EQ(answer, wxYES);
}

TEST(GUITestHarness, Harness_CancelsUnexpectedModalDialog)
{
    int answer = 0;
    // Nothing announces this dialog, so the harness has to end it: ShowModal() returns
    // wxID_CANCEL, and the failure it reports names the dialog by its title.
    auto showSurprise = [&answer] {
        wxDialog dialog(nullptr, wxID_ANY, "Surprise");
        answer = dialog.ShowModal();
    };
    EXPECT_NONFATAL_FAILURE(showSurprise(), "Surprise");
    EXPECT_EQ(answer, wxID_CANCEL);
}

TEST(GUITestHarness, Harness_RunsTimersWhileWaiting)
{
    wxTimer timer;
    bool fired = false;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { fired = true; });
    timer.StartOnce(30);
    // A timer fires only while events are processed, so this passes only if waitFor() runs the
    // event loop between its checks. 2000 ms against the timer's 30 leaves room for a slow
    // machine.
    EXPECT_TRUE(GUITest::waitFor([&] { return fired; }, 2000));
}

} // namespace
