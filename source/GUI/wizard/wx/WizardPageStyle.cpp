#include "GUI/wizard/wx/WizardPageStyle.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/common/wx/WebHelpers.h"

#include <wx/bmpbuttn.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stattext.h>

#include <algorithm>

namespace GUI
{

wxFont wizardFont(wxWindow* window, int steps, bool bold)
{
    wxFont font = window->GetFont();
    for (int i = 0; i < steps; ++i)
        font.MakeLarger();
    if (bold)
        font.MakeBold();
    return font;
}

wxStaticText* makeWizardText(wxWindow* parent, const wxString& text, const wxFont& font)
{
    // Not resized by its own label changes: the pages re-wrap their texts
    // from size events, which a resize there would send again.
    auto* control = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxSize(200, 10), wxST_NO_AUTORESIZE);
    control->SetFont(font);
    control->Wrap(200);
    // The sizers take the wrapped text's height, not the 10 pixels it was
    // created with.
    control->SetMinSize(wxDefaultSize);
    control->InvalidateBestSize();
    return control;
}

wxStaticText* makeLabel(wxWindow* parent, const wxString& text, const wxFont& font)
{
    // The font first: the label's size is measured as the text is set.
    auto* label = new wxStaticText(parent, wxID_ANY, wxString());
    label->SetFont(font);
    label->SetLabel(text);
    // GTK measures a label's best size with its previous font until it has
    // been drawn once; the text's own extent in the new font is right at once.
    const wxSize extent = label->GetTextExtent(text);
    const wxSize best = label->GetBestSize();
    label->SetMinSize(
        wxSize(std::max(best.GetWidth(), extent.GetWidth() + 2), std::max(best.GetHeight(), extent.GetHeight())));
    return label;
}

bool rewrapWizardText(wxStaticText* control, const wxString& text, int width)
{
    // A control the layout has not sized yet (0 wide) keeps its lines: set
    // unwrapped, the text would ask for the width of its longest paragraph,
    // and the wizard would take that width for good.
    if (width <= 0)
        return false;
    const wxSize before = control->GetBestSize();
    control->SetLabel(text);
    control->Wrap(width);
    control->InvalidateBestSize();
    return control->GetBestSize() != before;
}

wxBitmapButton* makeWizardHelpButton(wxWindow* parent, const wxString& tooltip, const wxString& page)
{
    auto* button = new wxBitmapButton(parent, wxID_ANY, loadDataBitmap("icons/22x22/help.png"), wxDefaultPosition,
                                      wxDefaultSize, wxBU_EXACTFIT);
    button->SetToolTip(tooltip);
    button->SetHelpText(_("Help"));
    const wxString translated = wxGetTranslation(page);
    button->Bind(wxEVT_BUTTON, [translated](wxCommandEvent&) { openInBrowser(translated); });
    return button;
}

} // namespace GUI
