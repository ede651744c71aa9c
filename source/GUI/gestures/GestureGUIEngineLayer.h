#pragma once

#include "GUI/display/IDPUpdateListener.h"
#include "foundation/EnableSharedFromThis.h"

#include <memory>
#include <vector>

namespace GUI
{

class DisplayOverlayLayer;
class GEGestureInterpreter;
class GEKeyboardEventHandler;
class GEMouseEventHandler;
class GEWindowEventHandler;
class GestureGUIEngine;

/// An on-image tool: its overlay layer, the gesture interpreters it uses and
/// its window, mouse and keyboard handlers, installed and removed together by
/// a `GestureGUIEngine`. Held by shared pointer; installed in at most one
/// engine at a time (installing it elsewhere removes it first).
///
/// The handler getters return an empty pointer in the base; a layer that has
/// a handler overrides the getter.
class GestureGUIEngineLayer : public IDPUpdateListener, public virtual EnableSharedFromThis<GestureGUIEngineLayer>
{
public:
    /// Either argument may be empty; the layer starts enabled.
    GestureGUIEngineLayer(std::shared_ptr<DisplayOverlayLayer> overlayLayer,
                          std::shared_ptr<GEGestureInterpreter> firstInterpreter);
    ~GestureGUIEngineLayer() override;

    /// Nothing when engine is the current one; otherwise the current engine
    /// (if any) removes this layer and repaints, then the new engine is stored
    /// and the display refreshed. The base ignores onTop.
    virtual void setGestureGUIEngine(GestureGUIEngine* engine, bool onTop);
    /// Repaints through the GUI engine, or else through the display overlay
    /// the overlay layer is in; otherwise nothing.
    virtual void refreshDisplay(bool now);
    virtual std::shared_ptr<DisplayOverlayLayer> getOverlayLayer() const;
    /// A copy of the interpreters, in the order of adding.
    virtual std::vector<std::shared_ptr<GEGestureInterpreter>> getGestures() const;
    virtual std::shared_ptr<GEWindowEventHandler> getWindowEventHandler();
    virtual std::shared_ptr<GEMouseEventHandler> getMouseEventHandler();
    virtual std::shared_ptr<GEKeyboardEventHandler> getKeyboardEventHandler();
    /// Stores the flag and passes it to the overlay layer, every interpreter
    /// and the mouse handler; the window and keyboard handlers keep running.
    virtual void setEnabled(bool enabled);

    /// Appends a non-empty interpreter; it reaches the gesture engine at the
    /// next installation.
    void addGesture(std::shared_ptr<GEGestureInterpreter> interpreter);

    GestureGUIEngine* getGestureGUIEngine() const { return guiEngine; }
    bool isEnabled() const { return enabled; }

private:
    GestureGUIEngine* guiEngine = nullptr;
    bool enabled = false;
    std::shared_ptr<DisplayOverlayLayer> overlayLayer;
    std::vector<std::shared_ptr<GEGestureInterpreter>> gestures;
};

} // namespace GUI
