#pragma once

#include <string>

namespace GUI
{

/// The questions and file choosers of the image project, replaceable so the
/// project can be driven without modal windows. The program's own form shows
/// the toolkit's message box and file dialogs; tests script the answers.
class ImageProjectPrompt
{
public:
    enum Answer
    {
        ANSWER_YES,
        ANSWER_NO,
        ANSWER_CANCEL
    };

    virtual ~ImageProjectPrompt() = default;

    /// A Yes/No/Cancel question with the question icon; closing the box
    /// answers Cancel.
    virtual Answer askYesNoCancel(const std::string& message, const std::string& caption, bool stayOnTop) = 0;

    /// The open dialog, starting at `initialPath` (may be empty). On OK writes
    /// the chosen full path and the file-name part, and returns true.
    virtual bool chooseFileToOpen(const std::string& initialPath, std::string* path, std::string* fileName) = 0;

    /// The save dialog (one for the project's life, so it remembers the folder
    /// and filter), offering `suggestedName` (the open image's last saved
    /// name, empty when it has none: never another image's). On OK writes the
    /// chosen path and the selected filter index.
    virtual bool chooseFileToSave(const std::string& suggestedName, std::string* path, int* filterIndex) = 0;

    /// Tells the user that something failed.
    virtual void showError(const std::string& message, const std::string& caption) = 0;
};

} // namespace GUI
