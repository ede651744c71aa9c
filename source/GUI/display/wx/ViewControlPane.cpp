/*
 * Adds the view control panel to the frame in two steps. contribute registers a description with a
 * factory, and attach later wires up the panel which that factory made. The factory must therefore
 * have run before attach or setImageControlsEnabled, since both use the stored pointer unchecked.
 */
#include "GUI/display/wx/ViewControlPane.h"

#include "GUI/display/wx/IDPRendererSuperControlPanel.h"
#include "GUI/display/wx/IDPWindowRenderer.h"

#include <wx/aui/framemanager.h>

namespace GUI
{

void ViewControlPane::contribute(FrameSeam& seam)
{
    PaneContribution pane;
    pane.name = "ViewControlPanel";
    pane.caption = "View Control Panel";
    pane.viewLabel = "View Control Panel";
    pane.viewHelp = "Show/hide the view control panel";
    pane.proportion = 120000;
    // The lambda captures this, so this object must still exist when the factory is called.
    pane.make = [this](wxWindow* frame, int id) {
        panel = new IDPRendererSuperControlPanel(frame, id, "panel");
        return static_cast<wxWindow*>(panel);
    };
    seam.addPane(10, std::move(pane));
}

void ViewControlPane::attach(const FrameParts& parts)
{
    if (parts.dock)
        panel->setPaneInfo(&parts.dock->GetPane(panel));
    panel->connectToDisplayPanel(parts.display);
    auto windowRenderer = std::make_shared<IDPWindowRenderer>();
    windowRenderer->setDisplayMode(0);
    panel->addRenderer(windowRenderer);
}

void ViewControlPane::setImageControlsEnabled(bool enabled)
{
    panel->Enable(enabled);
}

} // namespace GUI
