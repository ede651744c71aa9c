#pragma once

#include "GUI/gestures/DisplayOverlayLayer.h"

#include <array>
#include <memory>
#include <vector>

namespace GUI
{

class RotateGGUIELayer;
class RUCircle;
class RURing;

/// Draws the rotate tool in window pixels: the pivot (a thin ring with a
/// cross), the arm, the knob (a wide ring with a cross) and the eight snap
/// circles, every line with a dark shadow one pixel to each side. The part
/// under the pointer or being dragged takes the highlight colour; near snap
/// points are drawn strong.
///
/// Made and owned by its rotate layer, which clears the back pointer before
/// it dies; reads everything but its colours from the layer. Held by shared
/// pointer. GUI thread only; `draw` needs the window's OpenGL context
/// current.
class RotateGGUIEOverlayLayer : public DisplayOverlayLayer
{
public:
    /// Colours are four floats (RGBA), not null: L (lines), H (highlight),
    /// S (shadow); the dim factor f makes the faint forms L with alpha x f and
    /// x f x f, H and S with alpha x f.
    RotateGGUIEOverlayLayer(const float* lineColour, const float* highlightColour, const float* shadowColour,
                            RotateGGUIELayer* layer, double dimFactor);
    ~RotateGGUIEOverlayLayer() override;

    /// Builds rings, circles and crosses from the tool's radii; each call
    /// replaces what an earlier one built.
    void buildGeometry();

    /// Ignores its arguments: draws from the layer's state in its own colours.
    void draw(double opacity, int windowWidth, int windowHeight, double scrollX, double scrollY, double scale,
              double viewWidth, double viewHeight, const double* rotation, double centreX, double centreY) override;
    double remainingOpacity(double remaining) override;
    /// Enables or disables the whole rotate layer; disabled, it asks for the
    /// default pointer.
    void setOverlaysEnabled(bool enabled) override;

    void setLayer(RotateGGUIELayer* newLayer) { layer = newLayer; }

    using Colour = std::array<float, 4>;
    const Colour& getLineColour() const { return line; }
    const Colour& getLineHalf() const { return lineHalf; }
    const Colour& getLineQuarter() const { return lineQuarter; }
    const Colour& getHighlightColour() const { return highlight; }
    const Colour& getHighlightHalf() const { return highlightHalf; }
    const Colour& getShadowColour() const { return shadow; }
    const Colour& getShadowHalf() const { return shadowHalf; }
    const RURing* getPivotRing() const { return pivotRing.get(); }
    const RURing* getKnobRing() const { return knobRing.get(); }
    const RUCircle* getSnapCircle() const { return snapCircle.get(); }
    const std::vector<double>& getPivotCross() const { return pivotCross; }
    const std::vector<double>& getPivotCrossShadow() const { return pivotCrossShadow; }
    const std::vector<double>& getKnobCross() const { return knobCross; }
    const std::vector<double>& getKnobCrossShadow() const { return knobCrossShadow; }

private:
    Colour line;
    Colour lineHalf;
    Colour lineQuarter;
    Colour highlight;
    Colour highlightHalf;
    Colour shadow;
    Colour shadowHalf;
    std::unique_ptr<RURing> pivotRing;
    std::vector<double> pivotCross;
    std::vector<double> pivotCrossShadow;
    std::unique_ptr<RUCircle> snapCircle;
    std::unique_ptr<RURing> knobRing;
    std::vector<double> knobCross;
    std::vector<double> knobCrossShadow;
    RotateGGUIELayer* layer;
};

} // namespace GUI
