#pragma once

namespace GUI
{

/// Told by the preview controller after it processed the image: the updated
/// region (x, y, width, height, in output pixels) and a flag (always 0 today).
/// The display panel repaints; the image project ignores it.
class IPCPreviewUpdateListener
{
public:
    virtual ~IPCPreviewUpdateListener() = default;
    virtual void previewUpdated(int x, int y, int width, int height, int flag) = 0;
};

} // namespace GUI
