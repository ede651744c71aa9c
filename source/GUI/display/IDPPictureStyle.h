#pragma once

namespace GUI
{

/// How the display puts a picture on the window besides where: the
/// checkerboard shown through the picture's transparent parts, and whether
/// each pixel of the picture lands on whole window pixels (then it is drawn
/// as a block of equal pixels instead of being resampled). The checkerboard
/// is only drawn on the window, under the picture; nothing that reads the
/// picture itself (saving, probing, statistics) sees it.
///
/// A plain value: the panel makes one for every draw from its drawn view,
/// renderers and previews read it.
struct IDPPictureStyle
{
    /// The side of a check in the toolkit's pixels (times the pixel ratio in
    /// the window's own).
    static constexpr int kCheckSize = 8;
    /// The checks' greys on a scale of 0 to 255: neutral mid-tones, told
    /// apart from a black or a white picture and from a dark window alike.
    static constexpr int kDarkCheck = 102;
    static constexpr int kLightCheck = 153;

    /// The window point (origin bottom left) at which a light check has its
    /// lower-left corner: the panel puts it on the picture's corner, so the
    /// checks move with the picture.
    double checkerOriginX = 0.0;
    double checkerOriginY = 0.0;
    /// The side of a check in window pixels.
    double checkSize = kCheckSize;
    /// Each picture pixel covers whole window pixels: the picture is read at
    /// its pixels' centres, not between them.
    bool wholePixels = false;
};

} // namespace GUI
