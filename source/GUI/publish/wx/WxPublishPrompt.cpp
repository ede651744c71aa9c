/*
 * Shows publishing's questions as modal dialogs over the parent window. The labelled question goes
 * to the shared prompt; the one with a check box is built here, because its two ways out without a
 * choice need their own event handlers.
 */
#include "GUI/publish/wx/WxPublishPrompt.h"

#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>

namespace GUI
{

int WxPublishPrompt::askYesNoCancelLabelled(const std::string& message, const std::string& caption,
                                            const std::string& yesLabel, const std::string& noLabel,
                                            const std::string& cancelLabel)
{
    return common.askYesNoCancelLabelled(message, caption, yesLabel, noLabel, cancelLabel, wxICON_QUESTION);
}

int WxPublishPrompt::askYesNoWithCheckBox(const std::string& message, const std::string& caption,
                                          const std::string& checkBoxLabel, bool* checked)
{
    wxRichMessageDialog dialog(parent, wxString::FromUTF8(message), wxString::FromUTF8(caption), wxYES_NO);
    dialog.ShowCheckBox(wxString::FromUTF8(checkBoxLabel), false);
    // Without a Cancel button the toolkit would take Esc and the close box
    // for Yes; both are a way out, neither a choice.
    dialog.Bind(wxEVT_CHAR_HOOK, [&dialog](wxKeyEvent& event) {
        // Esc with a modifier, like other keys, is skipped on to the dialog's normal handling.
        if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers())
            dialog.EndModal(wxID_CANCEL);
        else
            event.Skip();
    });
    dialog.Bind(wxEVT_CLOSE_WINDOW, [&dialog](wxCloseEvent&) { dialog.EndModal(wxID_CANCEL); });
    // Yields wxID_YES, wxID_NO, or the wxID_CANCEL set above. The box is read after each of them,
    // so `checked` must not be null and is written on cancel too.
    const int answer = dialog.ShowModal();
    *checked = dialog.IsCheckBoxChecked();
    return answer;
}

} // namespace GUI
