#include "GUI/help/wx/FeedbackRequest.h"

#include "GUI/common/wx/WebHelpers.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/help/wx/MakerSite.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/msgdlg.h>

namespace
{

constexpr const char* kFeedbackStateKey = "FeedbackState";

FeedbackDialogs& installedDialogs()
{
    static FeedbackDialogs dialogs;
    return dialogs;
}

int askWithMessageDialog()
{
    const wxString appName = wxTheApp ? wxTheApp->GetAppName() : wxString("Lumaret");
    wxMessageDialog dialog(nullptr,
                           _("Could you spare a few minutes to tell us what you think about ") + appName +
                               _("?\nYour feedback will help us to make it even better.\n\nThanks in advance."),
                           _("Help Improve This Software"), wxYES_NO | wxCANCEL | wxICON_INFORMATION);
    dialog.SetYesNoCancelLabels(_("Give Feedback"), _("Remind Me Later"), _("Don't Ask Again"));
    return dialog.ShowModal();
}

void tellAnytimeWithMessageBox()
{
    wxMessageDialog dialog(nullptr, _("You can give feedback at any time via\n\"Give Feedback\" in the Help menu."),
                           _("Give Feedback Anytime"), wxOK | wxICON_INFORMATION);
    dialog.ShowModal();
}

void writeState(long state)
{
    wxConfigBase::Get()->Write(kFeedbackStateKey, state);
    wxConfigBase::Get()->Flush();
}

} // namespace

void setFeedbackDialogs(FeedbackDialogs dialogs)
{
    installedDialogs() = std::move(dialogs);
}

void maybeRequestFeedback()
{
    const long state = wxConfigBase::Get()->ReadLong(kFeedbackStateKey, wxID_NO);
    if (state == wxID_CANCEL || state == wxID_YES)
        return;
    requestFeedback();
}

void requestFeedback()
{
    const FeedbackDialogs& dialogs = installedDialogs();
    const int answer = dialogs.ask ? dialogs.ask() : askWithMessageDialog();
    writeState(answer);
    if (answer == wxID_YES) {
        openFeedbackSurvey();
        return;
    }
    if (dialogs.tellAnytime)
        dialogs.tellAnytime();
    else
        tellAnytimeWithMessageBox();
}

void openFeedbackSurvey()
{
    writeState(wxID_YES);
    GUI::openInBrowser(wxString::FromUTF8(appendTrackingQuery(MakerSite::page("/Products/Lumaret/survey/"),
                                                              GUI::UpdateNewsAndOfferChecker::kTrackingQuery)));
}
