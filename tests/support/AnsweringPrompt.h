#pragma once

#include "app/LumaretPrompt.h"
#include "support/AnsweringCommonPrompt.h"

#include <string>
#include <vector>

namespace TestSupport
{

/// Answers the main window's questions as a test scripts them, so no modal
/// window waits for a person, and records what was asked: the common
/// questions as `AnsweringCommonPrompt` answers them, and
///   - open dialog: `openPath` (empty: cancelled); where each one started
///     is kept in `openDialogStarts`;
///   - save dialog: `savePath` with `saveFilter` (empty: cancelled); the
///     name each one offered is kept in `saveSuggestions`;
///   - layout-file chooser: cancelled.
/// `questions` also holds "open dialog" / "save dialog" for the choosers.
class AnsweringPrompt : public AnsweringCommonPrompt<LumaretPrompt>
{
public:
    std::string openPath;
    std::string savePath;
    int saveFilter = 0;

    std::vector<std::string> saveSuggestions;
    std::vector<std::string> openDialogStarts;

    bool chooseFileToOpen(const std::string& initialPath, std::string* path, std::string* fileName) override
    {
        questions.push_back("open dialog");
        openDialogStarts.push_back(initialPath);
        if (openPath.empty())
            return false;
        *path = openPath;
        *fileName = openPath.substr(openPath.rfind('/') + 1);
        return true;
    }
    bool chooseFileToSave(const std::string& suggestedName, std::string* path, int* filterIndex) override
    {
        questions.push_back("save dialog");
        saveSuggestions.push_back(suggestedName);
        if (savePath.empty())
            return false;
        *path = savePath;
        *filterIndex = saveFilter;
        return true;
    }
    bool chooseLayoutFile(const std::string&, const std::string&, bool, std::string*) override { return false; }
};

} // namespace TestSupport
