/*
 * Keeps a local copy of a project's geometry and moves changes both ways between the project and
 * the dialog's view. An edit is checked, usually stored in the copy, given to the project through
 * a setter, and followed by a refresh of the dependent controls. Notifications take the other
 * path: they are compared with the copy first, so a report of values already held ends there
 * instead of going round again. Crop edits differ, since they leave the copy alone until the
 * project reports the region. `updating` marks the time in which the scale controls are written,
 * and `start` must run before notifications can arrive.
 */
#include "GUI/geometry/ScaleCropRotateController.h"

#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageProjectListeners.h"
#include "GUI/geometry/ScaleCropRotateView.h"
#include "foundation/Exception.h"

#include <cctype>
#include <cmath>
#include <cstdint>

namespace GUI
{

namespace
{
constexpr double kControllerPi = 3.14159265358979323846;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;

/// A whole unsigned decimal number, blanks around it allowed; false for
/// anything else ("1.5", "-3", "", "12a") and for values beyond 32 bits.
bool parseUnsigned(const std::string& text, unsigned* result)
{
    // The casts to unsigned char matter because the character functions are undefined for negative
    // char values, which bytes of non-ASCII text can be.
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    std::uint64_t value = 0;
    std::size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
        // Testing after each digit also keeps the 64-bit sum from overflowing, since the value
        // before the next multiplication is at most 4294967295. "4294967296" is refused at its
        // last digit.
        if (value > 0xFFFFFFFFull)
            return false;
        ++i;
        ++digits;
    }
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    // Needs at least one digit and nothing left after the trailing blanks, so "12 3" fails because
    // the scan stops at the 3. `result` is written only on success.
    if (digits == 0 || i != text.size())
        return false;
    *result = static_cast<unsigned>(value);
    return true;
}

/// The integer part of a spin's bound, kept within int.
int integerPart(double value)
{
    // The negated comparison is also true for NaN, which therefore gives the lower limit instead
    // of reaching a cast that would be undefined. Values beyond the int range are clamped for the
    // same reason.
    if (!(value > -2147483647.0))
        return -2147483647;
    if (value > 2147483647.0)
        return 2147483647;
    return static_cast<int>(value);
}

/// Rounded as the fields show it: value + 0.5, integer part.
int roundedForDisplay(double value)
{
    // For example 10.6 becomes 11.1 and shows as 11, while 10.4 becomes 10.9 and shows as 10.
    return integerPart(value + 0.5);
}
} // namespace

ScaleCropRotateController::ScaleCropRotateController(const std::shared_ptr<ImageProject>& project_,
                                                     ScaleCropRotateView& view_)
    : project(project_), view(view_)
{
    // The members hold only a weak pointer, so a null project is refused here and not at the first
    // later use.
    if (!project_)
        throw Exception(ET_NULL_POINTER, "");
}

ScaleCropRotateController::~ScaleCropRotateController()
{
    // Removes the listener only if `start` registered it and the project still exists; `held`
    // keeps the project alive during the call.
    if (const std::shared_ptr<ImageProject> held = project.lock(); registered && held)
        held->removeListener(this);
}

void ScaleCropRotateController::start()
{
    // These values are set before `resetState` because the lock methods compare against them. With
    // size unlocked and aspect locked, a project in that same state causes no setter call.
    angle = 0.0;
    updating = false;
    sizeLocked = false;
    aspectLocked = true;
    resetState();
    registered = true;
    // Registration follows `resetState`, so setter calls made while the locks are being matched
    // cannot notify this controller through this registration.
    lockImageProject(project)->addListener(this);
    // A dialog made while an image is already open shows that image at once
    // instead of waiting for the next notification (without an image every
    // control shows zeros).
    readProjectState();
    // `readProjectState` refreshes only when it finds a difference, so the controls are written
    // here in any case, including for a project whose values equal the defaults.
    updateSizeFields(true, true);
    updateScaleControls();
    updateCropControls();
    updateAngleControl();
}

// ---- Refresh routines -------------------------------------------------------

void ScaleCropRotateController::updateSizeFields(bool size, bool aspect)
{
    // The project's values overwrite the copy before they are shown. Callers pass false for the
    // pair the user has just typed, so that only the other pair is read back.
    const std::shared_ptr<ImageProject> held = lockImageProject(project);
    if (size) {
        held->getOutputSize(&outputWidth, &outputHeight);
        view.showOutputSize(outputWidth, outputHeight);
    }
    if (aspect) {
        held->getAspectRatio(&aspectNumerator, &aspectDenominator);
        view.showAspectRatio(aspectNumerator, aspectDenominator);
    }
}

void ScaleCropRotateController::updateScaleControls()
{
    // Stops a nested call from running while the view is being written; the edit handlers test the
    // same flag, so a change event sent by these writes is not taken for a user edit.
    if (updating)
        return;
    const std::shared_ptr<ImageProject> held = lockImageProject(project);
    updating = true;
    double cw = 0.0;
    double ch = 0.0;
    held->getCropSize(&cw, &ch, true);
    unsigned ow = 0;
    unsigned oh = 0;
    held->calcOutputSize(&ow, &oh);

    double smallest = 0.001;
    // The cap follows the check box as it is shown, not `preventEnlargement`. It is 100 percent
    // when ticked and 1000 percent otherwise.
    const double largest = view.isPreventEnlargementShown() ? 1.0 : 10.0;
    // The lower bound keeps the scaled width at 1 pixel or more and the height at 100 or more. A
    // 400 x 200 crop gives max(0.0025, 0.5) = 0.5, so the spins start at 50 percent, 200 and 100.
    // An empty crop keeps 0.001 and avoids a division by zero.
    if (cw > 0.0 && ch > 0.0)
        smallest = std::max(1.0 / cw, 100.0 / ch);
    // A crop shorter than 100 pixels with enlargement prevented would make the
    // lower bound pass the upper one; the lower bound then gives way so that
    // the range still holds the cap and the project's own scale.
    if (smallest > largest)
        smallest = std::min(largest, scale);

    ScaleCropRotateView::ScaleDisplay display;
    display.minPercent = 100.0 * smallest;
    display.maxPercent = 100.0 * largest;
    display.percent = 100.0 * scale;
    display.minWidth = integerPart(cw * smallest);
    display.maxWidth = integerPart(cw * largest);
    // The shown size comes from the project's own calculation, not from `cw * scale`, so it agrees
    // with the output size the project works out.
    display.width = integerPart(static_cast<double>(ow));
    display.minHeight = integerPart(ch * smallest);
    display.maxHeight = integerPart(ch * largest);
    display.height = integerPart(static_cast<double>(oh));
    view.showScale(display);

    updatePresetControls();
    updating = false;
}

void ScaleCropRotateController::updatePresetControls()
{
    // A locked size shows the custom preset and an unticked box, but `preset` and
    // `preventEnlargement` keep their values, so unlocking brings the former display back.
    if (sizeLocked) {
        view.showPreset(ImageProject::SP_CUSTOM);
        view.showPreventEnlargement(false);
    } else {
        view.showPreset(preset);
        view.showPreventEnlargement(preventEnlargement);
    }
}

void ScaleCropRotateController::updateCropControls()
{
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    lockImageProject(project)->getImageBounds(&minX, &minY, &maxX, &maxY);
    ScaleCropRotateView::CropDisplay display;
    display.minX = integerPart(minX);
    display.maxX = integerPart(maxX);
    display.minY = integerPart(minY);
    display.maxY = integerPart(maxY);
    // The bounds are inclusive pixel positions, hence the added 1: from 0 to 99 there are 100
    // pixels. Rounding up keeps a partly covered last pixel within the range.
    display.maxWidth = integerPart(std::ceil(maxX - minX + 1.0));
    display.maxHeight = integerPart(std::ceil(maxY - minY + 1.0));
    display.x = roundedForDisplay(cropX);
    display.y = roundedForDisplay(cropY);
    display.width = roundedForDisplay(cropWidth);
    display.height = roundedForDisplay(cropHeight);
    view.showCrop(display);
}

void ScaleCropRotateController::updateAngleControl()
{
    // Brings the stored angle itself into the range above -pi up to and including pi, so 270
    // degrees becomes -90. Infinity is kept out because subtracting from it would never end the
    // loop.
    if (std::isfinite(angle)) {
        while (angle > kControllerPi)
            angle -= 2.0 * kControllerPi;
        while (angle <= -kControllerPi)
            angle += 2.0 * kControllerPi;
    }
    view.showAngleDegrees(angle * kDegreesPerRadian);
}

void ScaleCropRotateController::updateAspectControls()
{
    // While the size is locked the aspect toggle shows locked and takes no input, whatever
    // `aspectLocked` holds; the member is untouched and shows again after unlocking.
    if (sizeLocked)
        view.showAspectLock(true, false);
    else
        view.showAspectLock(aspectLocked, true);
}

void ScaleCropRotateController::updateScaleEnabling()
{
    view.enableScaleControls(!sizeLocked);
    updatePresetControls();
}

void ScaleCropRotateController::lockSize(bool makeUndo)
{
    // Returning early when already locked keeps a repeated request from calling the project again.
    if (sizeLocked)
        return;
    // The flag is set before the project is called, so a notification sent during `setOutputSize`
    // with the same size and lock finds the copy up to date and stops.
    sizeLocked = true;
    view.showSizeLock(true);
    updateAspectControls();
    updateScaleEnabling();
    try {
        // Sends the size held in the copy, so callers must have stored the wanted width and height
        // before locking.
        lockImageProject(project)->setOutputSize(outputWidth, outputHeight, true, makeUndo);
    } catch (...) {
        // The project refused the lock (no image, so no size to lock): the
        // controls go back to the unlocked state they showed.
        sizeLocked = false;
        view.showSizeLock(false);
        updateAspectControls();
        updateScaleEnabling();
        throw;
    }
}

void ScaleCropRotateController::unlockSize(bool makeUndo)
{
    if (!sizeLocked)
        return;
    // As in `lockSize`, the copy changes first, which lets the project's answering notification
    // compare equal.
    sizeLocked = false;
    view.showSizeLock(false);
    updateAspectControls();
    updateScaleEnabling();
    lockImageProject(project)->unlockOutputSize(makeUndo);
}

void ScaleCropRotateController::lockAspect(bool makeUndo)
{
    if (aspectLocked)
        return;
    // Set before the setter for the same reason as the size lock; the catch block below undoes it
    // and lets the exception go on to the caller.
    aspectLocked = true;
    updateAspectControls();
    view.repaintWindow();
    try {
        lockImageProject(project)->setAspectRatio(true, makeUndo, true, aspectNumerator, aspectDenominator);
    } catch (...) {
        aspectLocked = false;
        updateAspectControls();
        view.repaintWindow();
        throw;
    }
}

void ScaleCropRotateController::releaseAspectLock(bool makeUndo)
{
    if (!aspectLocked)
        return;
    aspectLocked = false;
    updateAspectControls();
    view.repaintWindow();
    lockImageProject(project)->unlockAspectRatio(makeUndo);
}

void ScaleCropRotateController::readProjectState()
{
    const std::shared_ptr<ImageProject> held = lockImageProject(project);
    bool changed = false;
    // Compared before the copy is overwritten, since afterwards the old values are gone and no
    // difference could be found.
    if (held->getScale() != scale || held->getScalePreset() != preset)
        changed = true;
    scale = held->getScale();
    preset = held->getScalePreset();
    preventEnlargement = held->getPreventEnlargement();

    double x = 0.0;
    double y = 0.0;
    double w = 0.0;
    double h = 0.0;
    if (held->getCropRegion(&x, &y, &w, &h)) {
        // `hasCropRegion` takes part because a real region may have the same numbers as the
        // whole-image values that stand in when there is none.
        if (!hasCropRegion || x != cropX || y != cropY || w != cropWidth || h != cropHeight) {
            cropX = x;
            cropY = y;
            cropWidth = w;
            cropHeight = h;
            hasCropRegion = true;
            changed = true;
        }
    } else {
        double minX = 0.0;
        double minY = 0.0;
        double maxX = 0.0;
        double maxY = 0.0;
        held->getImageBounds(&minX, &minY, &maxX, &maxY);
        cropX = 0.0;
        // Without a crop region the fields show an extent derived from the image bounds, and
        // `hasCropRegion` stays false to tell this apart from a real crop.
        cropY = 0.0;
        cropWidth = maxX + 1.0;
        cropHeight = maxY + 1.0;
        if (hasCropRegion) {
            hasCropRegion = false;
            changed = true;
        }
    }

    if (held->getRotation() != angle) {
        angle = held->getRotation();
        changed = true;
    }

    // One difference refreshes all four groups, because the scale ranges depend on the crop and
    // the crop ranges on the bounds of the image.
    if (changed) {
        updateSizeFields(true, true);
        updateScaleControls();
        updateCropControls();
        updateAngleControl();
    }
}

bool ScaleCropRotateController::applyCropRegion(double x, double y, double width, double height)
{
    // A width or height of zero or less means that there is no crop region.
    const bool present = width > 0.0 && height > 0.0;
    if (x == cropX && y == cropY && width == cropWidth && height == cropHeight && present == hasCropRegion)
        return false;
    // After `resetState` the stored size is -1 x -1, so a further report of no region changes
    // nothing and is dropped.
    if (!present && (cropWidth <= 0.0 || cropHeight <= 0.0))
        return false;
    cropX = x;
    cropY = y;
    cropWidth = width;
    cropHeight = height;
    hasCropRegion = present;
    if (!present) {
        double minX = 0.0;
        double minY = 0.0;
        double maxX = 0.0;
        double maxY = 0.0;
        lockImageProject(project)->getImageBounds(&minX, &minY, &maxX, &maxY);
        cropX = minX;
        cropY = minY;
        cropWidth = maxX + 1.0;
        cropHeight = maxY + 1.0;
    }
    // The copy is complete at this point, so the refreshes show the new region. They include the
    // angle control, which lets `rotationChanged` skip its own update when this method returns
    // true.
    updateSizeFields(true, true);
    updateScaleControls();
    updateCropControls();
    updateAngleControl();
    return true;
}

void ScaleCropRotateController::resetState()
{
    const std::shared_ptr<ImageProject> held = lockImageProject(project);
    cropX = 0.0;
    cropY = 0.0;
    // The negative size marks that no region is known, which `applyCropRegion` relies on.
    cropWidth = -1.0;
    cropHeight = -1.0;
    hasCropRegion = false;
    scale = 1.0;
    angle = 0.0;
    // Read before the lock is matched, because `lockSize` sends these two members to the project.
    // False is passed for undo since adopting the project's state is not a user edit.
    held->getOutputSize(&outputWidth, &outputHeight);
    if (held->isOutputSizeLocked())
        lockSize(false);
    else
        unlockSize(false);
    held->getAspectRatio(&aspectNumerator, &aspectDenominator);
    if (held->isAspectRatioLocked())
        lockAspect(false);
    else
        releaseAspectLock(false);
    preset = 0;
}

// ---- User edits ---------------------------------------------------------------

void ScaleCropRotateController::commitOutputWidth(const std::string& text)
{
    unsigned value = 0;
    // Unparsable text, zero, sides above the project's maximum and the unchanged value are
    // ignored, without restoring the field's text.
    if (!parseUnsigned(text, &value) || value == 0 || value > ImageProject::kMaxOutputSide || value == outputWidth)
        return;
    outputWidth = value;
    // `sizeLocked` serves as both the lock and the undo flag, so an undo step is requested only
    // for an edit of a locked size.
    lockImageProject(project)->setOutputSize(outputWidth, outputHeight, sizeLocked, sizeLocked);
    // Only the aspect ratio is read back, as a new width can change it; the size fields already
    // hold what was typed.
    updateSizeFields(false, true);
    updateScaleControls();
}

void ScaleCropRotateController::commitOutputHeight(const std::string& text)
{
    unsigned value = 0;
    if (!parseUnsigned(text, &value) || value == 0 || value > ImageProject::kMaxOutputSide || value == outputHeight)
        return;
    outputHeight = value;
    lockImageProject(project)->setOutputSize(outputWidth, outputHeight, sizeLocked, sizeLocked);
    updateSizeFields(false, true);
    updateScaleControls();
}

void ScaleCropRotateController::commitAspectNumerator(const std::string& text)
{
    unsigned value = 0;
    // No upper limit applies here beyond the 32 bits of the parser, since this is one side of a
    // ratio and not a pixel count.
    if (!parseUnsigned(text, &value) || value == 0 || static_cast<double>(value) == aspectNumerator)
        return;
    aspectNumerator = value;
    lockImageProject(project)->setAspectRatio(aspectLocked, aspectLocked, true, aspectNumerator, aspectDenominator);
    // The mirror of the size edits: here the output size is read back and the ratio is left as
    // typed.
    updateSizeFields(true, false);
    updateScaleControls();
}

void ScaleCropRotateController::commitAspectDenominator(const std::string& text)
{
    unsigned value = 0;
    if (!parseUnsigned(text, &value) || value == 0 || static_cast<double>(value) == aspectDenominator)
        return;
    aspectDenominator = value;
    lockImageProject(project)->setAspectRatio(aspectLocked, aspectLocked, true, aspectNumerator, aspectDenominator);
    updateSizeFields(true, false);
    updateScaleControls();
}

void ScaleCropRotateController::sizeLockClicked(bool pressed)
{
    if (pressed)
        lockSize(true);
    else
        unlockSize(true);
}

void ScaleCropRotateController::aspectLockClicked(bool pressed)
{
    if (pressed)
        lockAspect(true);
    else
        releaseAspectLock(true);
}

void ScaleCropRotateController::presetSelected(int index)
{
    // A negative index is what a list gives when no entry is chosen.
    if (index < 0 || index == preset)
        return;
    preset = index;
    lockImageProject(project)->setScalePreset(index, preventEnlargement, true);
    updateSizeFields(true, true);
    updateScaleControls();
}

void ScaleCropRotateController::preventChanged(bool prevent)
{
    // The `updating` test matters because `updateScaleControls` writes the check box itself,
    // showing it unticked while the size is locked.
    if (updating || prevent == preventEnlargement)
        return;
    preventEnlargement = prevent;
    lockImageProject(project)->setPreventEnlargement(prevent);
    updateSizeFields(true, true);
    updateScaleControls();
}

void ScaleCropRotateController::applyScale(double s, bool final)
{
    // Written as a negation so that NaN is refused together with zero and negative values;
    // infinity is caught by the second test.
    if (!(s > 0.0) || !std::isfinite(s))
        return;
    // An unchanged scale is still sent when `final` is set, because the project has to learn that
    // the series of steps has ended.
    if (s == scale && !final)
        return;
    scale = s;
    lockImageProject(project)->setScale(true, final, s);
    updateSizeFields(true, true);
    updateScaleControls();
}

void ScaleCropRotateController::scaleEdited(double percent, bool final)
{
    if (updating)
        return;
    applyScale(percent / 100.0, final);
}

void ScaleCropRotateController::scaledWidthEdited(int width, bool final)
{
    if (updating)
        return;
    double cw = 0.0;
    double ch = 0.0;
    lockImageProject(project)->getCropSize(&cw, &ch, true);
    // Turns a pixel width into a scale: 200 for a crop 400 wide gives 0.5. A zero crop width would
    // make the division meaningless, so the edit is dropped.
    if (cw > 0.0)
        applyScale(width / cw, final);
}

void ScaleCropRotateController::scaledHeightEdited(int height, bool final)
{
    if (updating)
        return;
    double cw = 0.0;
    double ch = 0.0;
    lockImageProject(project)->getCropSize(&cw, &ch, true);
    if (ch > 0.0)
        applyScale(height / ch, final);
}

void ScaleCropRotateController::cropXEdited(int x, bool final)
{
    if (updating || (x == cropX && !final))
        return;
    // `cropX` is not stored here. The project may fit the region differently, and
    // `cropRegionChanged` brings the result back into the copy.
    lockImageProject(project)->fitCropRegion(true, final, x, cropY, cropWidth, cropHeight);
}

void ScaleCropRotateController::cropYEdited(int y, bool final)
{
    if (updating || (y == cropY && !final))
        return;
    lockImageProject(project)->fitCropRegion(true, final, cropX, y, cropWidth, cropHeight);
}

void ScaleCropRotateController::cropWidthEdited(int width, bool final)
{
    if (updating || (width == cropWidth && !final))
        return;
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    lockImageProject(project)->getImageBounds(&minX, &minY, &maxX, &maxY);
    double w = width;
    double y = cropY;
    double h = cropHeight;
    // Under either lock the height follows the width. With a ratio of 3:2 and an image of 600 x
    // 200, a width of 450 asks for a height of 300; that is cut to 200 and the width to 450 * 200
    // / 300 = 300, which is written back to the spin.
    if ((sizeLocked || aspectLocked) && aspectNumerator > 0.0) {
        h = w * aspectDenominator / aspectNumerator;
        const double imageHeight = maxY - minY + 1.0;
        if (h > imageHeight) {
            w = w * imageHeight / h;
            h = imageHeight;
            view.showCropWidth(roundedForDisplay(w));
        }
        // Moves the crop so that its far edge stays within the image; `maxY + 1` is the edge just
        // past the last pixel.
        if (y + h > maxY + 1.0)
            y = maxY + 1.0 - h;
    }
    // Continuing the example, an x of 350.5 becomes 350, and since 350 + 300 passes 600 it moves
    // to 300.
    double x = std::trunc(cropX);
    if (x + w > maxX + 1.0)
        x = std::trunc(maxX + 1.0 - w);
    lockImageProject(project)->fitCropRegion(true, final, x, y, w, h);
}

void ScaleCropRotateController::cropHeightEdited(int height, bool final)
{
    if (updating || (height == cropHeight && !final))
        return;
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
    lockImageProject(project)->getImageBounds(&minX, &minY, &maxX, &maxY);
    double h = height;
    double x = cropX;
    double w = cropWidth;
    if ((sizeLocked || aspectLocked) && aspectDenominator > 0.0) {
        w = h * aspectNumerator / aspectDenominator;
        const double imageWidth = maxX - minX + 1.0;
        if (w > imageWidth) {
            // The reduced height is cut to whole pixels, so the spin shows the value that is sent.
            // With 3:2 and an image 100 wide, a height of 80 asks for a width of 120; the height
            // becomes 66 and the width 100.
            h = std::trunc(h * imageWidth / w);
            w = imageWidth;
            view.showCropHeight(integerPart(h));
        }
        if (x + w > maxX + 1.0)
            x = maxX + 1.0 - w;
    }
    double y = std::trunc(cropY);
    if (y + h > maxY + 1.0)
        y = std::trunc(maxY + 1.0 - h);
    lockImageProject(project)->fitCropRegion(true, final, x, y, w, h);
}

void ScaleCropRotateController::angleEdited(double degrees, bool final)
{
    if (updating)
        return;
    const double a = degrees * kRadiansPerDegree;
    if (a == angle && !final)
        return;
    angle = a;
    // Runs before `applyRotation` because it normalises `angle`; the display and the project then
    // both receive the value within the half-turn range.
    updateAngleControl();
    applyRotation(final);
}

void ScaleCropRotateController::quarterTurn(bool anticlockwise)
{
    if (updating)
        return;
    // A turn from 135 degrees to 225 is stored and shown as -135. It is sent as a final step,
    // since a button press has no intermediate ones.
    angle += anticlockwise ? kHalfPi : -kHalfPi;
    updateAngleControl();
    applyRotation(true);
}

void ScaleCropRotateController::applyRotation(bool final)
{
    view.rotateDisplay(final, angle);
    lockImageProject(project)->setRotation(true, final, angle);
}

void ScaleCropRotateController::closeRequested()
{
    lockImageProject(project)->clearCropIfWholeImage();
}

// ---- Notifications of the project -------------------------------------------------

void ScaleCropRotateController::imageOpened(ImageProject*)
{
    view.hideWindow();
    readProjectState();
    // Repeats the refresh without conditions: a new image can have other bounds while scale, crop
    // and angle are unchanged, in which case `readProjectState` refreshes nothing.
    updateSizeFields(true, true);
    updateScaleControls();
    updateCropControls();
    updateAngleControl();
}

void ScaleCropRotateController::imageBuffersReady(ImageProject*)
{
    readProjectState();
}

void ScaleCropRotateController::imageClosed(ImageProject*)
{
    view.hideWindow();
    resetState();
}

void ScaleCropRotateController::cropRegionChanged(ImageProject*, double x, double y, double width, double height, bool)
{
    applyCropRegion(x, y, width, height);
}

void ScaleCropRotateController::scaleChanged(ImageProject*, double newScale, int newPreset, bool prevent, bool)
{
    if (newScale == scale && newPreset == preset && prevent == preventEnlargement)
        return;
    scale = newScale;
    preset = newPreset;
    preventEnlargement = prevent;
    updateScaleControls();
}

void ScaleCropRotateController::outputSizeChanged(ImageProject*, unsigned width, unsigned height, bool locked, bool)
{
    if (width == outputWidth && height == outputHeight && locked == sizeLocked)
        return;
    // Stored before the lock is matched, as `lockSize` passes these members on to the project.
    outputWidth = width;
    outputHeight = height;
    if (locked)
        lockSize(false);
    else
        unlockSize(false);
    updateSizeFields(true, true);
}

void ScaleCropRotateController::aspectRatioChanged(ImageProject*, double numerator, double denominator, bool locked,
                                                   bool)
{
    if (numerator == aspectNumerator && denominator == aspectDenominator && locked == aspectLocked)
        return;
    // `lockAspect` sends this ratio, so it has to be in place before the lock changes.
    aspectNumerator = numerator;
    aspectDenominator = denominator;
    if (locked)
        lockAspect(false);
    else
        releaseAspectLock(false);
    updateSizeFields(true, true);
}

void ScaleCropRotateController::rotationChanged(ImageProject*, double newAngle, double x, double y, double width,
                                                double height, bool changed, bool)
{
    // `changed` tells whether the crop region comes with the rotation; an equal angle alone is not
    // enough to ignore the call.
    if (newAngle == angle && !changed)
        return;
    angle = newAngle;
    if (changed) {
        // A region that was applied has refreshed the angle control already, so it is updated here
        // only when the region was no news.
        if (!applyCropRegion(x, y, width, height))
            updateAngleControl();
    } else {
        updateAngleControl();
    }
}

} // namespace GUI
