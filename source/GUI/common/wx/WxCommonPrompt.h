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

private:
    wxWindow* parent;
};

} // namespace GUI
