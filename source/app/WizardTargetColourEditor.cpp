/*
 * Fits the mapping editor's colour panel to the wizard's interface by passing calls on to it; the
 * parent window, not this object, deletes the panel.
 */
#include "app/WizardTargetColourEditor.h"

#include "GUI/colourmapping/wx/CMColourEditorPanel.h"
#include "GUI/colourmapping/wx/CMColourListCtrl.h"

WizardTargetColourEditor::WizardTargetColourEditor(wxWindow* parent)
    // Side 1: the mapping's target.
    : panel(new GUI::CMColourEditorPanel(parent, 1, "panel"))
{}

GUI::CCWTargetColourEditorFactory WizardTargetColourEditor::makeFactory()
{
    // Captures nothing, so the factory can be kept and called for any page; each call makes a new
    // panel.
    return [](wxWindow* parent) { return std::make_unique<WizardTargetColourEditor>(parent); };
}

wxWindow* WizardTargetColourEditor::getWindow() const
{
    return panel;
}

void WizardTargetColourEditor::setColourMapping(const std::shared_ptr<GUI::ColourMapping>& mapping)
{
    panel->setColourMapping(mapping);
}

bool WizardTargetColourEditor::openImageRegion(const std::string& path)
{
    return panel->getColourList()->openImageRegion(path);
}
