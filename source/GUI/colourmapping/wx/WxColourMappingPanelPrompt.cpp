/*
 * Asks a question in a modal message box, translating the UTF-8 message and caption when it is
 * shown, and turns the button pressed into the caller's answer.
 */
#include "GUI/colourmapping/wx/WxColourMappingPanelPrompt.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace GUI
{

ColourMappingPanelPrompt::Answer WxColourMappingPanelPrompt::askYesNoCancel(const std::string& message,
                                                                            const std::string& caption)
{
    wxMessageDialog dialog(parent, wxGetTranslation(wxString::FromUTF8(message)),
                           wxGetTranslation(wxString::FromUTF8(caption)), wxYES_NO | wxCANCEL | wxICON_QUESTION);
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return ANSWER_YES;
    case wxID_NO:
        return ANSWER_NO;
    // Whatever is neither Yes nor No lands here, so closing the box counts as Cancel.
    default:
        return ANSWER_CANCEL;
    }
}

bool WxColourMappingPanelPrompt::askYesNo(const std::string& message, const std::string& caption)
{
    wxMessageDialog dialog(parent, wxGetTranslation(wxString::FromUTF8(message)),
                           wxGetTranslation(wxString::FromUTF8(caption)), wxYES_NO | wxICON_QUESTION);
    // Each result other than Yes gives false.
    return dialog.ShowModal() == wxID_YES;
}

} // namespace GUI
