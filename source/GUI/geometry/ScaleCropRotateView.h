#pragma once

namespace GUI
{

/// What the scale, crop and rotate dialog shows, as its controller sees it.
/// Every `show` operation writes into controls without sending their change
/// events. The window implements it; tests implement it with a recorder.
/// GUI thread only.
class ScaleCropRotateView
{
public:
    /// Ranges and values of the scale spin (percent) and of the scaled width
    /// and height spins (pixels).
    struct ScaleDisplay
    {
        double minPercent = 0.0;
        double maxPercent = 0.0;
        double percent = 0.0;
        int minWidth = 0;
        int maxWidth = 0;
        int width = 0;
        int minHeight = 0;
        int maxHeight = 0;
        int height = 0;
    };

    /// Ranges and values of the four crop spins, in rotated-image pixels.
    struct CropDisplay
    {
        int minX = 0;
        int maxX = 0;
        int minY = 0;
        int maxY = 0;
        int maxWidth = 0;
        int maxHeight = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    virtual ~ScaleCropRotateView() = default;

    virtual void showOutputSize(unsigned width, unsigned height) = 0;
    /// The numbers as the fields show them: three decimals at most, trailing
    /// zeros removed.
    virtual void showAspectRatio(double numerator, double denominator) = 0;
    virtual void showScale(const ScaleDisplay& display) = 0;
    virtual void showPreset(int index) = 0;
    virtual void showPreventEnlargement(bool prevent) = 0;
    /// Whether the "Prevent enlargement" check box is ticked now.
    virtual bool isPreventEnlargementShown() const = 0;
    virtual void showCrop(const CropDisplay& display) = 0;
    /// Corrects only the value of the crop width (height) spin.
    virtual void showCropWidth(int width) = 0;
    virtual void showCropHeight(int height) = 0;
    virtual void showAngleDegrees(double degrees) = 0;
    /// The size lock toggle's bitmap.
    virtual void showSizeLock(bool locked) = 0;
    /// The aspect lock toggle's bitmap, and whether the two aspect fields and
    /// the toggle take input.
    virtual void showAspectLock(bool locked, bool enabled) = 0;
    /// The preset box, the check box and the three scale spins.
    virtual void enableScaleControls(bool enabled) = 0;
    virtual void repaintWindow() = 0;
    virtual void hideWindow() = 0;
    /// Turns the image display to `angle` (radians) about the rotate tool's
    /// pivot while that tool is on, else about the window centre; nothing
    /// without a display.
    virtual void rotateDisplay(bool final, double angle) = 0;
};

} // namespace GUI
