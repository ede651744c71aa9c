#pragma once

#include "GUI/gestures/GEKeyboardEventHandler.h"
#include "GUI/gestures/GEMouseEventHandler.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"

#include <memory>

namespace GUI
{

/// What the see-through window's input handlers change on their renderer.
/// Implemented by `IDPWindowRenderer`; tests implement it by hand.
class IDPWindowRendererControl
{
public:
    virtual ~IDPWindowRendererControl() = default;

    /// The layer shown outside the see-through window (0 or 1).
    virtual void setDisplayMode(int mode) = 0;
    /// Moves the window's centre (window pixels, origin bottom left).
    virtual void setWindowCentre(float x, float y) = 0;
    virtual void hideOverlays() = 0;
    virtual void showOverlays() = 0;
};

/// The see-through window's centre while the pointer is off the canvas: far
/// outside every window.
constexpr float kSeeThroughOffCanvas = -2147483648.0f;

/// Follows the pointer: every move puts the window's centre there, entering
/// or leaving the canvas puts it off the canvas. Returns `GES_SEEN`, so the
/// layers below still see the pointer.
class IDPWRMouseHandler : public GEMouseEventHandler
{
public:
    explicit IDPWRMouseHandler(IDPWindowRendererControl* renderer) : renderer(renderer) {}
    int onMove(int windowId, int x, int y, int heldButtons, int time) override;
    int onBoundary(int windowId, bool entering, int x, int y, int heldButtons, int time) override;

private:
    IDPWindowRendererControl* renderer; // outlives the layer that owns this handler
};

/// SPACE (character 32) held swaps the layers (display mode 1 while down, 0
/// on release); H (character 72) held hides the overlays. Either with any
/// modifier, and every other key, is ignored (`GES_IGNORED`); the two keys
/// are taken (`GES_TAKEN`).
class IDPWRKeyboardHandler : public GEKeyboardEventHandler
{
public:
    explicit IDPWRKeyboardHandler(IDPWindowRendererControl* renderer) : renderer(renderer) {}
    int onKey(int windowId, int character, int modifiers, int rawKeyCode, int rawKeyFlags, bool down,
              int time) override;

private:
    IDPWindowRendererControl* renderer; // outlives the layer that owns this handler
};

/// The see-through renderer's gesture GUI layer: its mouse and keyboard
/// handlers, no overlay, no gestures, no window handler. Made and owned (by
/// shared pointer) by the renderer, which outlives it in every engine it is
/// installed in, since the renderer removes it on detaching.
class IDPWRGestureGUILayer : public GestureGUIEngineLayer
{
public:
    explicit IDPWRGestureGUILayer(IDPWindowRendererControl* renderer);

    std::shared_ptr<GEMouseEventHandler> getMouseEventHandler() override { return mouseHandler; }
    std::shared_ptr<GEKeyboardEventHandler> getKeyboardEventHandler() override { return keyboardHandler; }
    IDPWindowRendererControl* getRenderer() const { return renderer; }

private:
    std::shared_ptr<IDPWRMouseHandler> mouseHandler;
    std::shared_ptr<IDPWRKeyboardHandler> keyboardHandler;
    IDPWindowRendererControl* renderer;
};

} // namespace GUI
