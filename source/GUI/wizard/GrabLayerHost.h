#pragma once

#include <memory>

namespace GUI
{

class GestureGUIEngineLayer;

/// Where the exposure page's grab layer goes while a grab runs: the display
/// the user draws on. The grab window knows nothing else of the display.
/// GUI thread only.
class GrabLayerHost
{
public:
    virtual ~GrabLayerHost() = default;

    /// With `installed`, puts `layer` on the display as its other tools are
    /// put there; without, takes it off again (nothing when it is not
    /// there).
    virtual void setGrabLayer(const std::shared_ptr<GestureGUIEngineLayer>& layer, bool installed) = 0;
};

} // namespace GUI
