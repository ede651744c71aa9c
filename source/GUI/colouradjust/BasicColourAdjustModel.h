#pragma once

#include "GUI/undo/PendingEditOwner.h"
#include "engine/colour/ColourAdjustControllerListener.h"

#include <array>
#include <memory>
#include <vector>

namespace ProcessingEngine
{
class ColourAdjustController;
}

namespace GUI
{

class BasicColourAdjustUndo;
class RecalcEventListener;

/// The six rows of the colour-adjust panel, top to bottom.
enum BasicColourAdjustRow
{
    BCA_BRIGHTNESS = 0,
    BCA_CONTRAST = 1,
    BCA_EXPOSURE = 2,
    BCA_SATURATION = 3,
    BCA_HUE = 4,
    BCA_COLOUR_TEMPERATURE = 5,
    BCA_ROW_COUNT = 6
};

/// What the panel's window shows of the model: a row's slider position and
/// spin value. Setting them must not send events back to the model.
class BasicColourAdjustView
{
public:
    virtual ~BasicColourAdjustView() = default;
    virtual void showValue(BasicColourAdjustRow row, int sliderPosition, float value) = 0;
};

/// The behaviour of the basic colour-adjust panel without its window: the six
/// adjustment values, the pending undo entry of the edit in progress, the
/// controller the values go to and the listeners told to recalculate.
///
/// Setters take makeUndo (record the change in the pending entry) and final
/// (the edit ends with this call); see the setter comment. The model listens
/// to its controller so that changes made elsewhere (undo, redo, other
/// editors) reach the view without being recorded; its own changes come back
/// from the controller unchanged and are ignored.
///
/// The controller is shared; the view and the recalc listeners are plain
/// pointers that must outlive the model or be cleared. The destructor drops a
/// pending entry without recording it and leaves the controller. While it
/// lives the model is registered with `globalUndoStack`, which commits its
/// pending entry before undo and redo. GUI thread only.
class BasicColourAdjustModel : public ProcessingEngine::ColourAdjustControllerListener, public PendingEditOwner
{
public:
    /// The slider range, start position and the setter's clamp of one row.
    struct RowRange
    {
        int sliderMin;
        int sliderMax;
        float valueMin;
        float valueMax;
        float start;
        float increment;
    };
    static const RowRange& getRowRange(BasicColourAdjustRow row);
    /// The slider position that shows `value` in `row`: 1000 times the value,
    /// truncated toward zero, contrast, exposure and saturation capped at 4
    /// first.
    static int sliderPosition(BasicColourAdjustRow row, float value);

    BasicColourAdjustModel();
    ~BasicColourAdjustModel() override;

    BasicColourAdjustModel(const BasicColourAdjustModel&) = delete;
    BasicColourAdjustModel& operator=(const BasicColourAdjustModel&) = delete;

    /// May be null.
    void setView(BasicColourAdjustView* view) { this->view = view; }

    /// Each: a value that is not finite (NaN, infinite) is refused and
    /// changes nothing. Otherwise clamp to the row's range; an unchanged value only commits the
    /// pending entry when makeUndo and final are both true. Otherwise with
    /// makeUndo the pending entry (made from the current values when there is
    /// none) records the new value and, with final, is committed; without
    /// makeUndo a pending entry is committed first. Then the value is stored,
    /// shown, passed to the controller (when set) and every recalc listener
    /// is told, in the order they were added.
    void setBrightness(bool makeUndo, float value, bool final);
    void setContrast(bool makeUndo, float value, bool final);
    void setExposure(bool makeUndo, float value, bool final);
    void setSaturation(bool makeUndo, float value, bool final);
    /// In degrees; the controller receives radians.
    void setHue(bool makeUndo, float degrees, bool final);
    /// `shift` in mired, `mode` passed on to the controller's temperature
    /// adjustment (the panel's own controls use 3).
    void setColourTemperature(bool makeUndo, float shift, int mode, bool final);
    /// The setter of `row` (the temperature with mode 3).
    void setValue(BasicColourAdjustRow row, bool makeUndo, float value, bool final);
    float getValue(BasicColourAdjustRow row) const { return values[row]; }

    /// Brightness 0, contrast, exposure and saturation 1, hue 0 and the
    /// temperature shift 0 (mode 3), each unrecorded and final.
    void resetAdjustments();

    /// Leaves the previous controller, keeps the new one (null allowed) and
    /// listens to it. The view is not refreshed from it.
    void setColourAdjustController(std::shared_ptr<ProcessingEngine::ColourAdjustController> controller);
    const std::shared_ptr<ProcessingEngine::ColourAdjustController>& getColourAdjustController() const
    {
        return controller;
    }

    /// Appends the listener (not owned; there is no removal).
    void addRecalcEventListener(RecalcEventListener* listener);

    /// The pending entry, made from the current values when there is none.
    std::shared_ptr<BasicColourAdjustUndo> getPendingUndo();
    bool hasPendingUndo() const { return pendingUndo != nullptr; }
    /// Hands the pending entry to `globalUndoStack` and forgets it; nothing
    /// without one.
    void commitPendingUndo();
    /// Forgets the pending entry without recording it (the image it was made
    /// on is gone).
    void dropPendingUndo() { pendingUndo.reset(); }
    /// `commitPendingUndo`.
    void finishPendingEdit() override { commitPendingUndo(); }

    void brightnessChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;
    void contrastChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;
    void exposureChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;
    void saturationChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;
    void hueChanged(ProcessingEngine::ColourAdjustController* controller, float angle) override;
    void colourTemperatureChanged(ProcessingEngine::ColourAdjustController* controller, int mode, float first,
                                  float second) override;

private:
    void set(BasicColourAdjustRow row, bool makeUndo, float value, bool final, int mode);
    void passToController(BasicColourAdjustRow row, float value, int mode);

    std::array<float, BCA_ROW_COUNT> values;
    std::shared_ptr<ProcessingEngine::ColourAdjustController> controller;
    std::vector<RecalcEventListener*> recalcListeners;
    std::shared_ptr<BasicColourAdjustUndo> pendingUndo;
    BasicColourAdjustView* view = nullptr;
};

} // namespace GUI
