#pragma once

#include <wx/wizard.h>

#include <memory>

class wxBitmapButton;
class wxStaticText;

namespace GUI
{
class BasicColourAdjustPanel;
class CCWSubPageContainer;
class ColourMappingPanel;
class ImageDisplayPanel;
class ImageProject;
class UndoStack;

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
    explicit ColourCorrectionWizardPage(wxWizard* parent);
    ~ColourCorrectionWizardPage() override;

    void setWizardContext(std::shared_ptr<ImageProject> project, BasicColourAdjustPanel* colourAdjustPanel,
                          ColourMappingPanel* colourMappingPanel, ImageDisplayPanel* displayPanel);

    CCWSubPageContainer* getContainer() const { return container; }
    wxBitmapButton* getHelpButton() const { return helpButton; }

private:
    void onPageChanged(wxWizardEvent& event);
    void onPageChanging(wxWizardEvent& event);
    void onCancel(wxWizardEvent& event);
    void onFinished(wxWizardEvent& event);
    void popStacks();

    wxString titleText;
    wxStaticText* title = nullptr;
    wxBitmapButton* helpButton = nullptr;
    CCWSubPageContainer* container = nullptr;
    std::shared_ptr<ImageProject> project;
    BasicColourAdjustPanel* colourAdjustPanel = nullptr;
    ColourMappingPanel* colourMappingPanel = nullptr;
    ImageDisplayPanel* displayPanel = nullptr;
    std::shared_ptr<UndoStack> outerStack;
    std::shared_ptr<UndoStack> innerStack;
};

} // namespace GUI
