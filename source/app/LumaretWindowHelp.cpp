// The main window's Help menu, its small windows (welcome, about, video
// tutorials, update check) and its part as a listener of the update checker.

#include "app/LumaretWindow.h"

#include "GUI/common/wx/DataDirectory.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/updates/UNAOProduct.h"
#include "GUI/updates/UNAOSettings.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/updates/wx/UpdateNewsAndOfferWidget.h"
#include "GUI/common/wx/WxConfigSettingsStore.h"
#include "GUI/help/wx/FeedbackRequest.h"
#include "GUI/help/wx/LumaretAboutWindow.h"
#include "app/LumaretPrompt.h"
#include "GUI/help/wx/LumaretSplashWindow.h"
#include "GUI/help/wx/MakerSite.h"
#include "GUI/help/wx/VideoTutorialsWindow.h"
#include "foundation/Exception.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>

// Builds the menu from one table, so each entry's id, texts and handler stay together and the
// order of the rows is the order in the menu. A new command needs a row and a handler with the
// same signature as the others.
void LumaretWindow::buildHelpMenu(wxMenuBar* menuBar)
{
    helpMenu = new wxMenu;
    struct Item
    {
        int id;
        const char* label;
        const char* help;
        void (LumaretWindow::*handler)(wxCommandEvent&);
    };
    const Item items[] = {
        {wxID_HELP_CONTENTS, "&User Manual", "Show the user manual.", &LumaretWindow::onUserManual},
        {wxID_ANY, "&Video Tutorials", "Show the getting started tutorial.", &LumaretWindow::onVideoTutorials},
        {wxID_ANY, "&Getting Started Tutorial", "Show the getting started tutorial.",
         &LumaretWindow::onGettingStartedTutorial},
        {wxID_ANY, "&Extended Tutorials", "Show the extended tutorials menu page.",
         &LumaretWindow::onExtendedTutorials},
        {wxID_ANY, "&Open Sample Image", "Open a sample image (from the tutorials).",
         &LumaretWindow::onOpenSampleImage},
        {wxID_ANY, "&Support Forum", "Visit the support forum.", &LumaretWindow::onSupportForum},
        {wxID_ANY, "&Give Feedback", "Give feedback, and help us to improve this software.",
         &LumaretWindow::onGiveFeedback},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr},
        {wxID_ANY, "&Check for Updates", "Check for updates online.", &LumaretWindow::onCheckForUpdates},
        {wxID_SEPARATOR, nullptr, nullptr, nullptr},
        {wxID_ABOUT, "&About", "Show information about this program.", &LumaretWindow::onAbout},
    };
    for (const Item& item : items) {
        // Separator rows carry null texts and a null handler, so they must be dealt with before
        // the lines below use those.
        if (item.id == wxID_SEPARATOR) {
            helpMenu->AppendSeparator();
            continue;
        }
        // A row without a stock id gets a fresh one. Bound with wxID_ANY itself, its handler would
        // match every menu command reaching the window instead of just its own.
        const int id = item.id == wxID_ANY ? wxWindow::NewControlId() : item.id;
        // The table holds the untranslated texts, which serve as lookup keys here. A reworded
        // label or help text shows untranslated until the catalogue has the new wording.
        helpMenu->Append(id, wxGetTranslation(item.label), wxGetTranslation(item.help));
        Bind(wxEVT_MENU, item.handler, this, id);
    }
    // The menu bar takes ownership of the menu; `helpMenu` stays a plain pointer to it.
    menuBar->Append(helpMenu, _("&Help"));
}

std::string LumaretWindow::getSamplePhotoPath()
{
    // Looked up on the first call and kept for the rest of the run. The path is UTF-8, whatever
    // the locale's own encoding.
    static const std::string path = std::string(GUI::getDataFilePath("Sample Photos/Reddish Portrait.jpg").utf8_str());
    return path;
}

void LumaretWindow::onUserManual(wxCommandEvent&)
{
    GUI::openInBrowser("index.html");
}

void LumaretWindow::onGettingStartedTutorial(wxCommandEvent&)
{
    GUI::openInBrowser("lumaret-user-manual/getting-started/index.html");
}

void LumaretWindow::onExtendedTutorials(wxCommandEvent&)
{
    GUI::openInBrowser("lumaret-user-manual/extended-tutorials/index.html");
}

// The question mark is added here, so the path given to `MakerSite::page` must not carry a query
// of its own.
void LumaretWindow::onSupportForum(wxCommandEvent&)
{
    // The forum's address carries the tracking query itself.
    GUI::openInBrowser(wxString::FromUTF8(MakerSite::page("/support/forums/lumaret-support/") + "?" +
                                          GUI::UpdateNewsAndOfferChecker::kTrackingQuery));
}

void LumaretWindow::onGiveFeedback(wxCommandEvent&)
{
    openFeedbackSurvey();
}

void LumaretWindow::onOpenSampleImage(wxCommandEvent&)
{
    openSampleImage();
}

void LumaretWindow::openSampleImage()
{
    startOpenImage(getSamplePhotoPath(), false, true);
}

void LumaretWindow::openPhoto()
{
    startOpenImage("", false, false);
}

void LumaretWindow::onVideoTutorials(wxCommandEvent&)
{
    showVideoTutorials();
}

// Creates the window on the first call and shows the same one again afterwards, since an ordinary
// close only hides it.
void LumaretWindow::showVideoTutorials()
{
    if (!videoTutorialsWindow) {
        const wxString url = GUI::makeDocumentationURL("lumaret-user-manual/video-tutorials-tiny/index.html", "");
        videoTutorialsWindow = new VideoTutorialsWindow(this, this, std::string(url.utf8_str()),
                                                        std::string(_("Video Tutorials").utf8_str()), wxSize(620, 768));
        videoTutorialsWindow->Centre(wxBOTH);
        // Bound on the tutorials window itself, so the handler sees that window's close event and
        // not the main window's.
        videoTutorialsWindow->Bind(wxEVT_CLOSE_WINDOW, &LumaretWindow::onVideoTutorialsClose, this);
    }
    videoTutorialsWindow->Show();
    videoTutorialsWindow->Refresh();
    // Paints now what `Refresh` only marked as due, rather than at the next paint event.
    videoTutorialsWindow->Update();
}

void LumaretWindow::onVideoTutorialsClose(wxCloseEvent& event)
{
    if (!videoTutorialsWindow)
        return;
    if (!event.CanVeto()) {
        // The toolkit is taking it down with the program.
        videoTutorialsWindow->Destroy();
        // Cleared at once, so that nothing here uses the window after `Destroy`.
        videoTutorialsWindow = nullptr;
        return;
    }
    // The event is not skipped, so the default handling, which could destroy the window, does not
    // run and the pointer stays valid.
    videoTutorialsWindow->Hide();
}

void LumaretWindow::onAbout(wxCommandEvent&)
{
    if (!aboutWindow) {
        aboutWindow = new LumaretAboutWindow;
        if (!aboutWindow->Create(this)) {
            // The object exists even though its window could not be made. It is given up and the
            // pointer cleared before the throw, so the next command starts afresh instead of
            // showing a half-made window.
            aboutWindow->Destroy();
            aboutWindow = nullptr;
            throw Exception(_("Could not create the about window.").utf8_string(), "LumaretWindow::onAbout");
        }
        Bind(wxEVT_DESTROY, &LumaretWindow::onAboutWindowDestroyed, this, aboutWindow->GetId());
    }
    aboutWindow->Show();
}

// Forgets the about window once its destroy event arrives, so that `onAbout` makes a new one.
// Comparing the object keeps the event of another window from clearing the pointer.
void LumaretWindow::onAboutWindowDestroyed(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == aboutWindow)
        aboutWindow = nullptr;
    event.Skip();
}

// Follows the same two steps as `onAbout`: construct, then `Create`, with the pointer reset if the
// second step fails.
void LumaretWindow::showSplashWindow()
{
    if (!splashWindow) {
        splashWindow = new LumaretSplashWindow;
        if (!splashWindow->Create(this, this)) {
            splashWindow->Destroy();
            splashWindow = nullptr;
            throw Exception(_("Could not create the splash window.").utf8_string(), "LumaretWindow::showSplashWindow");
        }
        Bind(wxEVT_DESTROY, &LumaretWindow::onSplashWindowDestroyed, this, splashWindow->GetId());
    }
    splashWindow->Show();
}

void LumaretWindow::onSplashWindowDestroyed(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() == splashWindow)
        splashWindow = nullptr;
    event.Skip();
}

void LumaretWindow::closeSplashWindow()
{
    if (!splashWindow)
        return;
    splashWindow->Destroy();
    // Cleared without waiting for the destroy event. Should that event come later, it no longer
    // matches the pointer, even if a new splash window has been made by then.
    splashWindow = nullptr;
}

// The dialog is built once, as a modeless child of the main window, and reused. Each command
// starts a new check, whether or not the dialog existed before.
void LumaretWindow::onCheckForUpdates(wxCommandEvent&)
{
    if (!updateCheckDialog) {
        updateCheckDialog = new wxDialog(this, wxID_ANY, _("Update Check..."), wxDefaultPosition, wxDefaultSize,
                                         wxCAPTION | wxCLOSE_BOX, "dialog");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // Sets only a minimum width; -1 leaves the height to the contents. Where the toolkit
        // counts physical pixels, 400 becomes 800 at a scale of 200 percent.
        sizer->SetMinSize(FromDIP(wxSize(400, -1)));
        auto* panel = new wxPanel(updateCheckDialog, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
        panel->SetBackgroundColour("White");
        auto* panelSizer = new wxBoxSizer(wxVERTICAL);
        panelSizer->Add(GUI::createUpdateNewsAndOfferWidget(panel), 1, wxEXPAND | wxALL, 15);
        panel->SetSizer(panelSizer);
        sizer->Add(panel, 1, wxEXPAND);
        sizer->Add(updateCheckDialog->CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
        updateCheckDialog->SetSizerAndFit(sizer);
        updateCheckDialog->CentreOnParent();
        // Closing hides it for the next command.
        updateCheckDialog->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            // A close that cannot be refused goes on to the default handling, as hiding would not
            // satisfy it.
            if (event.CanVeto())
                updateCheckDialog->Hide();
            else
                event.Skip();
        });
        updateCheckDialog->Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { updateCheckDialog->Hide(); }, wxID_OK);
    }
    const auto checker = GUI::UpdateNewsAndOfferChecker::getInstance();
    // The dialog may already exist at this point but has not been shown by this call; it is kept
    // for the next command.
    if (!checker)
        throw Exception("An unknown error occurred", "Missing update checker");
    if (splashWindow)
        splashWindow->Close(false);
    checker->check(true);
    updateCheckDialog->Show();
}

void LumaretWindow::checkerStatusChanged(GUI::UpdateNewsAndOfferChecker* checker, int flags, const std::string&,
                                         const std::string&, const std::string&, const std::string& trackingQuery)
{
    if (updateCheckDialog && updateCheckDialog->IsShown())
        return;
    // Passes only when the update bit is set and the cache bit is clear. An update flagged as
    // coming from the cache therefore raises no question, and neither does a status without an
    // update.
    if ((flags & (GUI::UNAO_UPDATE | GUI::UNAO_FROM_CACHE)) != GUI::UNAO_UPDATE)
        return;
    if (splashWindow)
        splashWindow->Hide();
    // Negative means "not given": a minor or patch number still below zero is left out of the
    // message. With 3, 1 and -1 it begins "Version 3.1".
    int major = -1, minor = -1, patch = -1;
    const auto product = checker ? checker->getProduct() : nullptr;
    // A null checker ends here too, since it yields no product.
    if (!product || !product->getPlatformVersion(&major, &minor, &patch))
        throw Exception("An unknown error occurred", "INTERNAL ERROR: Conflicting information about update.");
    wxString message = _("Version ") + wxString::Format("%d", major);
    if (minor >= 0)
        message += wxString::Format(".%d", minor);
    if (patch >= 0)
        message += wxString::Format(".%d", patch);
    message += _(" is now available. Download update now?");
    // No and Cancel count alike: only Yes opens the download page.
    if (prompt->askYesNoCancel(std::string(message.utf8_str()), std::string(_("Update Available!").utf8_str()),
                               false) == GUI::ImageProjectPrompt::ANSWER_YES) {
        const GUI::UNAOSettings settings(std::make_shared<GUI::WxConfigSettingsStore>());
        GUI::openInBrowser(wxString::FromUTF8(appendTrackingQuery(settings.getDownloadPageAddress(), trackingQuery)));
    }
    // Tested again, because the splash window may have been destroyed while the question waited
    // for its answer.
    if (splashWindow)
        splashWindow->Show();
}
