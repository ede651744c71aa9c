#pragma once

#include "GUI/gestures/DisplayOverlayLayer.h"
#include "GUI/project/ImageProjectListener.h"

#include <array>

namespace GUI
{

class CropGGUIELayer;

/// Draws the eight handles of the crop tool over the image: a bar in the
/// middle of each edge of the crop region and an L at each corner, filled and
/// outlined in white. The handle of the crop layer's current zone is drawn in
/// the highlight colour; while a lock is on, the bars are left out and the
/// corners take the locked colour. The region itself is not outlined (the
/// renderer dims what lies outside it).
///
/// Learns region and locks as a listener of the project (the crop layer
/// registers it) and the zone from its crop layer, which makes it, owns it
/// and clears the back pointer before it dies. Held by shared pointer. GUI
/// thread only; `draw` needs the window's OpenGL context current.
class CropGGUIEOverlayLayer : public DisplayOverlayLayer, public ImageProjectListener
{
public:
    /// `handleColour` is four floats (RGBA), not null; `layer` may be null.
    CropGGUIEOverlayLayer(const float* handleColour, CropGGUIELayer* layer);

    /// Uses the opacity (as the alpha of every vertex), the scroll offsets and
    /// the scale; the crop region is drawn as rotated-image pixels.
    void draw(double opacity, int windowWidth, int windowHeight, double scrollX, double scrollY, double scale,
              double viewWidth, double viewHeight, const double* rotation, double centreX, double centreY) override;
    /// The handles do not dim what lies beneath.
    double remainingOpacity(double remaining) override;
    /// Enables or disables the whole crop layer; disabled, it asks for the
    /// default pointer.
    void setOverlaysEnabled(bool enabled) override;

    void cropRegionChanged(ImageProject* project, double x, double y, double width, double height, bool final) override;
    void outputSizeChanged(ImageProject* project, unsigned width, unsigned height, bool locked, bool flag) override;
    void aspectRatioChanged(ImageProject* project, double numerator, double denominator, bool locked,
                            bool flag) override;

    /// The crop layer drops its back pointer before it dies.
    void setLayer(CropGGUIELayer* newLayer) { layer = newLayer; }
    CropGGUIELayer* getLayer() const { return layer; }

    double getRegionX() const { return regionX; }
    double getRegionY() const { return regionY; }
    double getRegionWidth() const { return regionWidth; }
    double getRegionHeight() const { return regionHeight; }
    bool isLocked() const { return locked; }

    static constexpr std::array<float, 4> kLockedColour{0.5f, 0.1f, 0.1f, 1.0f};
    static constexpr std::array<float, 4> kHighlightColour{1.0f, 1.0f, 0.1f, 1.0f};

private:
    void refreshOverlay();

    std::array<float, 4> handleColour;
    CropGGUIELayer* layer;
    double regionX = 0.0;
    double regionY = 0.0;
    double regionWidth = -1.0;
    double regionHeight = -1.0;
    bool aspectLocked = false;
    bool sizeLocked = false;
    bool locked = false;
};

} // namespace GUI
