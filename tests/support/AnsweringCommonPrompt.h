#pragma once

#include "GUI/common/CommonPrompt.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace TestSupport
{

/// Answers the questions every part of the program asks (`CommonPrompt`) as
/// a test scripts them, so no modal window waits for a person, and records
/// what was asked; a subsystem's stand-in derives from it with its own
/// prompt as `Prompt` and answers only that prompt's own questions.
///   - Yes/No/Cancel: the next of `answers`, then `unscripted` (a test
///     failure as well with `unscriptedFails`);
///   - Yes/No: No, or with `yesNoScripted` the next of `answers` (Yes: true)
///     as a Yes/No/Cancel question would take it;
///   - errors: kept in `errors`, a test failure with `errorsFail`.
/// `questions` and `errors` hold "caption: message" of each.
template <class Prompt = GUI::CommonPrompt>
class AnsweringCommonPrompt : public Prompt
{
public:
    using Answer = GUI::CommonPrompt::Answer;

    std::deque<Answer> answers;
    Answer unscripted = GUI::CommonPrompt::ANSWER_CANCEL;
    bool unscriptedFails = false;
    bool yesNoScripted = false;
    bool errorsFail = false;

    std::vector<std::string> questions;
    std::vector<std::string> errors;

    Answer askYesNoCancel(const std::string& message, const std::string& caption, bool) override
    {
        questions.push_back(caption + ": " + message);
        return nextAnswer(message);
    }
    bool askYesNo(const std::string& message, const std::string& caption) override
    {
        questions.push_back(caption + ": " + message);
        return yesNoScripted && nextAnswer(message) == GUI::CommonPrompt::ANSWER_YES;
    }
    void showError(const std::string& message, const std::string& caption) override
    {
        errors.push_back(caption + ": " + message);
        if (errorsFail)
            ADD_FAILURE() << "unexpected error " << caption << ": " << message;
    }

private:
    Answer nextAnswer(const std::string& message)
    {
        if (answers.empty()) {
            if (unscriptedFails)
                ADD_FAILURE() << "unexpected question " << message;
            return unscripted;
        }
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

} // namespace TestSupport
