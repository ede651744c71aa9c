/*
 * Keeps the project's crop region, scale, output size and aspect ratio from before and after an
 * edit and can put either set back. Both states start alike, so an entry is not valid until
 * `captureNewState` reads a difference. `cropStateDiffers` decides validity, and `describeState`
 * turns the first matching difference into the entry's text. Undo and redo share `apply`, which
 * holds the project only for the length of the call.
 */
#include "GUI/project/CropUndo.h"

#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListeners.h"
#include "foundation/Exception.h"

namespace GUI
{

CropUndo::CropUndo(const std::shared_ptr<ImageProject>& owner) : project(owner)
{
    // Checked before `readState` dereferences the project.
    if (!owner)
        throw Exception(ET_NULL_POINTER, "");
    oldState = readState(*owner);
    newState = oldState;
}

CropUndo::~CropUndo() = default;

std::shared_ptr<ImageProject> CropUndo::lockProject() const
{
    return lockImageProject(project);
}

CropUndo::State CropUndo::readState(const ImageProject& owner)
{
    State state;
    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    // A project without a crop region is stored with width and height -1, which `describeState`
    // recognises by their sign.
    if (owner.getCropRegion(&x, &y, &w, &h))
        state.region = ImageRect(x, y, w, h);
    else
        state.region = ImageRect(0.0, 0.0, -1.0, -1.0);
    state.scale = owner.getScale();
    state.sizeLocked = owner.isOutputSizeLocked();
    owner.getOutputSize(&state.width, &state.height);
    state.aspectLocked = owner.isAspectRatioLocked();
    owner.getAspectRatio(&state.numerator, &state.denominator);
    return state;
}

bool CropUndo::cropStateDiffers() const
{
    // The scale is left out, so a change of scale alone does not make the entry valid. Size and
    // ratio values count only while the new state locks them: 800 to 900 pixels in width is no
    // difference when the size is unlocked.
    return oldState.region != newState.region || oldState.sizeLocked != newState.sizeLocked ||
           (newState.sizeLocked && (oldState.width != newState.width || oldState.height != newState.height)) ||
           oldState.aspectLocked != newState.aspectLocked ||
           (newState.aspectLocked &&
            (oldState.numerator != newState.numerator || oldState.denominator != newState.denominator));
}

bool CropUndo::isValid()
{
    return cropStateDiffers();
}

void CropUndo::captureNewState()
{
    newState = readState(*lockProject());
    // Must follow the new state, which the text is derived from.
    description = describeState();
}

bool CropUndo::isMergeable()
{
    std::shared_ptr<ImageProject> owner = lockProject();
    const State now = readState(*owner);
    // An unlocked size may have drifted since the capture without preventing a merge.
    if (now.sizeLocked && (now.width != newState.width || now.height != newState.height))
        return false;
    if (now.aspectLocked && (now.numerator != newState.numerator || now.denominator != newState.denominator))
        return false;
    return now.region == newState.region;
}

std::string CropUndo::describeState()
{
    if (!isValid())
        return std::string();
    const bool oldSet = oldState.region.width >= 0.0 && oldState.region.height >= 0.0;
    const bool newSet = newState.region.width >= 0.0 && newState.region.height >= 0.0;
    // The region is judged before the locks, so an edit that changes both is named after the
    // region. With a region on both sides, a scale going from 1.0 to 0.5 gives "Crop and Scale".
    if (oldSet && newSet && oldState.region != newState.region)
        return oldState.scale == newState.scale ? "Adjust Crop Region" : "Crop and Scale";
    if (oldSet && !newSet)
        return "Clear Crop Region";
    if (!oldSet && newSet)
        return "Crop Image";
    if (oldState.sizeLocked != newState.sizeLocked)
        return newState.sizeLocked ? "Lock output image dimensions" : "Unlock output image dimensions";
    if (oldState.aspectLocked != newState.aspectLocked)
        return newState.aspectLocked ? "Lock the output image's aspect ratio"
                                     : "Unlock the output image's aspect ratio";
    if (newState.sizeLocked && (oldState.width != newState.width || oldState.height != newState.height))
        return "Adjust the output image's dimensions";
    if (newState.aspectLocked &&
        (oldState.numerator != newState.numerator || oldState.denominator != newState.denominator))
        return "Adjust the output image's aspect ratio";
    throw Exception("An unknown error occurred", "Unknown undo state");
}

void CropUndo::apply(const State& state)
{
    std::shared_ptr<ImageProject> owner = lockProject();
    owner->setOutputSize(state.width, state.height, state.sizeLocked, false);
    owner->setAspectRatio(state.aspectLocked, false, true, state.numerator, state.denominator);
    // An unset region is passed on as its stored width and height of -1.
    owner->fitCropRegion(false, true, state.region.x, state.region.y, state.region.width, state.region.height);
    // The test compares the two stored states, not `state` with the project, so undo and redo
    // agree on whether the scale belongs to this edit.
    if (newState.scale != oldState.scale)
        owner->setScale(false, true, state.scale);
}

void CropUndo::undo()
{
    apply(oldState);
}

void CropUndo::redo()
{
    apply(newState);
}

} // namespace GUI
