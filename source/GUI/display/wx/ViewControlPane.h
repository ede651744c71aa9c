#pragma once

#include "GUI/common/wx/FrameSeam.h"

namespace GUI
{

class IDPRendererSuperControlPanel;

/// The view-control panel as the first side pane of the main frame (stored
/// name "ViewControlPanel"): it drives the frame's display, offers the
/// see-through window renderer and resizes its own pane when a renderer's
/// controls change. GUI thread only.
class ViewControlPane : public FrameSubsystem
{
public:
    void contribute(FrameSeam& seam) override;
    void attach(const FrameParts& parts) override;
    void setImageControlsEnabled(bool enabled) override;

    /// Null until the frame made the pane.
    IDPRendererSuperControlPanel* getPanel() const { return panel; }

private:
    IDPRendererSuperControlPanel* panel = nullptr;
};

} // namespace GUI
