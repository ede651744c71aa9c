// The error box on a desktop: under a short message the window manager
// still has room for the whole caption in the box's title bar.

#include "GUI/common/wx/ErrorBox.h"

#include "support/GUITestHarness.h"
#include "support/WindowManager.h"

#include <wx/dcscreen.h>
#include <wx/font.h>
#include <wx/settings.h>
#include <wx/time.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

namespace
{

TEST(ErrorBox, AShortMessageLeavesTheTitleBarRoomForTheWholeCaption)
{
    GUITest::WindowManager manager;
    ASSERT_EQ(manager.start(), "");
    GUITest::RealModalDialogs realDialogs;

    const wxString caption = "An exception occurred";
    GUI::ErrorBox box(nullptr, "File not found", caption);
    // The caption as a title bar draws it: bold, beside an icon and three
    // buttons (each about as wide as a line is high).
    wxFont titleFont = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).Bold();
    int captionWidth = 0;
    int lineHeight = 0;
    wxScreenDC screen;
    screen.SetFont(titleFont);
    screen.GetTextExtent(caption, &captionWidth, &lineHeight);

    wxSize shownSize;
    bool escPressed = false;
    wxTimer watch;
    const wxLongLong begin = wxGetLocalTimeMillis();
    // Esc once the box is on the screen with the keys, as a person who has
    // read it; a box that never gets there is ended, and the test fails.
    watch.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (escPressed)
            return;
        if (wxGetLocalTimeMillis() - begin > GUITest::loadTolerantMs(5000)) {
            box.EndModal(wxID_CANCEL);
            return;
        }
        if (!box.IsShownOnScreen() || !box.IsActive())
            return;
        shownSize = box.GetSize();
        GUITest::saveScreenshot(GUITest::screenshot(&box), "error-box");
        escPressed = true;
        wxUIActionSimulator().Char(WXK_ESCAPE);
    });
    watch.Start(50);
    const int answer = box.ShowModal();
    watch.Stop();

    EXPECT_EQ(answer, wxID_OK);
    EXPECT_EQ(box.GetTitle(), caption);
    EXPECT_GE(shownSize.x, captionWidth + 4 * lineHeight)
        << "the box is " << shownSize.x << " wide; its caption needs " << captionWidth;
}

} // namespace
