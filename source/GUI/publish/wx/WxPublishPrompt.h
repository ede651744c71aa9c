#pragma once

#include "GUI/common/wx/WxCommonPrompt.h"
#include "GUI/publish/PublishPrompt.h"

class wxWindow;

namespace GUI
{

/// Publishing's questions as the toolkit's modal dialogs over one parent
/// window, which must outlive this object or be reset with `setParent`: the
/// common ones are `WxCommonPrompt`'s. GUI thread only.
class WxPublishPrompt : public PublishPrompt
{
public:
    explicit WxPublishPrompt(wxWindow* parent) : parent(parent), common(parent) {}

    void setParent(wxWindow* window)
    {
        parent = window;
        common = WxCommonPrompt(window);
    }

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
    int askYesNoCancelLabelled(const std::string& message, const std::string& caption, const std::string& yesLabel,
                               const std::string& noLabel, const std::string& cancelLabel) override;
    int askYesNoWithCheckBox(const std::string& message, const std::string& caption, const std::string& checkBoxLabel,
                             bool* checked) override;

private:
    wxWindow* parent;
    WxCommonPrompt common;
};

} // namespace GUI
