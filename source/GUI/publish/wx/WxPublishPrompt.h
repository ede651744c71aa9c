#pragma once

#include "GUI/common/wx/WxCommonPrompt.h"
#include "GUI/publish/PublishPrompt.h"

class wxWindow;

namespace GUI
{

/// Publishing's questions as the toolkit's modal dialogs over one parent
/// window, which must outlive this object or be reset with `setParent`: the
/// common ones are `WxCommonPrompt`'s. GUI thread only.
class WxPublishPrompt : public WxCommonPromptFor<PublishPrompt>
{
public:
    explicit WxPublishPrompt(wxWindow* parent) : WxCommonPromptFor(parent), parent(parent) {}

    void setParent(wxWindow* window)
    {
        parent = window;
        common = WxCommonPrompt(window);
    }

    int askYesNoCancelLabelled(const std::string& message, const std::string& caption, const std::string& yesLabel,
                               const std::string& noLabel, const std::string& cancelLabel) override;
    int askYesNoWithCheckBox(const std::string& message, const std::string& caption, const std::string& checkBoxLabel,
                             bool* checked) override;

private:
    wxWindow* parent;
};

} // namespace GUI
