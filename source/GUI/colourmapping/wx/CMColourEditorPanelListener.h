#pragma once

namespace GUI
{

class CMColourEditorPanel;

/// Told by a colour editor panel after it applied a colour-list entry to its
/// side of the mapping (side 0 source, 1 target); `final` is false while a
/// colour is still being dragged in a pop-up.
class CMColourEditorPanelListener
{
public:
    virtual ~CMColourEditorPanelListener() = default;
    virtual void colourApplied(CMColourEditorPanel* panel, int side, bool final) = 0;
};

} // namespace GUI
