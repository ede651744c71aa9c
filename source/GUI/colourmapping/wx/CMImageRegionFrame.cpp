/*
 * Nests a region editor, stretched to take the spare room, above the close row inherited from the
 * pop-up base, and forwards each mapping side to that editor; placing, showing and hiding stay
 * with the base class.
 */
#include "GUI/colourmapping/wx/CMImageRegionFrame.h"

#include "GUI/colourmapping/wx/CMImageRegionEditorPanel.h"
#include "GUI/common/wx/MaximizeButton.h"

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace GUI
{

CMImageRegionFrame::CMImageRegionFrame(wxWindow* topLevel) : CMPopupFrame(topLevel)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    regionEditor = new CMImageRegionEditorPanel(panel, "panel");
    panelSizer->Add(regionEditor, 1, wxEXPAND);
    panel->SetSizer(panelSizer);
    // Two-step construction: the button becomes a window in Create(), which has to happen before
    // the tool row can lay it out.
    maximizeButton = new MaximizeButton;
    maximizeButton->Create(regionEditor);
    regionEditor->addToolBarControl(maximizeButton);
    sizer->Add(panel, 1, wxEXPAND);
    sizer->Add(makeCloseRow(this), 0, wxEXPAND);
    SetSizerAndFit(sizer);
}

void CMImageRegionFrame::setColourMapping(const std::shared_ptr<ColourMapping>& mapping, bool target)
{
    regionEditor->setColourMapping(mapping, target);
    SetTitle(target ? _("Target Region Editor") : _("Source Region Editor"));
}

void CMImageRegionFrame::hidePopup()
{
    // Restored first, so that the next popUpBelow() measures the normal size with GetSize().
    if (IsMaximized())
        Maximize(false);
    CMPopupFrame::hidePopup();
}

} // namespace GUI
