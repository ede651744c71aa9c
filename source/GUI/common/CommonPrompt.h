#pragma once

#include <string>

namespace GUI
{

/// The questions every part of the program asks the user: an error to tell,
/// a Yes/No and a Yes/No/Cancel question. A subsystem that asks something of
/// its own (a file to open or save, relabelled buttons) extends it with just
/// that. The program's form shows the toolkit's message boxes; tests answer
/// through one scripted prompt, so no modal window waits for a person.
class CommonPrompt
{
public:
    enum Answer
    {
        ANSWER_YES,
        ANSWER_NO,
        ANSWER_CANCEL
    };

    virtual ~CommonPrompt() = default;

    /// A Yes/No/Cancel question with the question icon, kept above every
    /// other window with `stayOnTop`; closing the box answers Cancel.
    virtual Answer askYesNoCancel(const std::string& message, const std::string& caption, bool stayOnTop) = 0;
    /// A Yes/No question with the question icon; true for Yes.
    virtual bool askYesNo(const std::string& message, const std::string& caption) = 0;
    /// Tells the user that something failed.
    virtual void showError(const std::string& message, const std::string& caption) = 0;
};

} // namespace GUI
