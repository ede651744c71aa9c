#pragma once

#include "GUI/colourchooser/wx/ColourWheelCtrlListener.h"

#include <Eigen/Core>
#include <wx/panel.h>

#include <memory>
#include <vector>

class CustomSpinCtrlDouble;
class wxSlider;

namespace ProcessingEngine
{
class RGBColourSpace;
}

namespace GUI
{

class ColourChooserPanelListener;
class ColourWheelCtrl;

/// A colour picker panel: a colour wheel above red, green and blue rows, each
/// a label, a slider (component x 100) and a spin field (the component,
/// three decimals). All four views show one colour, kept as XYZ; an edit in
/// any of them sets it, updates the others and tells the listeners whether
/// the edit is still going on.
///
/// A child window owned by its parent; its controls are its children. The
/// wheel has an OpenGL context of its own. The colour is pure red from
/// construction on. Listeners are not owned; the list is emptied on
/// destruction. Colour-space arguments may be null for "sRGB". GUI thread
/// only.
class ColourChooserPanel : public wxPanel, public ColourWheelCtrlListener
{
public:
    ColourChooserPanel(wxWindow* parent, const wxString& name);
    ~ColourChooserPanel() override;

    void addListener(ColourChooserPanelListener* listener);

    /// Stores the colour when any XYZ component differs exactly from the
    /// stored one, updates the controls and tells every listener (final), in
    /// registration order; else does nothing.
    ///
    /// Gestures on the controls (a wheel or slider drag, a key step, a held
    /// spin arrow, an edit of a field) report every change with final false
    /// and end with exactly one final report, also when their last step
    /// changed nothing; the controls showing a colour set here report
    /// nothing.
    void setColourRGB(float red, float green, float blue, bool final,
                      std::shared_ptr<ProcessingEngine::RGBColourSpace> space = nullptr);
    /// The same change test, update and report.
    void setColourXYZ(float x, float y, float z, bool final);
    Eigen::Vector3f getColourXYZ() const { return colour; }
    /// Components may lie outside 0..1 for colours outside the space's gamut.
    Eigen::Vector3f getColourRGB(std::shared_ptr<ProcessingEngine::RGBColourSpace> space = nullptr) const;

    void colourWheelChanged(ColourWheelCtrl* wheel, bool final) override;

    /// Shows the colour in the wheel, the sliders and the spin fields.
    void updateGUI();

    ColourWheelCtrl* getWheel() const { return wheel; }
    /// Component 0 red, 1 green, 2 blue.
    wxSlider* getSlider(int component) const { return sliders[component]; }
    CustomSpinCtrlDouble* getSpinField(int component) const { return spinFields[component]; }

private:
    void buildControls();
    void editComponent(int component, float x, bool final);
    /// Tells every listener (final) without a change of the colour.
    void reportFinal();

    ColourWheelCtrl* wheel = nullptr;
    wxSlider* sliders[3] = {nullptr, nullptr, nullptr};
    CustomSpinCtrlDouble* spinFields[3] = {nullptr, nullptr, nullptr};
    std::vector<ColourChooserPanelListener*> listeners;
    Eigen::Vector3f colour = Eigen::Vector3f::Zero();
    bool updatingWheel = false;
};

} // namespace GUI
