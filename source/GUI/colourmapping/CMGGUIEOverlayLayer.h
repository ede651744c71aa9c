#pragma once

#include "GUI/gestures/DisplayOverlayLayer.h"

#include <array>
#include <memory>

namespace ProcessingEngine
{
class Image;
}

namespace GUI
{

class ColourMapping;
class ColourMappingGGUIELayer;
class ColourMappingRowList;

/// The outlines of the region picking layer: the requested rectangle of each
/// shown mapping's edited side, drawn as a line loop over the image in the
/// normal colour, or the hovered colour for the row under the pointer. The
/// selected row shows at the opacity handed down, the others at half of it.
/// Regions lying in another image than the layer's are not drawn.
///
/// Owned by its layer (through the gesture layer base); the owner and the
/// list are plain pointers that outlive it. GUI thread only; `draw` needs the
/// display's OpenGL context current.
class CMGGUIEOverlayLayer : public DisplayOverlayLayer
{
public:
    /// `opacity` is the factor of the rows that are not selected.
    CMGGUIEOverlayLayer(ColourMappingGGUIELayer* owner, float opacity);

    void draw(double opacity, int windowWidth, int windowHeight, double scrollX, double scrollY, double scale,
              double viewWidth, double viewHeight, const double* rotation, double centreX, double centreY) override;
    /// remaining x opacity x opacity: the outlines hide little of what lies
    /// beneath.
    double remainingOpacity(double remaining) override;
    /// Enables or disables the owner layer with the display's overlays.
    void setOverlaysEnabled(bool enabled) override;

    /// List mode; a list drops the single mapping and takes the list's image.
    void setColourMappingListCtrl(ColourMappingRowList* list);
    /// Single-mapping mode; a mapping forgets the list.
    void setColourMapping(const std::shared_ptr<ColourMapping>& mapping,
                          const std::shared_ptr<ProcessingEngine::Image>& image);
    void setTargetSide(bool target) { targetSide = target; }

    static constexpr std::array<float, 4> kNormalColour{1.0f, 0.1f, 0.1f, 1.0f};
    static constexpr std::array<float, 4> kHoveredColour{1.0f, 1.0f, 0.1f, 1.0f};

private:
    void drawRegion(const ColourMapping& mapping, const std::array<float, 4>& colour, double opacity);

    float opacity;
    ColourMappingGGUIELayer* owner;
    ColourMappingRowList* listCtrl = nullptr;
    std::shared_ptr<ColourMapping> singleMapping;
    std::shared_ptr<ProcessingEngine::Image> image;
    bool targetSide = false;
};

} // namespace GUI
