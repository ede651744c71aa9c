/*
 * Keeps one value each for saturation, brightness and contrast in step between a slider, a field
 * and the colour-adjust model. User input arrives through `sliderMoved` or `fieldChanged`, is
 * stored, shown on the other control and passed to the model by `send`. Controller notifications
 * take the opposite path through `heard`, which updates both controls and sends nothing. The
 * shared `values` array breaks the loop, since input is stored before it is sent and its echo
 * therefore compares equal.
 */
#include "GUI/wizard/SaturationPageModel.h"

#include "GUI/colouradjust/BasicColourAdjustModel.h"
#include "engine/colour/ColourAdjustController.h"

#include <algorithm>

namespace GUI
{

SaturationPageModel::~SaturationPageModel()
{
    leaveController();
}

void SaturationPageModel::leaveController()
{
    // The controller is held weakly, so it may already be gone; then there is no listener list to
    // leave.
    if (auto listened = controller.lock())
        listened->removeListener(this);
    controller.reset();
}

void SaturationPageModel::setAdjustModel(BasicColourAdjustModel* model)
{
    leaveController();
    adjustModel = model;
    if (adjustModel && adjustModel->getColourAdjustController()) {
        controller = adjustModel->getColourAdjustController();
        adjustModel->getColourAdjustController()->addListener(this);
    }
}

int SaturationPageModel::sliderPosition(Value value, float x)
{
    // Contrast 5.5 gives position 4000, while brightness 5.5 gives 5500. Only the position is
    // capped; the stored value stays 5.5.
    const float shown = value == VALUE_BRIGHTNESS ? x : std::min(x, 4.0f);
    return static_cast<int>(1000.0f * shown);
}

void SaturationPageModel::sliderMoved(Value value, int position, bool final)
{
    const float x = static_cast<float>(position) / 1000.0f;
    if (x != values[value]) {
        values[value] = x;
        // Only the field is refreshed, as the slider already stands at `position`.
        if (view)
            view->showFieldValue(value, x);
    } else if (!final)
        return;
    send(value, final);
}

void SaturationPageModel::fieldChanged(Value value, double typed, bool final)
{
    const float x = static_cast<float>(typed);
    if (x != values[value]) {
        values[value] = x;
        // An unchanged value with `final` set still reaches `send` below, so the model learns that
        // the edit has ended.
        if (view)
            view->showSliderPosition(value, sliderPosition(value, x));
    } else if (!final)
        return;
    send(value, final);
}

void SaturationPageModel::send(Value value, bool final)
{
    if (!adjustModel)
        return;
    switch (value) {
    case VALUE_SATURATION:
        adjustModel->setSaturation(true, values[value], final);
        break;
    case VALUE_BRIGHTNESS:
        adjustModel->setBrightness(true, values[value], final);
        break;
    case VALUE_CONTRAST:
        adjustModel->setContrast(true, values[value], final);
        break;
    }
}

void SaturationPageModel::heard(Value value, float x)
{
    if (x == values[value])
        return;
    values[value] = x;
    if (view) {
        view->showFieldValue(value, x);
        view->showSliderPosition(value, sliderPosition(value, x));
    }
}

void SaturationPageModel::brightnessChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    heard(VALUE_BRIGHTNESS, value);
}

void SaturationPageModel::contrastChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    heard(VALUE_CONTRAST, value);
}

void SaturationPageModel::saturationChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    heard(VALUE_SATURATION, value);
}

} // namespace GUI
