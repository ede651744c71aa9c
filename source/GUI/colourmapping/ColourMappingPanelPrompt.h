#pragma once

#include <string>

namespace GUI
{

/// The colour-mapping panel's questions to the user. The program's form shows
/// modal message boxes with the question icon; tests script the answers.
class ColourMappingPanelPrompt
{
public:
    enum Answer
    {
        ANSWER_YES,
        ANSWER_NO,
        ANSWER_CANCEL
    };

    virtual ~ColourMappingPanelPrompt() = default;
    /// Yes, No and Cancel buttons.
    virtual Answer askYesNoCancel(const std::string& message, const std::string& caption) = 0;
    /// Yes and No buttons; true for Yes.
    virtual bool askYesNo(const std::string& message, const std::string& caption) = 0;
};

} // namespace GUI
