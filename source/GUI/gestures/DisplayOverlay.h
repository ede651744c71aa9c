#pragma once

#include <list>
#include <memory>

namespace GUI
{

class DisplayOverlayLayer;

/// The overlay stack of one display window: an on-top and a normal list of
/// layers, each newest first, drawn over the image at the end of every
/// repaint. The front of the on-top list is the top of the stack: it gets the
/// full opacity and is drawn last; each layer gets the share that the layers
/// above it leave, and layers that would be invisible are not drawn.
///
/// Holds its layers by shared pointer and keeps each layer's back pointer.
/// GUI thread only; drawing with the window's OpenGL context current.
class DisplayOverlay
{
public:
    /// Below this share a layer is not drawn, and the walk that hands the
    /// opacity down stops.
    static constexpr double kInvisible = 5.0 / 255.0;

    DisplayOverlay() = default;
    DisplayOverlay(const DisplayOverlay&) = delete;
    DisplayOverlay& operator=(const DisplayOverlay&) = delete;
    virtual ~DisplayOverlay();

    /// Asks the window to repaint, at once when now is true.
    virtual void refresh(bool now) = 0;

    /// Draws the layers (see the class comment). Throws `GLException` code 6
    /// "No valid OpenGL context" when the error queue does not drain; draws
    /// nothing for a viewport below 1 x 1. Leaves the matrix mode at
    /// projection.
    virtual void draw(int windowWidth, int windowHeight, double scrollX, double scrollY, double scale, double viewWidth,
                      double viewHeight, const double* rotation, double centreX, double centreY);

    /// Removes the layer first when it is already here, takes it from any
    /// other display overlay, and inserts it at the front of the chosen list.
    /// A null layer is ignored.
    virtual void addOverlay(const std::shared_ptr<DisplayOverlayLayer>& layer, bool onTop);
    /// Removes the first entry holding the layer (normal list first) and
    /// detaches it; false when it was not here.
    virtual bool removeOverlay(const std::shared_ptr<DisplayOverlayLayer>& layer);

    /// Tells every layer (normal list first, each from its front).
    void setOverlaysEnabled(bool enabled);

    /// Fills a column-major 4 x 4 matrix that maps image point (x, y) to window
    /// point (scale (r00 (x - cx) + r01 (y - cy)) - scrollX,
    /// scale (r10 (x - cx) + r11 (y - cy)) - scrollY).
    static void makeVirtualToScreenMatrix(double scrollX, double scrollY, double scale, double centreX, double centreY,
                                          double* matrix, const double* rotation);

    /// Step one of drawing, without OpenGL: hands the opacity down from the
    /// top and stores each entry's draw opacity for this frame.
    void computeDrawOpacities();
    /// Step two: draws, bottom up, every entry whose draw opacity is at least
    /// `kInvisible`. Expects the OpenGL set-up of `draw`.
    void drawLayers(int windowWidth, int windowHeight, double scrollX, double scrollY, double scale, double viewWidth,
                    double viewHeight, const double* rotation, double centreX, double centreY);

    /// The draw opacity of the layer's first entry after the last
    /// `computeDrawOpacities`; -1 when the layer is not here.
    double getDrawOpacity(const std::shared_ptr<DisplayOverlayLayer>& layer) const;
    bool hasOverlay(const std::shared_ptr<DisplayOverlayLayer>& layer) const;
    int countOverlays(bool onTopOnly) const;

private:
    struct Entry
    {
        std::shared_ptr<DisplayOverlayLayer> layer;
        double opacity;
    };
    using List = std::list<Entry>;

    bool removeFrom(List& list, const std::shared_ptr<DisplayOverlayLayer>& layer);

    List normalList;
    List onTopList;
};

} // namespace GUI
