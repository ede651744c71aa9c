#pragma once

#include "GUI/common/CommonPrompt.h"

#include <string>

namespace GUI
{

/// The image project's questions: the common ones and its file choosers,
/// replaceable so the project can be driven without modal windows. The
/// program's own form shows the toolkit's message box and file dialogs;
/// tests script the answers.
class ImageProjectPrompt : public CommonPrompt
{
public:
    /// The open dialog, starting at `initialPath` (may be empty). On OK writes
    /// the chosen full path and the file-name part, and returns true.
    virtual bool chooseFileToOpen(const std::string& initialPath, std::string* path, std::string* fileName) = 0;

    /// The save dialog (one for the project's life, so it remembers the folder
    /// and filter), offering `suggestedName` (the name the open image's last
    /// save wrote, empty when it has none: never another image's) with the
    /// filter `*filterIndex` selected (its own last one when negative). On OK
    /// writes the chosen path and the selected filter index.
    virtual bool chooseFileToSave(const std::string& suggestedName, std::string* path, int* filterIndex) = 0;
};

} // namespace GUI
