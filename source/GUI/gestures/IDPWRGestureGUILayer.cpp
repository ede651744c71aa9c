#include "GUI/gestures/IDPWRGestureGUILayer.h"

#include "GUI/gestures/GEEventStatus.h"

namespace GUI
{
namespace
{
const int kSpace = 32;
const int kKeyH = 72;
} // namespace

int IDPWRMouseHandler::onMove(int /*windowId*/, int x, int y, int /*heldButtons*/, int /*time*/)
{
    renderer->setWindowCentre(static_cast<float>(x), static_cast<float>(y));
    return GES_SEEN;
}

int IDPWRMouseHandler::onBoundary(int /*windowId*/, bool /*entering*/, int /*x*/, int /*y*/, int /*heldButtons*/,
                                  int /*time*/)
{
    // Entering too: the pointer's first move puts the window where it is.
    renderer->setWindowCentre(kSeeThroughOffCanvas, kSeeThroughOffCanvas);
    return GES_SEEN;
}

int IDPWRKeyboardHandler::onKey(int /*windowId*/, int character, int modifiers, int /*rawKeyCode*/, int /*rawKeyFlags*/,
                                bool down, int /*time*/)
{
    if (modifiers != 0)
        return GES_IGNORED;
    if (character == kSpace) {
        renderer->setDisplayMode(down ? 1 : 0);
        return GES_TAKEN;
    }
    if (character == kKeyH) {
        if (down)
            renderer->hideOverlays();
        else
            renderer->showOverlays();
        return GES_TAKEN;
    }
    return GES_IGNORED;
}

IDPWRGestureGUILayer::IDPWRGestureGUILayer(IDPWindowRendererControl* renderer)
    : GestureGUIEngineLayer(nullptr, nullptr), mouseHandler(std::make_shared<IDPWRMouseHandler>(renderer)),
      keyboardHandler(std::make_shared<IDPWRKeyboardHandler>(renderer)), renderer(renderer)
{}

} // namespace GUI
