/*
 * Lays out a dialog whose error text starts hidden and can be unfolded. The constructor builds the
 * controls, hides the error panel before the dialog is first sized, then connects the buttons.
 * From then on the toggle handler flips the panel and refits the dialog around what is visible.
 * Only the panel and the toggle button are kept as members, since they are needed after
 * construction; the toolkit frees the controls with their parent.
 */
#include "GUI/help/wx/CompatibilityCheckFailureDialog.h"

#include "GUI/common/wx/WebHelpers.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/help/wx/MakerSite.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace
{

// Translated at the first call and then kept, so the language must be set before that; a later
// change of language does not reach it.
const wxString& showErrorsLabel()
{
    static const wxString label = _("Show error(s)");
    return label;
}

const wxString& hideErrorsLabel()
{
    static const wxString label = _("Hide error(s)");
    return label;
}

// The text goes through SetLabelText, not the constructor, so that an ampersand is shown and not
// taken for a keyboard mnemonic. The width is in device-independent pixels: where the toolkit
// scales by 1.5, 400 wraps at 600. Zero or less leaves the text unwrapped.
wxStaticText* wrappedText(wxWindow* parent, const wxString& text, int width = 400)
{
    auto* control = new wxStaticText(parent, wxID_ANY, "");
    control->SetLabelText(text);
    if (width > 0)
        control->Wrap(parent->FromDIP(width));
    return control;
}

} // namespace

CompatibilityCheckFailureDialog::CompatibilityCheckFailureDialog(const wxString& errorText, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Compatibility Check Failure"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, "dialog")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_ERROR, wxART_OTHER)), 0, wxALL, 5);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = wrappedText(this, _("Compatibility Check Failure"), 0);
    wxFont headingFont = GetFont().Bold();
    // The fractional size keeps the exact ratio: 9 points become 10.8, not a rounded 11.
    headingFont.SetFractionalPointSize(headingFont.GetFractionalPointSize() * 1.2);
    heading->SetFont(headingFont);
    column->Add(heading, 0, wxEXPAND | wxALL, 5);
    column->Add(
        wrappedText(this, _("This computer seems to lack the minimum requirements needed to run this application.")), 0,
        wxEXPAND | wxALL, 5);
    auto* requirements = wrappedText(this, _("Minimum Requirements:"));
    requirements->SetFont(GetFont().Bold());
    column->Add(requirements, 0, wxEXPAND | wxALL, 5);
    // The operating-system line names this platform.
    column->Add(wrappedText(this, wxString::FromUTF8("\u2022 ") + _("Linux with a graphics driver for X11") + "\n" +
                                      wxString::FromUTF8("\u2022 ") +
                                      _("An OpenGL 2.0 capable graphics card (e.g., AMD Radeon X300, NVidia GeForce "
                                        "6100, or better)")),
                0, wxEXPAND | wxALL, 5);
    column->Add(wrappedText(this, _("We hope to support older hardware in a future version.")), 0, wxEXPAND | wxALL, 5);
    top->Add(column, 1, wxALL, 5);
    sizer->Add(top, 0, wxEXPAND | wxALL, 5);
    sizer->AddStretchSpacer();

    errorPanel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    auto* errorSizer = new wxBoxSizer(wxVERTICAL);
    errorSizer->Add(new wxStaticLine(errorPanel), 0, wxEXPAND | wxALL, 5);
    auto* errorHeading = new wxStaticText(errorPanel, wxID_ANY, _("Error Message:"));
    errorHeading->SetFont(GetFont().Bold());
    errorSizer->Add(errorHeading, 0, wxEXPAND | wxALL, 5);
    errorSizer->Add(wrappedText(errorPanel, errorText), 0, wxEXPAND | wxALL, 5);
    errorPanel->SetSizer(errorSizer);
    // Sizers skip hidden windows, so hiding the panel before SetSizerAndFit keeps its height out
    // of the first size. It also matches the toggle button's first label.
    errorPanel->Hide();
    sizer->Add(errorPanel, 0, wxEXPAND);
    sizer->AddStretchSpacer();
    sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* notify = new wxButton(this, wxID_ANY, _("Notify me of\nnew versions"));
    toggleButton = new wxButton(this, wxID_ANY, showErrorsLabel());
    auto* quit = new wxButton(this, wxID_ANY, _("Quit"));
    buttons->AddStretchSpacer();
    // Three buttons get four equal spacers, one in front and one after each button, which spreads
    // them evenly.
    for (wxButton* button : {notify, toggleButton, quit}) {
        buttons->Add(button, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        buttons->AddStretchSpacer();
    }
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizerAndFit(sizer);

    notify->Bind(wxEVT_BUTTON, &CompatibilityCheckFailureDialog::onNotifyMe, this);
    toggleButton->Bind(wxEVT_BUTTON, &CompatibilityCheckFailureDialog::onToggleErrors, this);
    // Close takes the same route as the title bar's close box and so ends the modal loop; the
    // button has no standard identifier that would do this by itself.
    quit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
}

void CompatibilityCheckFailureDialog::onNotifyMe(wxCommandEvent&)
{
    GUI::openInBrowser(
        wxString::FromUTF8(appendTrackingQuery(MakerSite::page("/Support/Newsletters/Subscribe/General-News"),
                                               GUI::UpdateNewsAndOfferChecker::kTrackingQuery)));
}

void CompatibilityCheckFailureDialog::onToggleErrors(wxCommandEvent&)
{
    // The panel's own visibility is the only record of the state, so the label must change in the
    // same branch.
    if (errorPanel->IsShown()) {
        errorPanel->Hide();
        toggleButton->SetLabel(showErrorsLabel());
    } else {
        errorPanel->Show();
        toggleButton->SetLabel(hideErrorsLabel());
    }
    // Show and Hide leave the dialog's size as it was; without this the unfolded text would not
    // get its room, nor would folding give it back.
    Fit();
}
