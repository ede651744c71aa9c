#pragma once

#include "GUI/wizard/WizardContext.h"
#include "GUI/wizard/wx/CCWTargetColourEditor.h"
#include "GUI/wizard/WizardProblemChoice.h"
#include "GUI/wizard/wx/WizardTextWrap.h"

#include <wx/wizard.h>

#include <array>
#include <memory>

class LIWFinalPage;
class wxCheckBox;
class wxStaticBitmap;
class wxStaticText;

namespace GUI
{
class ColourCorrectionWizardPage;
class LuminanceWizardPage;
class SaturationWizardPage;
} // namespace GUI

/// The image wizard's problem-choice page: the user ticks what is wrong
/// with the photograph (too dark, bright or faded; tinted; dull or garish
/// colours; not sure), each with example pictures, and the page chains the
/// matching correction pages and the final page behind itself, afresh
/// whenever the wizard asks for its next page. It creates those pages,
/// children of the wizard, and hands them the wizard's context. GUI thread
/// only.
class LIWMenuPage : public wxWizardPage
{
public:
    /// Makes the page alone: its correction pages and final page come from
    /// `makeNextPage`, and the page must not be shown or asked for its next
    /// page before they are all made.
    LIWMenuPage(wxWizard* parent, wxWizardPage* previous, const GUI::CCWTargetColourEditorFactory& editors);

    /// Makes the next of its pages not made yet, in the order exposure,
    /// colour correction, saturation, final: a page a call, for a wizard
    /// built between events. True once every page is made.
    bool makeNextPage();

    wxWizardPage* GetPrev() const override;
    /// The first page of the chain the ticks call for, relinking every page
    /// of it (previous and next) on the way.
    wxWizardPage* GetNext() const override;

    /// Hands the context to each correction page that exists, in the order
    /// exposure, colour correction, saturation.
    void setWizardContext(const GUI::WizardContext& context);

    /// The check box of a problem (`WizardProblemChoice::Problem`); null for
    /// one not offered.
    wxCheckBox* getCheckBox(int problem) const { return checkBoxes[static_cast<std::size_t>(problem)]; }
    GUI::LuminanceWizardPage* getLuminancePage() const { return luminancePage; }
    GUI::ColourCorrectionWizardPage* getColourCorrectionPage() const { return colourCorrectionPage; }
    GUI::SaturationWizardPage* getSaturationPage() const { return saturationPage; }
    LIWFinalPage* getFinalPage() const { return finalPage; }

private:
    void onCheckBox(int problem);

    wxWizardPage* previous;
    wxString introText;
    wxStaticText* introCtrl = nullptr;
    GUI::WizardTextWrap textWrap{this};
    std::array<wxCheckBox*, GUI::WizardProblemChoice::PROBLEM_COUNT> checkBoxes{};
    std::array<wxStaticBitmap*, 9> pictures{};
    GUI::WizardProblemChoice choice;

    wxWizard* wizard;
    GUI::CCWTargetColourEditorFactory editors;
    GUI::LuminanceWizardPage* luminancePage = nullptr;
    GUI::ColourCorrectionWizardPage* colourCorrectionPage = nullptr;
    GUI::SaturationWizardPage* saturationPage = nullptr;
    LIWFinalPage* finalPage = nullptr;
};
