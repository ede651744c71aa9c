#pragma once

namespace GUI
{

/// Told by the preview controller after it processed the image: the updated
/// region (x, y, width, height, in output pixels) and a flag. Flag 0: the
/// whole output is current. Flag `kDuringEdit`: a change was processed for
/// the region in view only, at the resolution the display draws it (a step
/// of an edit that goes on, or a final change whose whole run follows in
/// pieces); the rest follows when the edit ends or the last piece is made.
/// The display panel repaints; the image project ignores it.
class IPCPreviewUpdateListener
{
public:
    static constexpr int kDuringEdit = 1;

    virtual ~IPCPreviewUpdateListener() = default;
    virtual void previewUpdated(int x, int y, int width, int height, int flag) = 0;
};

} // namespace GUI
