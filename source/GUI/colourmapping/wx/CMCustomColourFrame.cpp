#include "GUI/colourmapping/wx/CMCustomColourFrame.h"

#include "GUI/colourchooser/wx/ColourChooserPanel.h"

#include <wx/intl.h>
#include <wx/sizer.h>

namespace GUI
{

CMCustomColourFrame::CMCustomColourFrame(wxWindow* topLevel) : CMPopupFrame(topLevel)
{
    // Named after its row, as the region editor is after its side, wherever
    // the desktop lists windows.
    SetTitle(_("Custom colour"));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    chooser = new ColourChooserPanel(this, "panel");
    sizer->Add(chooser, 1, wxEXPAND);
    sizer->Add(makeCloseRow(this), 0, wxEXPAND);
    SetSizerAndFit(sizer);
}

} // namespace GUI
