/*
 * Runs update checks asked for from the Help menu and announces newer versions found at other
 * times. The menu command builds its dialog on first use, then starts a check, whose results reach
 * the panel inside the dialog through the checker's listeners. `checkerStatusChanged` is the other
 * path: it stays quiet while that dialog is open, otherwise asks and opens the download page on a
 * yes.
 */
#include "GUI/updates/wx/UpdateCheckCommand.h"

#include "GUI/common/CommonPrompt.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/common/wx/WxConfigSettingsStore.h"
#include "GUI/updates/UNAOProduct.h"
#include "GUI/updates/UNAOSettings.h"
#include "GUI/updates/UNAOStatusFlags.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/updates/wx/UpdateNewsAndOfferWidget.h"
#include "foundation/Exception.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace GUI
{

UpdateCheckCommand::UpdateCheckCommand(wxFrame* theFrame, std::shared_ptr<CommonPrompt> thePrompt,
                                       std::function<void()> theBeforeCheck, std::function<void(bool)> theOthersShown)
    : frame(theFrame), prompt(std::move(thePrompt)), beforeCheck(std::move(theBeforeCheck)),
      othersShown(std::move(theOthersShown))
{}

void UpdateCheckCommand::contribute(FrameSeam& seam)
{
    seam.addMenuSeparator("Help", 100);
    MenuContribution check;
    check.label = "&Check for Updates";
    check.help = "Check for updates online.";
    // The handler captures `this`, so this object must live as long as the menu item can be
    // chosen.
    check.command = [this](wxCommandEvent& event) { onCheckForUpdates(event); };
    seam.addMenuItem("Help", 110, std::move(check));
    seam.addMenuSeparator("Help", 120);
}

void UpdateCheckCommand::onCheckForUpdates(wxCommandEvent&)
{
    if (!dialog) {
        dialog = new wxDialog(frame, wxID_ANY, _("Update Check..."), wxDefaultPosition, wxDefaultSize,
                              wxCAPTION | wxCLOSE_BOX, "dialog");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->SetMinSize(frame->FromDIP(wxSize(400, -1)));
        auto* panel =
            new wxPanel(dialog, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
        panel->SetBackgroundColour("White");
        auto* panelSizer = new wxBoxSizer(wxVERTICAL);
        // This also registers the panel with the checker, so the dialog has to exist before the
        // check below starts, or the panel could miss its first status.
        panelSizer->Add(createUpdateNewsAndOfferWidget(panel), 1, wxEXPAND | wxALL, 15);
        panel->SetSizer(panelSizer);
        sizer->Add(panel, 1, wxEXPAND);
        sizer->Add(dialog->CreateStdDialogButtonSizer(wxOK), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
        dialog->SetSizerAndFit(sizer);
        dialog->CentreOnParent();
        // Closing hides it for the next command.
        dialog->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
            // A close that cannot be vetoed is passed on to the toolkit's own handling instead of
            // being turned into a hide.
            if (event.CanVeto())
                dialog->Hide();
            else
                event.Skip();
        });
        dialog->Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { dialog->Hide(); }, wxID_OK);
    }
    const auto checker = UpdateNewsAndOfferChecker::getInstance();
    // Thrown before `beforeCheck` runs, so the frame's other windows are left alone when no check
    // can start.
    if (!checker)
        throw Exception("An unknown error occurred", "Missing update checker");
    if (beforeCheck)
        beforeCheck();
    checker->check(true);
    dialog->Show();
}

void UpdateCheckCommand::checkerStatusChanged(UpdateNewsAndOfferChecker* checker, int flags,
                                              const std::string& trackingQuery)
{
    if (dialog && dialog->IsShown())
        return;
    // Passes only with the update bit set and the cache bit clear: a cached update has both bits,
    // differs from `UNAO_UPDATE` alone and ends here.
    if ((flags & (UNAO_UPDATE | UNAO_FROM_CACHE)) != UNAO_UPDATE)
        return;
    if (othersShown)
        othersShown(false);
    int major = -1, minor = -1, patch = -1;
    const auto product = checker ? checker->getProduct() : nullptr;
    if (!product || !product->getPlatformVersion(&major, &minor, &patch))
        throw Exception("An unknown error occurred", "INTERNAL ERROR: Conflicting information about update.");
    wxString message = _("Version ") + wxString::Format("%d", major);
    // Parts still negative are left out: 3, 2, -1 reads "Version 3.2".
    if (minor >= 0)
        message += wxString::Format(".%d", minor);
    if (patch >= 0)
        message += wxString::Format(".%d", patch);
    message += _(" is now available. Download update now?");
    // No and cancel have the same effect, and without a prompt nothing is asked or opened.
    if (prompt &&
        prompt->askYesNoCancel(std::string(message.utf8_str()), std::string(_("Update Available!").utf8_str()),
                               false) == CommonPrompt::ANSWER_YES) {
        const UNAOSettings settings(std::make_shared<WxConfigSettingsStore>());
        openInBrowser(wxString::FromUTF8(appendTrackingQuery(settings.getDownloadPageAddress(), trackingQuery)));
    }
    if (othersShown)
        othersShown(true);
}

} // namespace GUI
