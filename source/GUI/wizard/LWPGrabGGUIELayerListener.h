#pragma once

namespace GUI
{

/// Hears the region a person grabbed on the image with an
/// `LWPGrabGGUIELayer`: the exposure page's grab window.
class LWPGrabGGUIELayerListener
{
public:
    virtual ~LWPGrabGGUIELayerListener() = default;

    /// The rectangle in source-image pixels (a click gives the small square
    /// the select-rectangle gesture makes of it). Returns a `GEEventStatus`.
    virtual int regionGrabbed(double x, double y, double width, double height) = 0;
};

} // namespace GUI
