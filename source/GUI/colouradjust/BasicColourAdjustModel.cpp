/*
 * Keeps the six adjustment values and sends every change, whether from the panel or from the
 * controller, through one private setter, set. That setter clamps the value, updates or commits
 * the pending undo entry, stores the value, shows it in the view, passes it to the controller and
 * tells the recalc listeners, in that order. The controller's notifications come back through the
 * Changed methods as unrecorded changes. The order matters: because the value is stored before the
 * controller hears of it, the returning notification finds it unchanged and stops there.
 */
#include "GUI/colouradjust/BasicColourAdjustModel.h"

#include "GUI/colouradjust/BasicColourAdjustUndo.h"
#include "GUI/project/RecalcEventListener.h"
#include "GUI/undo/BaseUndoStack.h"
#include "engine/colour/ColourAdjustController.h"

#include <algorithm>
#include <cmath>

namespace GUI
{

namespace
{

// Indexed by BasicColourAdjustRow, so the entries must stay in the enum's order. Slider positions
// are thousandths of the value: hue's 180000 is 180 degrees. Contrast, exposure and saturation
// accept values up to 40000, though their sliders end at 4000, which is 4.0.
const BasicColourAdjustModel::RowRange kRows[BCA_ROW_COUNT] = {
    {-1000, 1000, -1.0f, 1.0f, 0.0f, 0.002f},       {0, 4000, 0.0f, 40000.0f, 1.0f, 0.002f},
    {0, 4000, 0.0f, 40000.0f, 1.0f, 0.002f},        {0, 4000, 0.0f, 40000.0f, 1.0f, 0.002f},
    {-180000, 180000, -180.0f, 180.0f, 0.0f, 1.0f}, {-200000, 400000, -200.0f, 400.0f, 0.0f, 0.002f}};

// The panel's own temperature mode: a shift in mired.
constexpr int kShiftMode = 3;

// What the controller receives (and reports back) for a hue in degrees.
float hueRadians(float degrees)
{
    // passToController and hueChanged must both use this exact calculation, because hueChanged
    // compares the resulting floats for equality.
    return static_cast<float>(static_cast<double>(degrees) * M_PI / 180.0);
}

} // namespace

const BasicColourAdjustModel::RowRange& BasicColourAdjustModel::getRowRange(BasicColourAdjustRow row)
{
    // The row is not checked; BCA_ROW_COUNT lies outside the table.
    return kRows[row];
}

int BasicColourAdjustModel::sliderPosition(BasicColourAdjustRow row, float value)
{
    // Caps only the shown position, not the stored value: a contrast of 7.5 gives 4000, the
    // slider's end, while the model keeps 7.5.
    if (row == BCA_CONTRAST || row == BCA_EXPOSURE || row == BCA_SATURATION)
        value = std::min(value, 4.0f);
    return static_cast<int>(value * 1000.0f);
}

BasicColourAdjustModel::BasicColourAdjustModel()
{
    // The array has no initialiser of its own, so each row must be filled here before set compares
    // against it.
    for (int row = 0; row < BCA_ROW_COUNT; ++row)
        values[row] = kRows[row].start;
    globalUndoStack.addPendingEditOwner(this);
}

BasicColourAdjustModel::~BasicColourAdjustModel()
{
    // Unregister first, so that the stack cannot ask a half-destroyed model to finish its edit.
    globalUndoStack.removePendingEditOwner(this);
    pendingUndo.reset();
    // The controller is shared and may outlive the model, so it must not keep this pointer.
    if (controller)
        controller->removeListener(this);
}

void BasicColourAdjustModel::setBrightness(bool makeUndo, float value, bool final)
{
    set(BCA_BRIGHTNESS, makeUndo, value, final, kShiftMode);
}

void BasicColourAdjustModel::setContrast(bool makeUndo, float value, bool final)
{
    set(BCA_CONTRAST, makeUndo, value, final, kShiftMode);
}

void BasicColourAdjustModel::setExposure(bool makeUndo, float value, bool final)
{
    set(BCA_EXPOSURE, makeUndo, value, final, kShiftMode);
}

void BasicColourAdjustModel::setSaturation(bool makeUndo, float value, bool final)
{
    set(BCA_SATURATION, makeUndo, value, final, kShiftMode);
}

void BasicColourAdjustModel::setHue(bool makeUndo, float degrees, bool final)
{
    set(BCA_HUE, makeUndo, degrees, final, kShiftMode);
}

void BasicColourAdjustModel::setColourTemperature(bool makeUndo, float shift, int mode, bool final)
{
    set(BCA_COLOUR_TEMPERATURE, makeUndo, shift, final, mode);
}

void BasicColourAdjustModel::setValue(BasicColourAdjustRow row, bool makeUndo, float value, bool final)
{
    set(row, makeUndo, value, final, kShiftMode);
}

void BasicColourAdjustModel::resetAdjustments()
{
    // Rows already at their start value return early in set. The first row that does change
    // commits any pending entry; if none changes, that entry stays pending.
    setBrightness(false, 0.0f, true);
    setContrast(false, 1.0f, true);
    setExposure(false, 1.0f, true);
    setSaturation(false, 1.0f, true);
    setHue(false, 0.0f, true);
    setColourTemperature(false, 0.0f, kShiftMode, true);
}

void BasicColourAdjustModel::setColourAdjustController(
    std::shared_ptr<ProcessingEngine::ColourAdjustController> newController)
{
    // Only the listening moves over: the values are not sent to the new controller, and a pending
    // entry keeps what it was made with.
    if (controller)
        controller->removeListener(this);
    controller = std::move(newController);
    if (controller)
        controller->addListener(this);
}

void BasicColourAdjustModel::addRecalcEventListener(RecalcEventListener* listener)
{
    // The pointer must not be null, and a listener added twice is told twice. Do not call this
    // from a listener's callback, as set is then iterating over this vector.
    recalcListeners.push_back(listener);
}

std::shared_ptr<BasicColourAdjustUndo> BasicColourAdjustModel::getPendingUndo()
{
    // Must run before the new value is stored, so that the entry starts from the old values. Later
    // steps of a drag reuse it: brightness going 0, 0.1, 0.3 leaves one entry made at 0 whose
    // after value is 0.3.
    if (!pendingUndo)
        pendingUndo = std::make_shared<BasicColourAdjustUndo>(
            kShiftMode, values[BCA_BRIGHTNESS], values[BCA_CONTRAST], values[BCA_EXPOSURE], values[BCA_SATURATION],
            values[BCA_HUE], values[BCA_COLOUR_TEMPERATURE], 0.0f, controller);
    return pendingUndo;
}

void BasicColourAdjustModel::commitPendingUndo()
{
    if (!pendingUndo)
        return;
    // Forget the entry before the stack runs its listeners, which may start
    // the next edit.
    std::shared_ptr<BasicColourAdjustUndo> entry = std::move(pendingUndo);
    pendingUndo.reset();
    globalUndoStack.addAction(entry);
}

void BasicColourAdjustModel::set(BasicColourAdjustRow row, bool makeUndo, float value, bool final, int mode)
{
    // NaN never equals the stored value, so it would bounce between the model
    // and the controller's notification for ever.
    if (!std::isfinite(value))
        return;
    const RowRange& range = kRows[row];
    value = std::clamp(value, range.valueMin, range.valueMax);
    // Comparing after the clamp means that dragging brightness on to 1.5 when it is already 1.0
    // changes nothing. This test also ends the controller's echo; without it, the echo of a drag
    // step would reach the unrecorded branch and commit the entry in mid-drag.
    if (value == values[row]) {
        // A drag often ends on the value its last step already stored, so the entry still has to
        // be committed here and the listeners told that the edit is over.
        if (makeUndo && final) {
            commitPendingUndo();
            for (RecalcEventListener* listener : recalcListeners)
                listener->editEnded();
        }
        return;
    }

    if (makeUndo) {
        BasicColourAdjustValues& after = getPendingUndo()->after;
        switch (row) {
        case BCA_BRIGHTNESS:
            after.brightness = value;
            break;
        case BCA_CONTRAST:
            after.contrast = value;
            break;
        case BCA_EXPOSURE:
            after.exposure = value;
            break;
        case BCA_SATURATION:
            after.saturation = value;
            break;
        case BCA_HUE:
            after.hue = value;
            break;
        default:
            after.temperatureMode = kShiftMode;
            after.temperature1 = value;
            after.temperature2 = 0.0f;
            break;
        }
        if (final)
            commitPendingUndo();
    } else {
        // Closes the edit in progress, so that its entry does not span a change that is not
        // recorded.
        commitPendingUndo();
    }

    // Must come before passToController, whose call can re-enter set through the controller's
    // notification.
    values[row] = value;
    if (view)
        view->showValue(row, sliderPosition(row, value), value);
    passToController(row, value, mode);
    // A drag's steps may be shown approximately; its last one, and every
    // change outside a drag, must leave the whole output current.
    for (RecalcEventListener* listener : recalcListeners) {
        if (makeUndo && !final)
            listener->recalculateDuringEdit();
        else
            listener->recalculateEventOccurred();
    }
}

void BasicColourAdjustModel::passToController(BasicColourAdjustRow row, float value, int mode)
{
    // Without a controller the model still stores, shows and records values.
    if (!controller)
        return;
    switch (row) {
    case BCA_BRIGHTNESS:
        controller->setBrightness(value);
        break;
    case BCA_CONTRAST:
        controller->setContrast(value);
        break;
    case BCA_EXPOSURE:
        controller->setExposure(value);
        break;
    case BCA_SATURATION:
        controller->setSaturation(value);
        break;
    case BCA_HUE:
        controller->setHue(hueRadians(value));
        break;
    default:
        controller->setColourTempAdjust(mode, value);
        break;
    }
}

void BasicColourAdjustModel::brightnessChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    // With makeUndo false, final has no effect in set. A change made elsewhere is also passed back
    // to the controller, after clamping.
    setBrightness(false, value, true);
}

void BasicColourAdjustModel::contrastChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    setContrast(false, value, true);
}

void BasicColourAdjustModel::exposureChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    setExposure(false, value, true);
}

void BasicColourAdjustModel::saturationChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    setSaturation(false, value, true);
}

void BasicColourAdjustModel::hueChanged(ProcessingEngine::ColourAdjustController*, float angle)
{
    // The panel's own change comes back in radians; converting it back to
    // degrees need not give the stored value, so compare in radians.
    if (angle == hueRadians(values[BCA_HUE]))
        return;
    // A quarter turn, about 1.5708, becomes 90 degrees. An angle beyond half a turn is clamped to
    // 180 or -180 in set, and the controller then receives the clamped hue.
    setHue(false, static_cast<float>(static_cast<double>(angle) / M_PI * 180.0), true);
}

void BasicColourAdjustModel::colourTemperatureChanged(ProcessingEngine::ColourAdjustController*, int mode, float first,
                                                      float)
{
    // Mode 0 sets temperatures directly, which the panel's shift cannot show.
    if (mode != 0)
        setColourTemperature(false, first, mode, true);
}

} // namespace GUI
