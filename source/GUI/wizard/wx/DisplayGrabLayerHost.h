#pragma once

#include "GUI/wizard/GrabLayerHost.h"

namespace GUI
{

class ImageDisplayPanel;

/// The grab layer's place on the main window's image display. The display
/// must outlive it. GUI thread only.
class DisplayGrabLayerHost : public GrabLayerHost
{
public:
    explicit DisplayGrabLayerHost(ImageDisplayPanel* display) : display(display) {}

    void setGrabLayer(const std::shared_ptr<GestureGUIEngineLayer>& layer, bool installed) override;

private:
    ImageDisplayPanel* display;
};

} // namespace GUI
