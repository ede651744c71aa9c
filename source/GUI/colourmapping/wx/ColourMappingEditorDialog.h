#pragma once

#include "GUI/colourmapping/ColourMappingEditorModel.h"
#include "GUI/colourmapping/wx/CMColourEditorPanelListener.h"

#include <wx/frame.h>

#include <functional>
#include <memory>

class CustomSpinCtrlDouble;
class wxBoxSizer;
class wxCheckBox;
class wxCloseEvent;
class wxStaticText;

namespace GUI
{

class CMColourEditorPanel;
class ColourMapping;
class ColourMappingDisplayCtrl;

/// The floating tool window "Colour Mapping Editor": the source and the target
/// colour of one mapping, each chosen in a colour editor panel, its weight and
/// its "Ignore brightness" switch. It works on the live mapping, so the
/// photograph follows every change; everything done in one visit goes into
/// one undo sub-stack "Colour Mapping Edit", which OK keeps as one entry and
/// Cancel, Esc or the close box drop together with the changes (the owner
/// restores the mapping, see `setCloseHandler`). It opens over the main
/// window's content, never over its menus.
///
/// A child of its parent's top-level window; closing only hides it, so it
/// lives until that window goes. Between visits it is hidden and holds no
/// mapping. GUI thread only.
class ColourMappingEditorDialog : public wxFrame, public CMColourEditorPanelListener
{
public:
    /// Builds the hidden window.
    explicit ColourMappingEditorDialog(wxWindow* parent);
    ~ColourMappingEditorDialog() override;

    /// Begins a visit on the mapping (closing the previous visit's sub-stack,
    /// keeping its entries) and shows the window.
    void editColourMapping(const std::shared_ptr<ColourMapping>& mapping, int row, bool isNew,
                           const std::shared_ptr<ProcessingEngine::Image>& image);
    const std::shared_ptr<ColourMapping>& getColourMapping() const { return model.getColourMapping(); }
    /// The mapping's state when the visit began.
    const std::shared_ptr<ColourMapping>& getStartState() const { return model.getStartState(); }
    int getRow() const { return model.getRow(); }
    bool isModified() const { return model.isModified(); }
    bool isNewMapping() const { return model.isNewMapping(); }
    bool isDiscardOnClose() const { return model.isDiscardOnClose(); }
    /// Shows the edited mapping's current state in the controls.
    void refresh();
    void closeEditSubStack(bool keep) { model.closeEditSubStack(keep); }
    /// Ends the visit, keeping its entries; the controls show no mapping.
    void endEdit();

    /// Runs when the window closes (OK, Cancel, the close box), after the
    /// visit's sub-stack was closed and before the window hides: the owner
    /// completes the visit on its list. Empty: nothing more happens.
    void setCloseHandler(std::function<void()> handler) { closeHandler = std::move(handler); }

    ColourMappingEditorModel& getModel() { return model; }
    ColourMappingDisplayCtrl* getMappingDisplay() const { return mappingDisplay; }
    CMColourEditorPanel* getSourcePanel() const { return sourcePanel; }
    CMColourEditorPanel* getTargetPanel() const { return targetPanel; }
    CustomSpinCtrlDouble* getWeightControl() const { return weightControl; }
    wxCheckBox* getIgnoreBrightnessBox() const { return ignoreBrightnessBox; }
    wxStaticText* getFirstNote() const { return firstNote; }
    wxStaticText* getSecondNote() const { return secondNote; }

    void colourApplied(CMColourEditorPanel* panel, int side, bool final) override;

private:
    void buildControls();
    void onClose(wxCloseEvent& event);

    ColourMappingEditorModel model;
    std::function<void()> closeHandler;
    ColourMappingDisplayCtrl* mappingDisplay = nullptr;
    CMColourEditorPanel* sourcePanel = nullptr;
    CMColourEditorPanel* targetPanel = nullptr;
    CustomSpinCtrlDouble* weightControl = nullptr;
    wxCheckBox* ignoreBrightnessBox = nullptr;
    wxStaticText* firstNote = nullptr;
    wxStaticText* secondNote = nullptr;
    wxBoxSizer* settingsSizer = nullptr;
    /// The window has been shown before, where the user may have moved it.
    bool placedBefore = false;
};

} // namespace GUI
