/*
 * Adds a gesture layer to the image display or removes it again, doing nothing when display or
 * layer is null.
 */
#include "GUI/wizard/wx/DisplayGrabLayerHost.h"

#include "GUI/display/wx/ImageDisplayPanel.h"

namespace GUI
{

void DisplayGrabLayerHost::setGrabLayer(const std::shared_ptr<GestureGUIEngineLayer>& layer, bool installed)
{
    if (!display || !layer)
        return;
    if (installed)
        display->addGestureGUILayer(layer, false);
    else
        display->removeGestureGUILayer(layer);
}

} // namespace GUI
