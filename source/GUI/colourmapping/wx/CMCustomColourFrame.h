#pragma once

#include "GUI/colourmapping/wx/CMPopupFrame.h"

namespace GUI
{

class ColourChooserPanel;

/// The pop-up of the "Custom colour" row: a colour chooser above a "Close"
/// button. The chooser is a child of the frame. GUI thread only.
class CMCustomColourFrame : public CMPopupFrame
{
public:
    /// `topLevel`: the top-level window of the colour list.
    explicit CMCustomColourFrame(wxWindow* topLevel);

    ColourChooserPanel* getChooser() const { return chooser; }

private:
    ColourChooserPanel* chooser = nullptr;
};

} // namespace GUI
