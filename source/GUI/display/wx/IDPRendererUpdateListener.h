#pragma once

#include "foundation/EventListener.h"

namespace GUI
{

class ImageDisplayPanelRenderer;

/// An observer of a renderer's changes. What `value` and `data` carry is the
/// renderer's to say: the basic renderer sends its new display mode and a
/// null data pointer. Registrations are made with
/// `ImageDisplayPanelRenderer::addListener`; a listener and its renderers
/// unlink themselves from each other when either is destroyed.
class IDPRendererUpdateListener : public EventListener<ImageDisplayPanelRenderer, IDPRendererUpdateListener>
{
public:
    virtual void rendererUpdated(ImageDisplayPanelRenderer* renderer, int value, void* data) = 0;
};

} // namespace GUI
