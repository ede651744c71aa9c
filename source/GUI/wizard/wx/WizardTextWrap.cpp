/*
 * Re-wraps a group of texts to one common width whenever a watched text is resized, using the
 * stored width and a flag to stop the layout from triggering itself endlessly.
 */
#include "GUI/wizard/wx/WizardTextWrap.h"

#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/stattext.h>

#include <algorithm>

namespace GUI
{

WizardTextWrap::WizardTextWrap(wxWindow* owner, int leastWidth) : owner(owner), leastWidth(leastWidth) {}

WizardTextWrap::~WizardTextWrap()
{
    for (wxStaticText* control : watched)
        control->Unbind(wxEVT_SIZE, &WizardTextWrap::onSize, this);
}

void WizardTextWrap::add(wxStaticText* control, std::function<wxString()> text, wxWindow* beside)
{
    texts.push_back({control, std::move(text), beside});
}

void WizardTextWrap::watch(wxStaticText* control)
{
    control->Bind(wxEVT_SIZE, &WizardTextWrap::onSize, this);
    watched.push_back(control);
}

void WizardTextWrap::onSize(wxSizeEvent& event)
{
    event.Skip();
    int wanted = leastWidth;
    // A title 300 wide beside a 30 wide button asks for 330, so a 320 wide text does not decide.
    for (const Text& t : texts)
        wanted = std::max(wanted, t.control->GetSize().GetWidth() + (t.beside ? t.beside->GetSize().GetWidth() : 0));
    if (wanted == width || rewrapping)
        return;
    // The layout below resizes the texts again, inside this call.
    rewrapping = true;
    owner->Freeze();
    width = wanted;
    bool changed = false;
    // The call stands left of `||` so that every text is re-wrapped even after one has changed.
    for (const Text& t : texts)
        changed =
            rewrapWizardText(t.control, t.text(), width - (t.beside ? t.beside->GetSize().GetWidth() : 0)) || changed;
    if (changed)
        owner->Layout();
    owner->Thaw();
    rewrapping = false;
}

} // namespace GUI
