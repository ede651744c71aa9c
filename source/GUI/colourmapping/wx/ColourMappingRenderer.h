#pragma once

#include <wx/colour.h>
#include <wx/dataview.h>
#include <wx/gdicmn.h>

#include <memory>

namespace GUI
{

class ColourMapping;

/// Draws one colour mapping in a cell: the source colour as a swatch on the
/// left, the target colour on the right, and an arrow between them whose
/// darkness and opacity follow the weight (weight 0: faint light grey, 1:
/// opaque black). Each swatch is a circle of the colour the solvers receive
/// (the published record) with a small inner circle of the measured colour
/// (the raw record), which differ only while "ignore brightness" is on.
///
/// An inert cell of the list's mapping column, also used alone by
/// `ColourMappingDisplayCtrl`. Keeps the mapping of the cell being drawn
/// alive while it holds it. GUI thread only.
class ColourMappingRenderer : public wxDataViewCustomRenderer
{
public:
    /// Where and how a cell is drawn (integer arithmetic, divisions
    /// truncated); computed apart from drawing so that it can be checked.
    struct Layout
    {
        wxPoint sourceCentre;
        wxPoint targetCentre;
        int outerRadius = 0;
        int innerRadius = 0;
        int lineWidth = 1;
        /// The arrow: shaft from `shaftStart` to `tip`, barbs from
        /// `upperBarb` and `lowerBarb` to `tip`.
        wxPoint shaftStart;
        wxPoint tip;
        wxPoint upperBarb;
        wxPoint lowerBarb;
    };

    ColourMappingRenderer();

    static Layout computeLayout(const wxRect& cell);
    /// The arrow's colour for a weight (clamped to 0..1).
    static wxColour arrowColour(double weight);
    /// An XYZ colour as shown: converted to sRGB, clamped, opaque.
    static wxColour displayColour(float x, float y, float z);

    /// Takes the mapping pointer of the variant; false (and no mapping) for
    /// a null pointer.
    bool SetValue(const wxVariant& value) override;
    bool GetValue(wxVariant& value) const override;
    /// 60 x 30 pixels.
    wxSize GetSize() const override { return wxSize(60, 30); }
    bool Render(wxRect cell, wxDC* dc, int state) override;

    /// The mapping drawn next; may be empty.
    void setColourMapping(const std::shared_ptr<ColourMapping>& newMapping) { mapping = newMapping; }
    const std::shared_ptr<ColourMapping>& getColourMapping() const { return mapping; }

private:
    std::shared_ptr<ColourMapping> mapping;
};

} // namespace GUI
