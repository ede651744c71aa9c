#pragma once

#include "foundation/EventListener.h"

#include <memory>

namespace GUI
{

class IDPRendererSuperControlPanel;
class ImageDisplayPanelRenderer;

/// Told which renderer the user selected in a renderer super control panel.
/// The display panel implements it by switching to that renderer. A listener
/// and its super control panels unlink themselves from each other when either
/// is destroyed.
class IDPRSCPUpdateListener : public EventListener<IDPRendererSuperControlPanel, IDPRSCPUpdateListener>
{
public:
    virtual void rendererSelected(std::shared_ptr<ImageDisplayPanelRenderer> renderer) = 0;
};

} // namespace GUI
