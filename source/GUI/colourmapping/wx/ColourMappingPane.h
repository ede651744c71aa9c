#pragma once

#include "GUI/common/wx/FrameSeam.h"

namespace GUI
{

class ColourMappingPanel;

/// The colour-mapping panel as a side pane of the main frame (stored name
/// "ColourMappingPanel", third in the side column): its list picks regions
/// on the frame's display, it hears the project, shows the open image's
/// picture, feeds the frame's colour controller and preview, and ends an
/// editor visit before the image goes. GUI thread only.
class ColourMappingPane : public FrameSubsystem
{
public:
    void contribute(FrameSeam& seam) override;
    void attach(const FrameParts& parts) override;
    void colourControllerMade(const std::shared_ptr<ProcessingEngine::ColourAdjustController>& controller) override;
    void previewReady(RecalcEventListener* preview) override;
    void imageBuffersReady(ImageProject& project) override;
    void imageClosed() override;
    void setImageControlsEnabled(bool enabled) override;
    void finishEdits() override;
    void frameClosing() override;

    /// Null until the frame made the pane.
    ColourMappingPanel* getPanel() const { return panel; }

private:
    ColourMappingPanel* panel = nullptr;
    /// The frame's.
    std::weak_ptr<ImageProject> project;
};

} // namespace GUI
