#pragma once

#include <memory>

namespace GUI
{

class BasicColourAdjustModel;
class ColourMappingPanelModel;
class ColourMappingRowList;
class ImageDisplayPanel;
class ImageProject;

/// What the wizard's correction pages work on: the open image's project, the
/// main window's window-free models (the colour adjustments, the colour
/// mapping rows and the mapping panel's model, which owns the selection the
/// region picking follows) and the display the user draws on. Everything
/// belongs to the main window and outlives the wizard; any pointer may be
/// null.
struct WizardContext
{
    std::shared_ptr<ImageProject> project;
    BasicColourAdjustModel* colourAdjust = nullptr;
    ColourMappingRowList* mappings = nullptr;
    ColourMappingPanelModel* mappingPanel = nullptr;
    ImageDisplayPanel* display = nullptr;
};

} // namespace GUI
