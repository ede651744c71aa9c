#pragma once

#include <memory>

namespace GUI
{

class ImageDisplayPanel;
class ImageDisplayPanelRenderer;

/// Observer of an image display panel. Every notification has an empty
/// default and receives the panel first. A listener registers with a flag
/// mask: 0x01 image size, 0x08 crop rectangle and window resized, 0x10
/// rotation and view, 0x40 renderer, 0x80 overlays on or off; the image-scale
/// notification is never sent. Listeners detach themselves before they die.
class IDPUpdateListener
{
public:
  virtual ~IDPUpdateListener() = default;

  virtual void imageSizeChanged(ImageDisplayPanel*, int /*width*/, int /*height*/, double /*scale*/) {}
  virtual void cropRectChanged(ImageDisplayPanel*, double /*x*/, double /*y*/, double /*width*/, double /*height*/,
                               bool /*final*/)
  {
  }
  virtual void rotationChanged(ImageDisplayPanel*, double /*angle*/, int /*final*/) {}
  virtual void windowResized(ImageDisplayPanel*, int /*clientWidth*/, int /*clientHeight*/, int /*width*/,
                             int /*height*/)
  {
  }
  virtual void viewChanged(ImageDisplayPanel*, double /*scrollX*/, double /*scrollY*/, double /*imageScale*/,
                           double /*zoom*/, double /*scale*/)
  {
  }
  virtual void imageScaleChanged(ImageDisplayPanel*, double /*imageScale*/) {}
  virtual void rendererChanged(ImageDisplayPanel*, std::shared_ptr<ImageDisplayPanelRenderer> /*renderer*/) {}
  virtual void overlaysEnabledChanged(ImageDisplayPanel*, bool /*enabled*/) {}
};

} // namespace GUI
