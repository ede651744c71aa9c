/*
 * Keeps a black and a white level in step with a colour-adjust model in both directions. Level
 * edits run through setLevel or typeLevel into applyLevels, which sends three derived values out;
 * changes reported by the controller run through updateLevelsFromAdjustments back to the levels
 * and the view. The cached brightness, contrast and exposure join the two paths: a report equal to
 * its cached value is dropped, which stops an echo from looping.
 */
#include "GUI/wizard/LuminancePageModel.h"

#include "GUI/colouradjust/BasicColourAdjustModel.h"
#include "GUI/wizard/LuminanceLevels.h"
#include "engine/colour/ColourAdjustController.h"

#include <cmath>

namespace GUI
{

LuminancePageModel::~LuminancePageModel()
{
    leaveController();
}

void LuminancePageModel::leaveController()
{
    // The controller may already be gone, so it is locked before the listener is removed.
    if (auto listened = controller.lock())
        listened->removeListener(this);
    controller.reset();
}

void LuminancePageModel::setAdjustModel(BasicColourAdjustModel* model)
{
    leaveController();
    adjustModel = model;
    if (adjustModel && adjustModel->getColourAdjustController()) {
        controller = adjustModel->getColourAdjustController();
        adjustModel->getColourAdjustController()->addListener(this);
    }
}

bool LuminancePageModel::isRowEnabled(int theMode, bool white)
{
    return white ? theMode != MODE_TOO_BRIGHT : theMode != MODE_TOO_DARK;
}

bool LuminancePageModel::setMode(int newMode)
{
    if (newMode != MODE_TOO_DARK && newMode != MODE_TOO_BRIGHT)
        newMode = MODE_FADED;
    if (newMode == mode)
        return false;
    mode = newMode;
    return true;
}

void LuminancePageModel::show(bool white, double level)
{
    if (view)
        view->showLevel(white, level);
}

void LuminancePageModel::setLevel(bool white, double level, bool final)
{
    show(white, level);
    (white ? whiteLevel : blackLevel) = level;
    // With levels 0.2 and 0.6, black set to 0.8 moves white to 0.8 through one nested call; equal
    // levels do not pass each other, so only that call applies the pair.
    const bool passes = white ? level < blackLevel : level > whiteLevel;
    if (passes)
        setLevel(!white, level, final);
    else
        applyLevels(final);
}

void LuminancePageModel::typeLevel(bool white, double level)
{
    const bool passes = white ? level < blackLevel : level > whiteLevel;
    if (passes)
        return;
    show(white, level);
    (white ? whiteLevel : blackLevel) = level;
    applyLevels(false);
}

void LuminancePageModel::reset()
{
    // Black goes first: a white of 1 would otherwise push down a black measured above 1.
    setLevel(false, 0.0, true);
    setLevel(true, 1.0, true);
}

bool LuminancePageModel::measured(double luminance)
{
    // A probe of a float image can hold infinities or NaNs; they are no level.
    if (!std::isfinite(luminance))
        return false;
    setLevel(measureForWhite, luminance, true);
    return true;
}

void LuminancePageModel::applyLevels(bool final)
{
    // Levels 0.2 and 0.7 give brightness -0.4, contrast 1 and exposure 2; for nearly equal levels
    // the call may also raise blackLevel.
    const LevelAdjustments values = LuminanceLevels::toAdjustments(&blackLevel, whiteLevel);
    // Stored first, so the controller's reports of these very values are
    // recognised as the page's own.
    brightness = values.brightness;
    contrast = values.contrast;
    exposure = values.exposure;
    if (!adjustModel)
        return;
    // Only the last of the three calls carries the final flag, so one edit ends once.
    adjustModel->setBrightness(true, brightness, false);
    adjustModel->setContrast(true, contrast, false);
    adjustModel->setExposure(true, exposure, final);
}

void LuminancePageModel::updateLevelsFromAdjustments()
{
    double black = blackLevel;
    double white = whiteLevel;
    if (!LuminanceLevels::toLevels(brightness, contrast, exposure, &black, &white))
        return;
    // Written directly instead of through setLevel, which would send derived values back to the
    // adjust model.
    blackLevel = black;
    whiteLevel = white;
    show(false, blackLevel);
    show(true, whiteLevel);
}

void LuminancePageModel::brightnessChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    if (value == brightness)
        return;
    brightness = value;
    updateLevelsFromAdjustments();
}

void LuminancePageModel::contrastChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    if (value == contrast)
        return;
    contrast = value;
    updateLevelsFromAdjustments();
}

void LuminancePageModel::exposureChanged(ProcessingEngine::ColourAdjustController*, float value)
{
    if (value == exposure)
        return;
    exposure = value;
    updateLevelsFromAdjustments();
}

} // namespace GUI
