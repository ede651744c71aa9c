#pragma once

// Pictures that show resampling, and the check that a screen shows one pixel
// for pixel: for tests of what the display draws at whole zooms.

#include <wx/gdicmn.h>
#include <wx/image.h>

#include <string>

namespace GUITest
{

/// A picture of noise: every component of every pixel its own pseudo-random
/// level (the same for the same size), so that a picture moved by a fraction
/// of a pixel and resampled differs from itself almost everywhere.
wxImage noisePicture(int width, int height);

/// Whether `shot` shows `picture` pixel for pixel at the whole `scale`: each
/// picture pixel a square of scale x scale screen pixels of its own colour,
/// the picture's top-left corner within two pixels of `hint` (the view's own
/// idea of it; the placement itself is searched for). Empty when, at the
/// best placement, every screen pixel the picture covers is its pixel's
/// colour within one level (the colour processing may round by one, as a
/// save shows), over at least 10000 pixels; otherwise what differs there.
std::string pixelForPixel(const wxImage& shot, const wxImage& picture, int scale, wxPoint hint);

} // namespace GUITest
