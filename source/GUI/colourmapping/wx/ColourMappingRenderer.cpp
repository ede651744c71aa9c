/*
 * Draws a colour mapping as two swatches joined by an arrow. SetValue or setColourMapping chooses
 * the mapping; Render then takes the geometry from computeLayout, the swatch colours from
 * displayColour and the arrow's colour from arrowColour. The mapping is held by shared pointer
 * between those calls, and without one Render draws just two empty outlines.
 */
#include "GUI/colourmapping/wx/ColourMappingRenderer.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "engine/colour/CACColourMapping.h"
#include "foundation/RGBColourSpace.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/pen.h>

#include <algorithm>

namespace GUI
{

namespace
{

// Cuts off rather than rounds: 0.5 gives 127. Values outside 0 to 1 are clamped first, as they
// would not fit the byte.
unsigned char channel(float value)
{
    return static_cast<unsigned char>(std::min(std::max(value, 0.0f), 1.0f) * 255.0f);
}

} // namespace

ColourMappingRenderer::ColourMappingRenderer() : wxDataViewCustomRenderer("void*", wxDATAVIEW_CELL_INERT) {}

ColourMappingRenderer::Layout ColourMappingRenderer::computeLayout(const wxRect& cell)
{
    const int x = cell.x;
    const int y = cell.y;
    const int w = cell.width;
    const int h = cell.height;
    Layout layout;
    // For a 60 x 30 cell at the origin, t is 20 and d is 18: radii 9 and 3, centres (10, 15) and
    // (50, 15), line width 2, shaft from x 23 to 37, barbs starting at (33, 10) and (33, 20).
    const int t = w / 3;
    const int d = std::min(h, t) - 2;
    layout.outerRadius = d / 2;
    layout.innerRadius = d / 6;
    layout.sourceCentre = wxPoint(x + w / 6, y + h / 2);
    layout.targetCentre = wxPoint(x + w / 6 + 2 * t, y + h / 2);
    layout.lineWidth = std::max(std::min(t / 8, (h / 2) / 4), 1);
    const int l = layout.lineWidth;
    const int x0 = x + t + l / 2 + 2;
    const int x1 = x + 2 * t - l / 2 - 2;
    const int yc = y + h / 2;
    const int a = std::min((x1 - x0) / 3, layout.outerRadius - 1);
    layout.shaftStart = wxPoint(x0, yc);
    layout.tip = wxPoint(x1, yc);
    layout.upperBarb = wxPoint(x1 - a, yc - a - l / 2);
    layout.lowerBarb = wxPoint(x1 - a, yc + a + l / 2);
    return layout;
}

wxColour ColourMappingRenderer::arrowColour(double weight)
{
    const double q = std::min(std::max(weight, 0.0), 1.0);
    // Grey and opacity move against each other: weight 0 gives grey 205 with alpha 50, 0.5 gives
    // 103 with 152, and 1 gives 0 with 255.
    const int g = static_cast<int>(q * 205.0 + 50.0);
    const auto grey = static_cast<unsigned char>(255 - g);
    return wxColour(grey, grey, grey, static_cast<unsigned char>(g));
}

wxColour ColourMappingRenderer::displayColour(float x, float y, float z)
{
    const Eigen::Vector3f rgb =
        ProcessingEngine::RGBColourSpace::getColourSpace(nullptr)->xyzToRGB(Eigen::Vector3f(x, y, z));
    return wxColour(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), 255);
}

bool ColourMappingRenderer::SetValue(const wxVariant& value)
{
    // The type is tested first because a pointer may only be read from a variant of type void*.
    auto* pointer = value.GetType() == "void*" ? static_cast<ColourMapping*>(value.GetVoidPtr()) : nullptr;
    if (!pointer) {
        mapping.reset();
        return false;
    }
    mapping = pointer->sharedFromThis();
    return true;
}

bool ColourMappingRenderer::GetValue(wxVariant& value) const
{
    if (!mapping)
        return false;
    value = static_cast<void*>(mapping.get());
    return true;
}

bool ColourMappingRenderer::Render(wxRect cell, wxDC* dc, int)
{
    if (!dc)
        return false;
    const Layout layout = computeLayout(cell);
    const std::shared_ptr<ProcessingEngine::CACColourMapping> published =
        mapping ? mapping->getPublishedCACColourMapping() : nullptr;
    const std::shared_ptr<ProcessingEngine::CACColourMapping> raw = mapping ? mapping->getCACColourMapping() : nullptr;

    auto swatch = [&](const wxPoint& centre, int radius) {
        dc->DrawEllipse(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
    };
    auto brushOf = [](const std::shared_ptr<ProcessingEngine::CACColourMapping>& record, bool target) {
        // Without a record the brush is transparent, so the swatch shows no false colour.
        if (!record)
            return wxBrush(*wxBLACK, wxBRUSHSTYLE_TRANSPARENT);
        const Eigen::Vector3f& mean = target ? record->targetMean : record->sourceMean;
        return wxBrush(displayColour(mean[0], mean[1], mean[2]), wxBRUSHSTYLE_SOLID);
    };

    dc->SetPen(*wxBLACK_PEN);
    dc->SetBrush(brushOf(published, false));
    swatch(layout.sourceCentre, layout.outerRadius);
    dc->SetBrush(brushOf(published, true));
    swatch(layout.targetCentre, layout.outerRadius);

    // The inner discs come after the outer ones, which would otherwise cover them, and have no
    // outline.
    dc->SetPen(*wxTRANSPARENT_PEN);
    dc->SetBrush(brushOf(raw, false));
    swatch(layout.sourceCentre, layout.innerRadius);
    dc->SetBrush(brushOf(raw, true));
    swatch(layout.targetCentre, layout.innerRadius);

    // Without a published record there is no weight to show, and the transparent pen keeps the
    // arrow invisible.
    if (published) {
        const wxColour colour = arrowColour(published->weight);
        dc->SetPen(wxPen(colour, layout.lineWidth, wxPENSTYLE_SOLID));
        dc->SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
    } else
        dc->SetPen(*wxTRANSPARENT_PEN);
    dc->DrawLine(layout.upperBarb, layout.tip);
    dc->DrawLine(layout.shaftStart, layout.tip);
    dc->DrawLine(layout.lowerBarb, layout.tip);
    return true;
}

} // namespace GUI
