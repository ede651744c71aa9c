#include "GUI/display/ZoomToolBarModel.h"

#include "GUI/common/DecimalText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>

namespace GUI
{
namespace
{
// The zooms of the combo items after the three special ones.
const double kPlainZooms[] = {0.1, 0.25, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 4.0};
const char* const kPlainTexts[] = {"10%", "25%", "50%", "75%", "100%", "125%", "150%", "200%", "400%"};

/// " (150.00%)" for 1.5.
std::string percentSuffix(double value)
{
    return " (" + ZoomToolBarModel::formatPercent(value * 100.0) + ")";
}
} // namespace

ZoomToolBarModel::ZoomToolBarModel(ZoomToolBarHost& host, bool compact, Texts texts)
    : host(host), compact(compact), texts(std::move(texts)), table(3, 1.0)
{
    table.insert(table.end(), std::begin(kPlainZooms), std::end(kPlainZooms));
}

std::vector<std::string> ZoomToolBarModel::getItemTexts() const
{
    std::vector<std::string> items = {texts.fullResolution, texts.original, texts.fit};
    items.insert(items.end(), std::begin(kPlainTexts), std::end(kPlainTexts));
    return items;
}

std::string ZoomToolBarModel::formatPercent(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f%%", value);
    return buffer;
}

bool ZoomToolBarModel::parseZoomText(const std::string& text, double* result)
{
    std::string number = text;
    const std::size_t percent = text.rfind('%');
    if (percent != std::string::npos && percent > 0)
        number = text.substr(0, percent);
    double value = 0.0;
    // A point, or the decimal separator of the user's locale ("150,5%").
    if (!DecimalText::parse(number, &value))
        return false;
    *result = value / 100.0;
    return true;
}

double ZoomToolBarModel::stepFactor(double d)
{
    return d > 0.0 ? 1.0 + d : 1.0 / (1.0 - d);
}

// ---- Zoom

void ZoomToolBarModel::notify(int final)
{
    const double z = zoom;
    const bool centre = isFitMode();
    notifyListeners([&](ZTBUpdateListener& l) { l.zoomChanged(z, centre, final); });
}

bool ZoomToolBarModel::isFitMode()
{
    if (compact)
        return mode == kItemFit;
    return host.getComboSelection() == kItemFit;
}

void ZoomToolBarModel::set(int final, bool force, double z)
{
    if (!(z > 0.0) || !std::isfinite(z))
        return;
    if (z != zoom) {
        zoom = z;
        updateLabel();
        notify(final);
    } else if (force) {
        notify(final);
    }
}

void ZoomToolBarModel::setZoom(double z)
{
    set(1, false, z);
}

void ZoomToolBarModel::setZoomMode(int index)
{
    if (index < 0 || index >= static_cast<int>(table.size()))
        return;
    const double z = table[static_cast<std::size_t>(index)];
    mode = index;
    if (z != zoom) {
        zoom = z;
        const bool centre = index == kItemFit;
        notifyListeners([&](ZTBUpdateListener& l) { l.zoomChanged(z, centre, 1); });
    }
}

void ZoomToolBarModel::updateLabel()
{
    if (compact) {
        mode = -1;
        return;
    }
    // A choice whose zoom still holds stays chosen and shows its own text
    // ("Fit to window (80.00%)"), so fitting goes on; any other zoom shows as
    // a percentage, and no choice is left standing behind it.
    const int chosen = host.getComboSelection();
    if (chosen >= 0 && chosen < static_cast<int>(table.size()) && table[static_cast<std::size_t>(chosen)] == zoom) {
        host.setComboSelection(chosen);
        mode = chosen;
        return;
    }
    host.setComboSelection(-1);
    host.setComboText(formatPercent(zoom * 100.0 / scaleRatio));
    host.refresh();
    mode = host.getComboSelection();
}

void ZoomToolBarModel::zoomStep(double d)
{
    set(0, false, std::max(stepFactor(d) * zoom, kMinimumStepZoom));
}

double ZoomToolBarModel::getFitZoom() const
{
    // The panel's scrollbars stand beside its canvas whenever it is shown, so
    // the room to fit in is the client area, whatever the zoom.
    const double zx = clientWidth / fitWidth;
    const double zy = clientHeight / fitHeight;
    return std::min(zx, zy) / panelImageScale;
}

bool ZoomToolBarModel::updateSpecialEntries()
{
    if (!compact)
        mode = host.getComboSelection();
    bool choiceChanged = false;
    std::vector<std::pair<int, std::string>> replaced;

    // 1:1 of the source image, which differs from 100% only when the image
    // shown is a scaled copy of it.
    if (reportedImageScale > 0.0 && sourceScale > 0.0) {
        const double value = 1.0 / scaleRatio;
        if (value != table[kItemFullResolution]) {
            table[kItemFullResolution] = value;
            replaced.push_back({kItemFullResolution, "1:1" + percentSuffix(value)});
            choiceChanged = choiceChanged || mode == kItemFullResolution;
        }
    } else if (table[kItemFullResolution] != 1.0) {
        table[kItemFullResolution] = 1.0;
        replaced.push_back({kItemFullResolution, texts.fullResolution});
        choiceChanged = choiceChanged || mode == kItemFullResolution;
    }

    const double original = 1.0 / panelImageScale / scaleRatio;
    if (original != table[kItemOriginal]) {
        table[kItemOriginal] = original;
        replaced.push_back({kItemOriginal, texts.original + percentSuffix(original)});
        choiceChanged = choiceChanged || mode == kItemOriginal;
    }

    // Nothing to fit (no image, or an empty window) keeps the plain entry, so
    // that fitting never asks for a zoom of 0 or infinity.
    double fit = 1.0;
    std::string fitText = texts.fit;
    if (fitDiagonal > 0.0 && fitWidth > 0.0 && fitHeight > 0.0) {
        const double z = getFitZoom() / scaleRatio;
        if (z > 0.0 && std::isfinite(z)) {
            fit = z;
            fitText = texts.fit + percentSuffix(fit);
        }
    }
    if (fit != table[kItemFit]) {
        table[kItemFit] = fit;
        replaced.push_back({kItemFit, fitText});
        choiceChanged = choiceChanged || mode == kItemFit;
    }

    if (!compact) {
        for (const auto& item : replaced)
            host.replaceComboItem(item.first, item.second);
        if (!replaced.empty() && mode >= 0)
            host.setComboSelection(mode);
    }
    if (choiceChanged && table[static_cast<std::size_t>(mode)] != zoom) {
        zoom = table[static_cast<std::size_t>(mode)];
        notify(1);
    }
    return choiceChanged;
}

void ZoomToolBarModel::refit()
{
    if (updateSpecialEntries())
        setZoomMode(mode);
}

void ZoomToolBarModel::recomputeScaleRatio()
{
    scaleRatio = reportedImageScale > 0.0 && sourceScale > 0.0 ? reportedImageScale / sourceScale : 1.0;
}

// ---- The panel's notifications

void ZoomToolBarModel::imageSizeChanged(int width, int height, double scale)
{
    turnedWidth = width;
    turnedHeight = height;
    cropFitted = false;
    fitWidth = width;
    fitHeight = height;
    fitDiagonal = std::sqrt(fitWidth * fitWidth + fitHeight * fitHeight);
    refit();
    sourceScale = scale;
    recomputeScaleRatio();
    refit();
}

void ZoomToolBarModel::cropRectChanged(double width, double height, bool final)
{
    if (!final)
        return;
    if (isFitMode())
        updateLabel();
    cropFitted = width > 0.0 && height > 0.0;
    fitTo(cropFitted ? width : turnedWidth, cropFitted ? height : turnedHeight);
}

void ZoomToolBarModel::rotationChanged(double width, double height, bool final)
{
    turnedWidth = width;
    turnedHeight = height;
    // Only a final turn refits: the steps of a drag on the rotation handle
    // must not zoom under the pointer. The label is left as it is, so the
    // fit choice stays chosen.
    if (!final || cropFitted)
        return;
    fitTo(width, height);
}

void ZoomToolBarModel::fitTo(double width, double height)
{
    if (width == fitWidth && height == fitHeight)
        return;
    fitWidth = width;
    fitHeight = height;
    fitDiagonal = std::sqrt(fitWidth * fitWidth + fitHeight * fitHeight);
    const double before = zoom;
    refit();
    // A new rectangle that needs the same zoom (only its height changed, and
    // the width decides) is centred anew all the same.
    if (isFitMode() && zoom == before && fitDiagonal > 0.0)
        notify(1);
}

void ZoomToolBarModel::windowResized(int width, int height, int /*outerWidth*/, int /*outerHeight*/)
{
    clientWidth = width;
    clientHeight = height;
    refit();
}

void ZoomToolBarModel::viewChanged(double imageScale, double panelZoom)
{
    if (panelZoom != zoom)
        set(1, false, panelZoom);
    if (imageScale != panelImageScale) {
        panelImageScale = imageScale;
        updateLabel();
        refit();
    }
}

void ZoomToolBarModel::imageScaleChanged(double imageScale)
{
    reportedImageScale = imageScale;
    recomputeScaleRatio();
    refit();
}

// ---- User actions

void ZoomToolBarModel::oneToOneTool()
{
    if (!compact)
        host.setComboSelection(kItemFullResolution);
    mode = kItemFullResolution;
    setZoomMode(kItemFullResolution);
}

void ZoomToolBarModel::fitTool()
{
    if (!compact)
        host.setComboSelection(kItemFit);
    mode = kItemFit;
    setZoomMode(kItemFit);
}

void ZoomToolBarModel::comboSelected(int index)
{
    setZoomMode(index);
}

bool ZoomToolBarModel::comboTextEntered(const std::string& text)
{
    double typed = 0.0;
    if (!parseZoomText(text, &typed) || !(typed * scaleRatio > 0.0))
        return false;
    set(1, false, typed * scaleRatio);
    return true;
}

void ZoomToolBarModel::zoomInClicked()
{
    // The click that a held repeat's release brings changes nothing.
    const bool swallow = repeating || repeatState == 3;
    if (repeatState == 3)
        repeatState = 0;
    if (!swallow)
        zoomStep(kZoomSpeed * 0.5);
}

void ZoomToolBarModel::zoomOutClicked()
{
    const bool swallow = repeating || repeatState == 3;
    if (repeatState == 3)
        repeatState = 0;
    if (!swallow)
        zoomStep(-kZoomSpeed * 0.5);
}

// ---- Press and hold

void ZoomToolBarModel::leftDown(int tool)
{
    pressedTool = tool;
    hoverTool = tool;
    if (tool == kToolZoomIn || tool == kToolZoomOut) {
        host.captureMouse();
        startRepeat(tool == kToolZoomIn ? 1 : 2);
    }
}

void ZoomToolBarModel::leftUp()
{
    if (pressedTool == kToolZoomIn || pressedTool == kToolZoomOut)
        host.releaseMouse();
    pressedTool = -1;
    hoverTool = -1;
    stopRepeat();
}

void ZoomToolBarModel::motion(bool leftIsDown, int tool)
{
    // Only a press that is still being followed ends here: stopping the
    // repeat re-sends the zoom, and in fit mode every pointer move over the
    // toolbar would centre the view again.
    if (!leftIsDown && pressedTool != -1) {
        pressedTool = -1;
        stopRepeat();
    }
    hoverTool = tool;
    if (pressedTool == hoverTool && lastTime == 0 && (tool == kToolZoomIn || tool == kToolZoomOut))
        startRepeat(tool == kToolZoomIn ? 1 : 2);
}

void ZoomToolBarModel::leave(bool leftIsDown)
{
    if (!leftIsDown && pressedTool != -1) {
        pressedTool = -1;
        stopRepeat();
    }
    host.stopTimer();
    hoverTool = -1;
    lastTime = 0;
    host.refresh();
}

void ZoomToolBarModel::captureLost()
{
    pressedTool = -1;
    hoverTool = -1;
    stopRepeat();
}

void ZoomToolBarModel::timerFired(int now)
{
    if (host.isTimerOneShot())
        host.startTimer(kRepeatInterval, false);
    if (pressedTool == -1) {
        stopRepeat();
    } else if (pressedTool == hoverTool) {
        repeatTick(now);
    } else {
        // The pointer is off the held button: wait for it to come back.
        host.stopTimer();
        lastTime = 0;
    }
}

void ZoomToolBarModel::startRepeat(int state)
{
    repeatState = state;
    if (repeating) {
        host.startTimer(kRepeatInterval, false);
    } else {
        host.startTimer(kInitialDelay, true);
        lastTime = 0;
    }
}

void ZoomToolBarModel::stopRepeat()
{
    host.stopTimer();
    if (repeatState != 0 && repeating)
        repeatState = 3;
    lastTime = 0;
    repeating = false;
    // The listeners always hear a final zoom once the button is let go.
    set(1, true, zoom);
}

void ZoomToolBarModel::repeatTick(int now)
{
    if (lastTime == 0) {
        lastTime = now;
        return;
    }
    // Milliseconds as an unsigned count, so a stopwatch that wraps still
    // gives the time in between.
    const auto elapsed = static_cast<std::uint32_t>(now) - static_cast<std::uint32_t>(lastTime);
    double d = elapsed * kZoomSpeed / 1000.0;
    if (repeatState == 2)
        d = -d;
    lastTime = now;
    repeating = true;
    zoomStep(d);
}

} // namespace GUI
