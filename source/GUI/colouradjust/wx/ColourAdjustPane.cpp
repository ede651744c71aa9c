/*
 * Connects the colour-adjust panel to the frame by passing each frame event on to it. The panel
 * exists only after the frame has called the `make` function registered in contribute, and the
 * forwarding methods other than finishEdits use the pointer unchecked, so they must come later.
 */
#include "GUI/colouradjust/wx/ColourAdjustPane.h"

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"

namespace GUI
{

void ColourAdjustPane::contribute(FrameSeam& seam)
{
    PaneContribution pane;
    pane.name = "ColourAdjustPanel";
    pane.caption = "Colour Adjust";
    pane.viewLabel = "Colour Adjust Panel";
    pane.viewHelp = "Show/hide the colour adjust panel";
    pane.proportion = 400000;
    // The lambda captures this object, which must therefore still exist when the frame calls it.
    pane.make = [this](wxWindow* frame, int id) {
        panel = new BasicColourAdjustPanel(frame, id, "panel");
        return static_cast<wxWindow*>(panel);
    };
    seam.addPane(20, std::move(pane));
}

void ColourAdjustPane::attach(const FrameParts& parts)
{
    panel->attachToProject(parts.project.lock());
}

void ColourAdjustPane::colourControllerMade(const std::shared_ptr<ProcessingEngine::ColourAdjustController>& controller)
{
    panel->setColourAdjustController(controller);
}

void ColourAdjustPane::previewReady(RecalcEventListener* preview)
{
    panel->addRecalcEventListener(preview);
}

void ColourAdjustPane::setImageControlsEnabled(bool enabled)
{
    panel->Enable(enabled);
}

void ColourAdjustPane::finishEdits()
{
    if (panel)
        panel->commitPendingUndo();
}

} // namespace GUI
