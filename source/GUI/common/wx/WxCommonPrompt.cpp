/*
 * Asks the user through wxWidgets message boxes and turns the button pressed into an answer free
 * of toolkit types. Texts arrive as UTF-8; the common questions and the error box also look them
 * up in the translation catalogue, while askYesNoCancelLabelled shows its texts as given. Each box
 * lives on the stack for one call and blocks until it is closed, so no state passes from one
 * question to the next.
 */
#include "GUI/common/wx/WxCommonPrompt.h"

#include "GUI/common/wx/ErrorBox.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace GUI
{

CommonPrompt::Answer WxCommonPrompt::askYesNoCancel(const std::string& message, const std::string& caption,
                                                    bool stayOnTop)
{
    long style = wxYES_NO | wxCANCEL | wxICON_QUESTION;
    if (stayOnTop)
        style |= wxSTAY_ON_TOP;
    wxMessageDialog dialog(parent, wxGetTranslation(wxString::FromUTF8(message)),
                           wxGetTranslation(wxString::FromUTF8(caption)), style);
    return answerOf(dialog.ShowModal());
}

CommonPrompt::Answer WxCommonPrompt::answerOf(int buttonId)
{
    switch (buttonId) {
    case wxID_YES:
        return ANSWER_YES;
    case wxID_NO:
        return ANSWER_NO;
    default:
        return ANSWER_CANCEL;
    }
}

bool WxCommonPrompt::askYesNo(const std::string& message, const std::string& caption)
{
    wxMessageDialog dialog(parent, wxGetTranslation(wxString::FromUTF8(message)),
                           wxGetTranslation(wxString::FromUTF8(caption)), wxYES_NO | wxICON_QUESTION);
    // Anything but Yes counts as a refusal, whatever id ShowModal gives for it.
    return dialog.ShowModal() == wxID_YES;
}

void WxCommonPrompt::showError(const std::string& message, const std::string& caption)
{
    ErrorBox box(parent, wxGetTranslation(wxString::FromUTF8(message)), wxGetTranslation(wxString::FromUTF8(caption)));
    box.ShowModal();
}

int WxCommonPrompt::askYesNoCancelLabelled(const std::string& message, const std::string& caption,
                                           const std::string& yesLabel, const std::string& noLabel,
                                           const std::string& cancelLabel, long icon)
{
    // The texts and labels are not looked up in the catalogue, so the caller passes them already
    // translated. The raw button id is returned; answerOf can turn it into an Answer.
    wxMessageDialog dialog(parent, wxString::FromUTF8(message), wxString::FromUTF8(caption),
                           wxYES_NO | wxCANCEL | icon);
    dialog.SetYesNoCancelLabels(wxString::FromUTF8(yesLabel), wxString::FromUTF8(noLabel),
                                wxString::FromUTF8(cancelLabel));
    return dialog.ShowModal();
}

} // namespace GUI
