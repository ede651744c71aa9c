#include "GUI/colourmapping/wx/ColourMappingPane.h"

#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/wx/ColourMappingPanel.h"
#include "GUI/project/ImageProject.h"
#include "foundation/MipMappedImage.h"

namespace GUI
{

void ColourMappingPane::contribute(FrameSeam& seam)
{
    PaneContribution pane;
    pane.name = "ColourMappingPanel";
    pane.caption = "Colour Mappings";
    pane.viewLabel = "Colour Mapping Panel";
    pane.viewHelp = "Show/hide the colour mapping panel";
    pane.proportion = 320000;
    pane.make = [this](wxWindow* frame, int id) {
        panel = new ColourMappingPanel(frame, id, "panel");
        return static_cast<wxWindow*>(panel);
    };
    seam.addPane(30, std::move(pane));
}

void ColourMappingPane::attach(const FrameParts& parts)
{
    panel->getList()->setImageDisplayPanel(parts.display);
    project = parts.project;
    if (const auto held = project.lock())
        held->addListener(panel);
}

void ColourMappingPane::colourControllerMade(
    const std::shared_ptr<ProcessingEngine::ColourAdjustController>& controller)
{
    panel->addColourAdjustController(controller);
}

void ColourMappingPane::previewReady(RecalcEventListener* preview)
{
    panel->addRecalcEventListener(preview);
}

void ColourMappingPane::imageBuffersReady(ImageProject& theProject)
{
    panel->setImage(theProject.getSourceImage());
}

void ColourMappingPane::imageClosed()
{
    panel->setImage(nullptr);
}

void ColourMappingPane::setImageControlsEnabled(bool enabled)
{
    panel->Enable(enabled);
}

void ColourMappingPane::finishEdits()
{
    // The editor's visit owns a sub-stack: it ends before the frame closes
    // the sub-stacks and empties the history, or the editor would later
    // close one that is not its own.
    if (panel)
        panel->endEditorVisit();
}

void ColourMappingPane::frameClosing()
{
    // An in-place weight editor would hand its value over once more as it
    // loses the focus to the going windows, with the picture's processing
    // gone.
    if (panel)
        panel->getList()->endInPlaceEditing();
    if (const auto held = project.lock())
        if (panel)
            held->removeListener(panel);
    project.reset();
}

} // namespace GUI
