#include "GUI/wizard/wx/CCWPage1.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

CCWPage1::CCWPage1(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    text = _("In the main window, select a part of the image that is a known colour (e.g., a white area, or human "
             "skin). This will become the reference area.\n\nNOTE: Bright (but not glossy) areas often work best.");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    textCtrl = GUI::makeWizardText(this, text, GUI::wizardFont(this));
    textCtrl->SetMinSize(wxSize(300, -1));
    GUI::rewrapWizardText(textCtrl, text, 300);
    sizer->Add(textCtrl, 0, wxEXPAND | wxALL, 5);
    sizer->AddStretchSpacer(1);
    const wxBitmap picture = GUI::loadDataBitmap("images/CCWPSelectRegion.png");
    if (picture.IsOk())
        textWrap.setLeastWidth(std::max(300, picture.GetWidth()));
    // Not stretched itself: the spacers around it centre it. Stretched, the
    // picture would ask the page for three times its height (once for each
    // stretching item), and the wizard would outgrow a small screen.
    sizer->Add(new wxStaticBitmap(this, wxID_ANY, picture), 0, wxALL, 5);
    sizer->AddStretchSpacer(1);
    SetSizer(sizer);
    textWrap.add(textCtrl, [this] { return text; });
    textWrap.watch(textCtrl);
}
