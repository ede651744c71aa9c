#pragma once

#include "engine/colour/ColourAdjustControllerListener.h"

#include <array>
#include <memory>

namespace GUI
{

class BasicColourAdjustModel;

/// What the saturation page's controls show of `SaturationPageModel`.
/// Showing a value must not send events back to the model.
class SaturationPageView
{
public:
    virtual ~SaturationPageView() = default;
    virtual void showSliderPosition(int value, int position) = 0;
    virtual void showFieldValue(int value, float x) = 0;
};

/// The saturation page without its window: saturation and, for convenience,
/// brightness and contrast of the colour-adjust model, each as a slider
/// (1000 times the value; saturation and contrast stop at 4) and a field.
///
/// A slider or field input sends its value to the colour-adjust model, so
/// every change is an ordinary adjustment with its undo entry; an input that
/// changes nothing is dropped unless it ends the edit (which then ends the
/// pending entry). Changes made elsewhere (the main window, undo) come from
/// the controller and are shown, not sent back; the model's own changes
/// come back unchanged and are ignored.
///
/// The colour-adjust model and the view are plain pointers that must outlive
/// it or be replaced. GUI thread only.
class SaturationPageModel : public ProcessingEngine::ColourAdjustControllerListener
{
public:
    enum Value
    {
        VALUE_SATURATION = 0,
        VALUE_BRIGHTNESS = 1,
        VALUE_CONTRAST = 2
    };

    SaturationPageModel() = default;
    ~SaturationPageModel() override;
    SaturationPageModel(const SaturationPageModel&) = delete;
    SaturationPageModel& operator=(const SaturationPageModel&) = delete;

    void setView(SaturationPageView* theView) { view = theView; }
    /// Leaves the previous model's controller, keeps the new model (null
    /// allowed) and listens to its controller when it has one.
    void setAdjustModel(BasicColourAdjustModel* model);

    /// The slider position that shows `x`: 1000 times it, truncated, with
    /// saturation and contrast capped at 4.
    static int sliderPosition(Value value, float x);

    /// The slider of `value` stands at `position`; `final` for the event
    /// that ends a drag or a step.
    void sliderMoved(Value value, int position, bool final);
    /// The field of `value` holds `x`; `final` for the event that ends the
    /// typing or the stepping.
    void fieldChanged(Value value, double x, bool final);

    float getValue(Value value) const { return values[value]; }

    // ColourAdjustControllerListener
    void brightnessChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;
    void contrastChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;
    void saturationChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;

private:
    void send(Value value, bool final);
    void heard(Value value, float x);
    void leaveController();

    BasicColourAdjustModel* adjustModel = nullptr;
    std::weak_ptr<ProcessingEngine::ColourAdjustController> controller;
    SaturationPageView* view = nullptr;
    /// Saturation, brightness, contrast: last sent or last heard.
    std::array<float, 3> values{{1.0f, 0.0f, 1.0f}};
};

} // namespace GUI
