/*
 * Fills the Help menu and manages the windows opened from it. Each menu entry leads to a member
 * function, which opens a page in the browser, asks the host for something or shows a window. The
 * about, welcome and tutorials windows are made on first use and tracked by plain pointers that do
 * not own them. These pointers must be cleared when a window goes: the first two through destroy
 * events that reach the frame, the tutorials window through its own close event, which normally
 * only hides it.
 */
#include "GUI/help/wx/HelpCommands.h"

#include "GUI/common/wx/DataDirectory.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/help/HelpHost.h"
#include "GUI/help/wx/FeedbackRequest.h"
#include "GUI/help/wx/LumaretAboutWindow.h"
#include "GUI/help/wx/LumaretSplashWindow.h"
#include "GUI/help/wx/MakerSite.h"
#include "GUI/help/wx/VideoTutorialsWindow.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "foundation/Exception.h"

#include <wx/event.h>
#include <wx/frame.h>
#include <wx/intl.h>

namespace GUI
{

HelpCommands::HelpCommands(wxFrame* theFrame, HelpHost* theHost) : frame(theFrame), host(theHost) {}

HelpCommands::~HelpCommands()
{
    // The frame destroys the windows after this object has gone.
    if (aboutWindow)
        frame->Unbind(wxEVT_DESTROY, &HelpCommands::onAboutWindowDestroyed, this, aboutWindow->GetId());
    if (splashWindow)
        frame->Unbind(wxEVT_DESTROY, &HelpCommands::onSplashWindowDestroyed, this, splashWindow->GetId());
    // This handler sits on the window itself, not on the frame, so it is removed there and needs
    // no identifier.
    if (videoTutorialsWindow)
        videoTutorialsWindow->Unbind(wxEVT_CLOSE_WINDOW, &HelpCommands::onVideoTutorialsClose, this);
}

void HelpCommands::contribute(FrameSeam& seam)
{
    struct Item
    {
        int rank;
        int id;
        const char* label;
        const char* help;
        void (HelpCommands::*handler)(wxCommandEvent&);
    };
    const Item items[] = {
        {10, wxID_HELP_CONTENTS, "&User Manual", "Show the user manual.", &HelpCommands::onUserManual},
        {20, wxID_ANY, "&Video Tutorials", "Show the getting started tutorial.", &HelpCommands::onVideoTutorials},
        {30, wxID_ANY, "&Getting Started Tutorial", "Show the getting started tutorial.",
         &HelpCommands::onGettingStartedTutorial},
        {40, wxID_ANY, "&Extended Tutorials", "Show the extended tutorials menu page.",
         &HelpCommands::onExtendedTutorials},
        {50, wxID_ANY, "&Open Sample Image", "Open a sample image (from the tutorials).",
         &HelpCommands::onOpenSampleImage},
        {60, wxID_ANY, "&Support Forum", "Visit the support forum.", &HelpCommands::onSupportForum},
        {70, wxID_ANY, "&Give Feedback", "Give feedback, and help us to improve this software.",
         &HelpCommands::onGiveFeedback},
        {200, wxID_ABOUT, "&About", "Show information about this program.", &HelpCommands::onAbout},
    };
    for (const Item& item : items) {
        MenuContribution entry;
        entry.id = item.id;
        entry.label = item.label;
        entry.help = item.help;
        // The handler is copied into the lambda because `item` refers to a local array that is
        // gone when the menu is used. The object is captured by pointer and must still exist when
        // the command runs.
        entry.command = [this, handler = item.handler](wxCommandEvent& event) { (this->*handler)(event); };
        seam.addMenuItem("Help", item.rank, std::move(entry));
    }
}

std::string HelpCommands::getSamplePhotoPath()
{
    // Worked out once, at the first call, and kept, so the data directory must be settled by then.
    // The string copies the temporary UTF-8 buffer before that is freed.
    static const std::string path = std::string(GUI::getDataFilePath("Sample Photos/Reddish Portrait.jpg").utf8_str());
    return path;
}

void HelpCommands::onUserManual(wxCommandEvent&)
{
    GUI::openInBrowser("index.html");
}

void HelpCommands::onGettingStartedTutorial(wxCommandEvent&)
{
    GUI::openInBrowser("lumaret-user-manual/getting-started/index.html");
}

void HelpCommands::onExtendedTutorials(wxCommandEvent&)
{
    GUI::openInBrowser("lumaret-user-manual/extended-tutorials/index.html");
}

void HelpCommands::onSupportForum(wxCommandEvent&)
{
    // The forum's address carries the tracking query itself.
    GUI::openInBrowser(wxString::FromUTF8(MakerSite::page("/support/forums/lumaret-support/") + "?" +
                                          GUI::UpdateNewsAndOfferChecker::kTrackingQuery));
}

void HelpCommands::onGiveFeedback(wxCommandEvent&)
{
    openFeedbackSurvey();
}

void HelpCommands::onOpenSampleImage(wxCommandEvent&)
{
    // Without a host the command does nothing.
    if (host)
        host->openSampleImage();
}

void HelpCommands::onVideoTutorials(wxCommandEvent&)
{
    showVideoTutorials();
}

// The first call builds the window; later ones show the same one again, since closing it normally
// just hides it.
void HelpCommands::showVideoTutorials()
{
    if (!videoTutorialsWindow) {
        const wxString url = GUI::makeDocumentationURL("lumaret-user-manual/video-tutorials-tiny/index.html", "");
        videoTutorialsWindow = new VideoTutorialsWindow(frame, host, std::string(url.utf8_str()),
                                                        std::string(_("Video Tutorials").utf8_str()), wxSize(620, 768));
        videoTutorialsWindow->Centre(wxBOTH);
        // A handler bound at run time comes before the window class's own event table, and this
        // one does not skip the event, so the toolkit's default of destroying the frame on close
        // does not happen.
        videoTutorialsWindow->Bind(wxEVT_CLOSE_WINDOW, &HelpCommands::onVideoTutorialsClose, this);
    }
    videoTutorialsWindow->Show();
    videoTutorialsWindow->Refresh();
    // Paints the window now, before returning, without waiting for the event loop.
    videoTutorialsWindow->Update();
}

void HelpCommands::onVideoTutorialsClose(wxCloseEvent& event)
{
    if (!videoTutorialsWindow)
        return;
    if (!event.CanVeto()) {
        // The toolkit is taking it down with the program.
        videoTutorialsWindow->Destroy();
        // Destroying a top-level window is delayed, so the pointer is cleared at once; the
        // destructor then does not touch a window that may be gone.
        videoTutorialsWindow = nullptr;
        return;
    }
    videoTutorialsWindow->Hide();
}

void HelpCommands::onAbout(wxCommandEvent&)
{
    if (!aboutWindow) {
        // Made in two steps because a constructor cannot report failure, while Create returns
        // false. The half-made window is then destroyed and the pointer cleared before the throw,
        // so the next attempt starts afresh.
        aboutWindow = new LumaretAboutWindow;
        if (!aboutWindow->Create(frame)) {
            aboutWindow->Destroy();
            aboutWindow = nullptr;
            throw Exception(_("Could not create the about window.").utf8_string(), "HelpCommands::onAbout");
        }
        // Must follow Create, which gives the window its real identifier; before that it is
        // wxID_ANY, which would match the destroy events of other windows too. The event climbs
        // from the window to its parent, the frame.
        frame->Bind(wxEVT_DESTROY, &HelpCommands::onAboutWindowDestroyed, this, aboutWindow->GetId());
    }
    aboutWindow->Show();
}

void HelpCommands::onAboutWindowDestroyed(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == aboutWindow)
        aboutWindow = nullptr;
    // Lets other handlers of the frame see the event as well.
    event.Skip();
}

void HelpCommands::showSplashWindow()
{
    if (!splashWindow) {
        splashWindow = new LumaretSplashWindow;
        if (!splashWindow->Create(frame, host)) {
            splashWindow->Destroy();
            splashWindow = nullptr;
            throw Exception(_("Could not create the splash window.").utf8_string(), "HelpCommands::showSplashWindow");
        }
        // As for the about window, the identifier is only usable once Create has succeeded.
        frame->Bind(wxEVT_DESTROY, &HelpCommands::onSplashWindowDestroyed, this, splashWindow->GetId());
    }
    splashWindow->Show();
}

void HelpCommands::onSplashWindowDestroyed(wxWindowDestroyEvent& event)
{
    // After closeSplashWindow the pointer is already null or names a newer window; comparing keeps
    // the old window's late event from clearing the new pointer.
    if (event.GetEventObject() == splashWindow)
        splashWindow = nullptr;
    event.Skip();
}

void HelpCommands::closeSplashWindow()
{
    if (!splashWindow)
        return;
    splashWindow->Destroy();
    // Cleared without waiting for the delayed destruction, so a following showSplashWindow makes a
    // new window and does not show the dying one.
    splashWindow = nullptr;
}

} // namespace GUI
