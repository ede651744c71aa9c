#pragma once

#include "app/LumaretPrompt.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace TestSupport
{

/// Answers the main window's questions as a test scripts them, so no modal
/// window waits for a person, and records what was asked.
///   - Yes/No/Cancel: the next of `answers`, then `unscripted`.
///   - Yes/No: No.
///   - open dialog: `openPath` (empty: cancelled); where each one started
///     is kept in `openDialogStarts`;
///   - save dialog: `savePath` with `saveFilter` (empty: cancelled); the
///     name each one offered is kept in `saveSuggestions`;
///   - errors: kept in `errors`, a test failure with `errorsFail`;
///   - layout-file chooser: cancelled.
/// `questions` holds "caption: message" of each question and "open dialog" /
/// "save dialog" for the choosers.
class AnsweringPrompt : public LumaretPrompt
{
public:
    std::deque<Answer> answers;
    Answer unscripted = ANSWER_CANCEL;
    std::string openPath;
    std::string savePath;
    int saveFilter = 0;
    bool errorsFail = false;

    std::vector<std::string> questions;
    std::vector<std::string> errors;
    std::vector<std::string> saveSuggestions;
    std::vector<std::string> openDialogStarts;

    Answer askYesNoCancel(const std::string& message, const std::string& caption, bool) override
    {
        questions.push_back(caption + ": " + message);
        if (answers.empty())
            return unscripted;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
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
    void showError(const std::string& message, const std::string& caption) override
    {
        errors.push_back(caption + ": " + message);
        if (errorsFail)
            ADD_FAILURE() << caption << ": " << message;
    }
    bool askYesNo(const std::string& message, const std::string& caption) override
    {
        questions.push_back(caption + ": " + message);
        return false;
    }
    bool chooseLayoutFile(const std::string&, const std::string&, bool, std::string*) override { return false; }
};

} // namespace TestSupport
