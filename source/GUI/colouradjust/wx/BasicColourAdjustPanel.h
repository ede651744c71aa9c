#pragma once

#include "GUI/colouradjust/BasicColourAdjustModel.h"
#include "GUI/project/ImageProjectListener.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <array>
#include <memory>

class CustomSpinCtrlDouble;
class wxBoxSizer;
class wxCommandEvent;
class wxMouseEvent;
class wxScrollEvent;
class wxSlider;

namespace GUI
{

class ImageProject;

/// The side panel with which the user sets the six basic adjustments of the
/// open image: brightness, contrast, exposure, saturation, hue and colour
/// temperature, each a label, a slider and a double spin control showing the
/// same value. The behaviour (values, pending undo entry, controller,
/// recalculation) lives in its `BasicColourAdjustModel`; the panel only turns
/// control events into setter calls and shows what the model sets.
///
/// A slider drag or a held key sends non-final changes and one final change
/// (the toolkit's end-of-scroll event), which together make one undo entry;
/// the spin controls do the same with their updating and final events.
///
/// The panel asks for room for 150-pixel sliders beside their fields, so
/// that a pixel is a small step; given less width, each field goes below its
/// slider, which then takes the whole width, and rows that do not fit scroll
/// up and down (never sideways: the rows always take the panel's width). The mouse wheel scrolls the panel; a slider or spin field takes
/// the wheel only while it has the keyboard focus.
///
/// A child window owned by its parent. It listens to the controller it is
/// given and to the project it is attached to, and leaves both when it is
/// destroyed; a pending entry is then dropped. GUI thread only.
class BasicColourAdjustPanel : public wxScrolled<wxPanel>, public ImageProjectListener, private BasicColourAdjustView
{
public:
    BasicColourAdjustPanel(wxWindow* parent, wxWindowID id, const wxString& name);
    ~BasicColourAdjustPanel() override;

    /// See `BasicColourAdjustModel` for the setters' rules.
    void setBrightness(bool makeUndo, float value, bool final) { model.setBrightness(makeUndo, value, final); }
    void setContrast(bool makeUndo, float value, bool final) { model.setContrast(makeUndo, value, final); }
    void setExposure(bool makeUndo, float value, bool final) { model.setExposure(makeUndo, value, final); }
    void setSaturation(bool makeUndo, float value, bool final) { model.setSaturation(makeUndo, value, final); }
    void setHue(bool makeUndo, float degrees, bool final) { model.setHue(makeUndo, degrees, final); }
    void setColourTemperature(bool makeUndo, float shift, int mode, bool final)
    {
        model.setColourTemperature(makeUndo, shift, mode, final);
    }
    void resetAdjustments() { model.resetAdjustments(); }

    void setColourAdjustController(std::shared_ptr<ProcessingEngine::ColourAdjustController> controller)
    {
        model.setColourAdjustController(std::move(controller));
    }
    const std::shared_ptr<ProcessingEngine::ColourAdjustController>& getColourAdjustController() const
    {
        return model.getColourAdjustController();
    }
    void addRecalcEventListener(RecalcEventListener* listener) { model.addRecalcEventListener(listener); }
    std::shared_ptr<BasicColourAdjustUndo> getPendingUndo() { return model.getPendingUndo(); }
    void commitPendingUndo() { model.commitPendingUndo(); }

    /// Registers the panel as a listener of `project`, which it leaves again
    /// when it is destroyed.
    void attachToProject(const std::shared_ptr<ImageProject>& project);

    /// Returns every adjustment to neutral without recording anything.
    void imageOpened(ImageProject* project) override;
    /// Drops an edit that is still open: its values belong to the image that
    /// is gone.
    void imageClosed(ImageProject* project) override;

    const BasicColourAdjustModel& getModel() const { return model; }
    BasicColourAdjustModel& getModel() { return model; }
    wxSlider* getSlider(BasicColourAdjustRow row) const { return sliders[row]; }
    CustomSpinCtrlDouble* getSpinCtrl(BasicColourAdjustRow row) const { return spinCtrls[row]; }

protected:
    /// The size that shows every row, with 150-pixel sliders, without
    /// scrolling (a scrolled window would otherwise ask for its minimum only).
    wxSize DoGetBestSize() const override;

public:
    /// As tall as the first row at least, not as tall as all of them: a dock
    /// that gives the panel less room than its rows need shows a scroll bar,
    /// and the panes below it keep their room.
    wxSize GetMinSize() const override;

private:
    void showValue(BasicColourAdjustRow row, int sliderPosition, float value) override;
    void onSlider(BasicColourAdjustRow row, wxScrollEvent& event);
    void onSpin(BasicColourAdjustRow row, wxCommandEvent& event, bool final);
    /// Scrolls the panel by a wheel turn over `control`, unless `control`
    /// has the focus; then the control takes the turn.
    void onControlWheel(wxWindow* control, wxMouseEvent& event);
    /// Puts each row's field beside its slider when the panel is wide enough
    /// for a slider of the best length beside it, else below the slider,
    /// which then takes the whole width.
    void arrangeRows();
    /// The width a row needs with its field beside a slider of the best
    /// length.
    int besideRoom() const;
    /// Once the sliders are on screen: notes how much wider a slider is than
    /// the trough its knob moves along (the theme's room for the knob at
    /// either end), so that the best length is the trough's, what a person
    /// drags over; a wider panel is then asked of the frame.
    void noteSliderMargin();

    std::array<wxSlider*, BCA_ROW_COUNT> sliders{};
    std::array<CustomSpinCtrlDouble*, BCA_ROW_COUNT> spinCtrls{};
    std::array<wxBoxSizer*, BCA_ROW_COUNT> rowSizers{};
    bool stacked = false; // the fields are below their sliders
    int sliderMargin = 0; // a slider's width beyond its trough, once known
    BasicColourAdjustModel model;
    std::weak_ptr<ImageProject> project;
    int wheelRotation = 0; // wheel turn not yet scrolled (less than one notch)
};

} // namespace GUI
