#pragma once

#include "GUI/wizard/wx/CCWTargetColourEditor.h"

class wxWindow;

namespace GUI
{
class CMColourEditorPanel;
}

/// The colour-mapping editor's target-side colour list, as the wizard's
/// colour page shows it: the main frame hands the wizard `makeFactory`.
/// The panel is a child window of the page that asked for it. GUI thread
/// only.
class WizardTargetColourEditor : public GUI::CCWTargetColourEditor
{
public:
    explicit WizardTargetColourEditor(wxWindow* parent);

    static GUI::CCWTargetColourEditorFactory makeFactory();

    wxWindow* getWindow() const override;
    void setColourMapping(const std::shared_ptr<GUI::ColourMapping>& mapping) override;
    bool openImageRegion(const std::string& path) override;

private:
    GUI::CMColourEditorPanel* panel;
};
