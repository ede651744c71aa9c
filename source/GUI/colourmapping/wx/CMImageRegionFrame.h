#pragma once

#include "GUI/colourmapping/wx/CMPopupFrame.h"

#include <memory>

namespace GUI
{

class CMImageRegionEditorPanel;
class ColourMapping;
class MaximizeButton;

/// The pop-up of the "Image region" row: a region editor on another image
/// file, with a maximize button in its tool row, above a "Close" button.
/// Hiding it (Close, the close box, the top-level window hidden) first leaves
/// the maximized state. Its windows are children of the frame. GUI thread
/// only.
class CMImageRegionFrame : public CMPopupFrame
{
public:
    /// `topLevel`: the top-level window of the colour list.
    explicit CMImageRegionFrame(wxWindow* topLevel);

    /// Hands the mapping side to the region editor and titles the frame
    /// "Target Region Editor" or "Source Region Editor".
    void setColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool target);
    void hidePopup() override;

    CMImageRegionEditorPanel* getRegionEditor() const { return regionEditor; }
    MaximizeButton* getMaximizeButton() const { return maximizeButton; }

private:
    CMImageRegionEditorPanel* regionEditor = nullptr;
    MaximizeButton* maximizeButton = nullptr;
};

} // namespace GUI
