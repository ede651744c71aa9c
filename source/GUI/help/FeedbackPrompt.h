#pragma once

#include "GUI/common/CommonPrompt.h"

#include <string>

namespace GUI
{

/// The feedback request's questions: the common ones and the two it asks of
/// its own, the request with relabelled buttons and a notice. The program's
/// form shows the toolkit's message dialogs; tests script the answers. Texts
/// arrive translated. GUI thread only.
class FeedbackPrompt : public CommonPrompt
{
public:
    /// A Yes/No/Cancel question with the information icon and the buttons
    /// relabelled; closing it answers Cancel.
    virtual Answer askYesNoCancelLabelled(const std::string& message, const std::string& caption,
                                          const std::string& yesLabel, const std::string& noLabel,
                                          const std::string& cancelLabel) = 0;
    /// A notice with the information icon and an OK button.
    virtual void tell(const std::string& message, const std::string& caption) = 0;
};

} // namespace GUI
