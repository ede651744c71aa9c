/*
 * Asks for feedback and remembers the answer, so that a user who agreed or refused for good is not
 * asked again. The stored state is checked first, then the question is put through the installed
 * prompt or, without one, through the toolkit's dialogs. The answer is written before anything
 * else is shown. The survey can also be opened directly, which records the same state as answering
 * yes.
 */
#include "GUI/help/wx/FeedbackRequest.h"

#include "GUI/common/wx/WebHelpers.h"
#include "GUI/common/wx/WxCommonPrompt.h"
#include "GUI/help/FeedbackPrompt.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/help/wx/MakerSite.h"

#include <wx/app.h>
#include <wx/config.h>
#include <wx/msgdlg.h>

namespace
{

constexpr const char* kFeedbackStateKey = "FeedbackState";

/// The toolkit's message dialogs, without a parent (the request comes as
/// the program ends).
class WxFeedbackPrompt : public GUI::WxCommonPromptFor<GUI::FeedbackPrompt>
{
public:
    WxFeedbackPrompt() : WxCommonPromptFor(nullptr) {}

    Answer askYesNoCancelLabelled(const std::string& message, const std::string& caption, const std::string& yesLabel,
                                  const std::string& noLabel, const std::string& cancelLabel) override
    {
        return GUI::WxCommonPrompt::answerOf(
            common.askYesNoCancelLabelled(message, caption, yesLabel, noLabel, cancelLabel, wxICON_INFORMATION));
    }
    void tell(const std::string& message, const std::string& caption) override
    {
        wxMessageDialog dialog(nullptr, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                               wxOK | wxICON_INFORMATION);
        dialog.ShowModal();
    }
};

// Returned by reference so that the setter can replace it. Null, the initial value, means the
// toolkit's dialogs.
std::shared_ptr<GUI::FeedbackPrompt>& installedPrompt()
{
    static std::shared_ptr<GUI::FeedbackPrompt> prompt;
    return prompt;
}

void writeState(long state)
{
    wxConfigBase::Get()->Write(kFeedbackStateKey, state);
    // Written out at once, not left to the configuration object's destruction, as the program may
    // be about to end.
    wxConfigBase::Get()->Flush();
}

} // namespace

void setFeedbackPrompt(std::shared_ptr<GUI::FeedbackPrompt> prompt)
{
    installedPrompt() = std::move(prompt);
}

void maybeRequestFeedback()
{
    // A missing entry reads as "remind later". Only the two final answers stop the request: 5101
    // and 5103 return here, while 5104 or a stray 7 asks again.
    const long state = wxConfigBase::Get()->ReadLong(kFeedbackStateKey, wxID_NO);
    if (state == wxID_CANCEL || state == wxID_YES)
        return;
    requestFeedback();
}

void requestFeedback()
{
    // A copy, not a reference: it keeps the prompt alive until the last call below, even if
    // another one is installed while a dialog is open.
    std::shared_ptr<GUI::FeedbackPrompt> prompt = installedPrompt();
    if (!prompt)
        prompt = std::make_shared<WxFeedbackPrompt>();
    const wxString appName = wxTheApp ? wxTheApp->GetAppName() : wxString("Lumaret");
    const wxString message = _("Could you spare a few minutes to tell us what you think about ") + appName +
                             _("?\nYour feedback will help us to make it even better.\n\nThanks in advance.");
    const GUI::CommonPrompt::Answer answer = prompt->askYesNoCancelLabelled(
        message.utf8_string(), _("Help Improve This Software").utf8_string(), _("Give Feedback").utf8_string(),
        _("Remind Me Later").utf8_string(), _("Don't Ask Again").utf8_string());
    // The state keeps the toolkit's identifier of the button.
    const long state = answer == GUI::CommonPrompt::ANSWER_YES  ? wxID_YES
                       : answer == GUI::CommonPrompt::ANSWER_NO ? wxID_NO
                                                                : wxID_CANCEL;
    // Stored before the follow-up, so the answer is kept whatever happens there. Closing the
    // question counts as Cancel, hence as never asking again.
    writeState(state);
    if (state == wxID_YES) {
        openFeedbackSurvey();
        return;
    }
    prompt->tell(_("You can give feedback at any time via\n\"Give Feedback\" in the Help menu.").utf8_string(),
                 _("Give Feedback Anytime").utf8_string());
}

void openFeedbackSurvey()
{
    // Also needed though requestFeedback has just stored the same value: the Help menu comes here
    // directly, and this keeps the later request from appearing. It records that the page was
    // asked for, not that a survey was filled in.
    writeState(wxID_YES);
    GUI::openInBrowser(wxString::FromUTF8(appendTrackingQuery(MakerSite::page("/Products/Lumaret/survey/"),
                                                              GUI::UpdateNewsAndOfferChecker::kTrackingQuery)));
}
