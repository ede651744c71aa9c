#pragma once

#include <memory>

namespace GUI
{

class BasicColourAdjustModel;
class GrabLayerHost;
class ColourMappingPanelModel;
class ColourMappingRowList;
class ImageDisplayPanel;
class ImageProject;

/// What the wizard's correction pages work on: the open image's project, the
/// main window's window-free models (the colour adjustments, the colour
/// mapping rows and the mapping panel's model, which owns the selection the
/// region picking follows), the display the user draws on (the wizard keeps
/// off it) and where a grab puts its layer (without one, the wizard puts it
/// on `display`; a grab window keeps its host while it lives). Everything
/// else belongs to the main window and outlives the wizard; any pointer may
/// be null.
struct WizardContext
{
    std::weak_ptr<ImageProject> project; // the main window's alone
    BasicColourAdjustModel* colourAdjust = nullptr;
    ColourMappingRowList* mappings = nullptr;
    ColourMappingPanelModel* mappingPanel = nullptr;
    ImageDisplayPanel* display = nullptr;
    std::shared_ptr<GrabLayerHost> grabLayers;
};

} // namespace GUI
