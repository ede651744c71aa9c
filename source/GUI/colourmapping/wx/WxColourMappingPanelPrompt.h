#pragma once

#include "GUI/colourmapping/ColourMappingPanelPrompt.h"

class wxWindow;

namespace GUI
{

/// The colour-mapping panel's questions as modal message boxes with the
/// question icon, over the given window (its top-level window must outlive
/// the prompt). GUI thread only.
class WxColourMappingPanelPrompt : public ColourMappingPanelPrompt
{
public:
    explicit WxColourMappingPanelPrompt(wxWindow* parent) : parent(parent) {}
    Answer askYesNoCancel(const std::string& message, const std::string& caption) override;
    bool askYesNo(const std::string& message, const std::string& caption) override;

private:
    wxWindow* parent;
};

} // namespace GUI
