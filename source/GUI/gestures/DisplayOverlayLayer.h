#pragma once

#include "foundation/EnableSharedFromThis.h"

namespace GUI
{

class DisplayOverlay;

/// One sheet of on-image graphics (a selection rectangle, a crop frame)
/// drawn over the image by a `DisplayOverlay`. Held by shared pointer; in at
/// most one display overlay at a time.
///
/// The view arguments of `draw` are those of the panel's repaint: the canvas
/// size in pixels; the scroll offsets, display scale and scrollable view size
/// in window pixels; the rotation as a 2 x 2 matrix stored row by row
/// (r00, r01, r10, r11); the image point the rotation is taken about.
class DisplayOverlayLayer : public virtual EnableSharedFromThis<DisplayOverlayLayer>
{
public:
    ~DisplayOverlayLayer() override = default;

    /// Draws with the window's OpenGL context current, window coordinates set
    /// up (origin bottom-left) and blending on; opacity is the share of the
    /// layer that shows, 0..1.
    virtual void draw(double opacity, int windowWidth, int windowHeight, double scrollX, double scrollY, double scale,
                      double viewWidth, double viewHeight, const double* rotation, double centreX, double centreY) = 0;
    /// The share of what lies beneath that stays visible: transparency times
    /// remaining.
    virtual double remainingOpacity(double remaining);
    /// The panel shows or hides the overlays; nothing in the base.
    virtual void setOverlaysEnabled(bool enabled);

    /// A disabled layer gets no opacity and is not drawn.
    void setEnabled(bool enabled) { this->enabled = enabled; }
    bool isEnabled() const { return enabled; }
    void setTransparency(double transparency) { this->transparency = transparency; }
    double getTransparency() const { return transparency; }

    /// The display overlay the layer is in, or null; kept by `DisplayOverlay`.
    DisplayOverlay* getDisplayOverlay() const { return displayOverlay; }
    void setDisplayOverlay(DisplayOverlay* overlay) { displayOverlay = overlay; }

private:
    double transparency = 1.0;
    bool enabled = true;
    DisplayOverlay* displayOverlay = nullptr;
};

} // namespace GUI
