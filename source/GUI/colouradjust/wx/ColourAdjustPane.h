#pragma once

#include "GUI/common/wx/FrameSeam.h"

namespace GUI
{

class BasicColourAdjustPanel;

/// The colour-adjust panel as a side pane of the main frame (stored name
/// "ColourAdjustPanel", second in the side column): it follows the open
/// image's project, feeds the frame's colour controller and preview, and
/// records a slider edit still under way before the image goes. GUI thread
/// only.
class ColourAdjustPane : public FrameSubsystem
{
public:
    void contribute(FrameSeam& seam) override;
    void attach(const FrameParts& parts) override;
    void colourControllerMade(const std::shared_ptr<ProcessingEngine::ColourAdjustController>& controller) override;
    void previewReady(RecalcEventListener* preview) override;
    void setImageControlsEnabled(bool enabled) override;
    void finishEdits() override;

    /// Null until the frame made the pane.
    BasicColourAdjustPanel* getPanel() const { return panel; }

private:
    BasicColourAdjustPanel* panel = nullptr;
};

} // namespace GUI
