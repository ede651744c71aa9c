#pragma once

#include "GUI/common/CommonPrompt.h"

#include <string>

namespace GUI
{

/// Publishing's questions: the common ones and the two it asks of its own
/// (a question with relabelled buttons, one with a check box), replaceable
/// so that handlers and the main window can be driven without modal windows.
/// The program's form shows the toolkit's dialogs over a parent window
/// (`WxPublishPrompt`); tests script the answers. Texts arrive translated.
/// Its own questions answer with the toolkit's button identifiers below.
/// GUI thread only.
class PublishPrompt : public CommonPrompt
{
public:
    enum Button
    {
        BUTTON_OK = 5100,
        BUTTON_CANCEL = 5101,
        BUTTON_YES = 5103,
        BUTTON_NO = 5104
    };

    /// A Yes/No/Cancel question with the question icon and the buttons
    /// relabelled; closing it answers Cancel.
    virtual int askYesNoCancelLabelled(const std::string& message, const std::string& caption,
                                       const std::string& yesLabel, const std::string& noLabel,
                                       const std::string& cancelLabel) = 0;

    /// A Yes/No question with a check box, not ticked at first; writes
    /// whether it was ticked. Esc or closing it answers Cancel: neither of
    /// the two.
    virtual int askYesNoWithCheckBox(const std::string& message, const std::string& caption,
                                     const std::string& checkBoxLabel, bool* checked) = 0;
};

} // namespace GUI
