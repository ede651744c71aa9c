#pragma once

#include "GUI/common/CommonPrompt.h"

class wxWindow;

namespace GUI
{

/// The common questions as modal message boxes over the given window (its
/// top-level window must outlive the prompt): the question icon for the
/// questions, the error icon and an OK button for an error. GUI thread only.
class WxCommonPrompt : public CommonPrompt
{
public:
    explicit WxCommonPrompt(wxWindow* parent) : parent(parent) {}

    Answer askYesNoCancel(const std::string& message, const std::string& caption, bool stayOnTop) override;
    bool askYesNo(const std::string& message, const std::string& caption) override;
    void showError(const std::string& message, const std::string& caption) override;

    /// A Yes/No/Cancel box with the buttons relabelled and the given icon
    /// (`wxICON_QUESTION`, `wxICON_INFORMATION`); the toolkit's id of the
    /// button pressed (`wxID_CANCEL` when the box is closed).
    int askYesNoCancelLabelled(const std::string& message, const std::string& caption, const std::string& yesLabel,
                               const std::string& noLabel, const std::string& cancelLabel, long icon);

    /// The answer a Yes/No/Cancel box's button id gives (any other id, a
    /// closed box among them, is Cancel).
    static Answer answerOf(int buttonId);

private:
    wxWindow* parent;
};

/// A subsystem's prompt (`Extension`, built on `CommonPrompt`) whose common
/// questions are the message boxes above: a subsystem writes only what it
/// asks of its own.
template <class Extension>
class WxCommonPromptFor : public Extension
{
public:
    using Answer = CommonPrompt::Answer;

    explicit WxCommonPromptFor(wxWindow* parent) : common(parent) {}

    Answer askYesNoCancel(const std::string& message, const std::string& caption, bool stayOnTop) override
    {
        return common.askYesNoCancel(message, caption, stayOnTop);
    }
    bool askYesNo(const std::string& message, const std::string& caption) override
    {
        return common.askYesNo(message, caption);
    }
    void showError(const std::string& message, const std::string& caption) override
    {
        common.showError(message, caption);
    }

protected:
    WxCommonPrompt common;
};

} // namespace GUI
