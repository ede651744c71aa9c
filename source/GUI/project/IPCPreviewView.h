#pragma once

namespace GUI
{

/// What the display shows of the preview controller's output 0: the part in
/// view and the scale it is drawn at. The controller asks it during an edit,
/// to process first (or only) what a person sees.
class IPCPreviewView
{
public:
    virtual ~IPCPreviewView() = default;
    /// Writes the bounding box, in pixels of the full-size output, of what
    /// the display draws of it, and the display scale (screen pixels per
    /// output pixel). False when the display shows no part of the image.
    virtual bool getViewedRegion(double* x, double* y, double* width, double* height, double* scale) = 0;
};

} // namespace GUI
