#pragma once

#include "GUI/wizard/ColourPageUndoSession.h"
#include "GUI/wizard/WizardContext.h"
#include "GUI/wizard/wx/CCWTargetColourEditor.h"

#include <wx/wizard.h>

#include <memory>

class wxBitmapButton;
class wxStaticText;

namespace GUI
{
class CCWSubPageContainer;

/// The image wizard's page for a colour cast ("Colour Adjust"): one colour
/// mapping added to the main window's mapping list and selected there, whose
/// reference area the user draws on the main picture and whose target comes
/// from a colour list or another picture. While shown, the page collects the
/// mapping's adding and every edit into undo sub-stacks of its own, so each
/// visit becomes one "Colour Adjust Wizard" action of the wizard's run.
/// A child of the wizard; GUI thread only.
class ColourCorrectionWizardPage : public wxWizardPageSimple
{
public:
    ColourCorrectionWizardPage(wxWizard* parent, const CCWTargetColourEditorFactory& editors);
    ~ColourCorrectionWizardPage() override;

    /// Keeps the context; the page adds its mapping to the context's rows
    /// and selects it through the mapping panel's model.
    void setWizardContext(const WizardContext& context);

    CCWSubPageContainer* getContainer() const { return container; }
    wxBitmapButton* getHelpButton() const { return helpButton; }

private:
    void onPageChanged(wxWizardEvent& event);
    void onPageChanging(wxWizardEvent& event);
    void onCancel(wxWizardEvent& event);
    void onFinished(wxWizardEvent& event);
    /// The list row of the page's mapping, -1 when it has none or it is not
    /// listed.
    int mappingRow() const;
    /// Deselects the page's mapping when it is the selected row.
    void releaseTool();
    /// The page's mapping exists and holds no colour on either side.
    bool isMappingUnused() const;
    /// The page's mapping exists and lacks a colour on one side at least, so
    /// its weight is 0 and it does nothing to the picture.
    bool isMappingIncomplete() const;

    wxString titleText;
    wxStaticText* title = nullptr;
    wxBitmapButton* helpButton = nullptr;
    CCWSubPageContainer* container = nullptr;
    WizardContext context;
    ColourPageUndoSession undo;
};

} // namespace GUI
