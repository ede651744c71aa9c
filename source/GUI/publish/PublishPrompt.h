#pragma once

#include <string>

namespace GUI
{

/// The questions and messages of publishing, replaceable so that handlers
/// and the main window can be driven without modal windows. The program's
/// form shows the toolkit's dialogs over a parent window (`WxPublishPrompt`);
/// tests script the answers. Texts arrive translated. Answers are the
/// toolkit's button identifiers below. GUI thread only.
class PublishPrompt
{
public:
    enum Button
    {
        BUTTON_OK = 5100,
        BUTTON_CANCEL = 5101,
        BUTTON_YES = 5103,
        BUTTON_NO = 5104
    };

    virtual ~PublishPrompt() = default;

    /// A Yes/No/Cancel question with the question icon and the buttons
    /// relabelled; closing it answers Cancel.
    virtual int askYesNoCancel(const std::string& message, const std::string& caption, const std::string& yesLabel,
                               const std::string& noLabel, const std::string& cancelLabel) = 0;

    /// A Yes/No question with a check box, not ticked at first; writes
    /// whether it was ticked.
    virtual int askYesNoWithCheckBox(const std::string& message, const std::string& caption,
                                     const std::string& checkBoxLabel, bool* checked) = 0;

    /// A message with an OK button and the error icon.
    virtual void showError(const std::string& message, const std::string& caption) = 0;
};

} // namespace GUI
