#pragma once

#include "GUI/publish/PublishPrompt.h"

class wxWindow;

namespace GUI
{

/// Publishing's questions and messages as the toolkit's modal dialogs over
/// one parent window, which must outlive this object or be reset with
/// `setParent`. GUI thread only.
class WxPublishPrompt : public PublishPrompt
{
public:
    explicit WxPublishPrompt(wxWindow* parent) : parent(parent) {}

    void setParent(wxWindow* window) { parent = window; }

    int askYesNoCancel(const std::string& message, const std::string& caption, const std::string& yesLabel,
                       const std::string& noLabel, const std::string& cancelLabel) override;
    int askYesNoWithCheckBox(const std::string& message, const std::string& caption, const std::string& checkBoxLabel,
                             bool* checked) override;
    void showError(const std::string& message, const std::string& caption) override;

private:
    wxWindow* parent;
};

} // namespace GUI
