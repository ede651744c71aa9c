#pragma once

#include <list>
#include <memory>
#include <string>

namespace GUI
{

class DisplayOverlay;
class GECoordinateConverter;
class GEGesture;
class GEKeyboard;
class GEMousePointer;
class GEWindowEventEmitter;
class GestureEngine;
class GestureGUIEngineLayer;

/// Installs the tool layers of one display window into its `GestureEngine`
/// and `DisplayOverlay`, all parts of a layer together, and decides which
/// mouse pointer the window shows when several handlers ask during one mouse
/// event: the highest priority wins, the first non-empty request among
/// equals, and a pointer stays until a request of priority 1 or more (or of
/// priority 0 while none is stored) replaces it.
///
/// Layer lists are newest first. When constructed on a gesture engine it
/// becomes that engine's (and its mouse's) GUI engine and gives it its own
/// display overlay; its destructor clears both and tells every installed
/// layer that it is no longer installed. GUI thread only.
class GestureGUIEngine
{
public:
    /// Either argument may be empty.
    GestureGUIEngine(std::shared_ptr<GestureEngine> gestureEngine, std::shared_ptr<DisplayOverlay> displayOverlay);
    GestureGUIEngine(const GestureGUIEngine&) = delete;
    GestureGUIEngine& operator=(const GestureGUIEngine&) = delete;
    virtual ~GestureGUIEngine();

    virtual void refresh(bool now);
    /// Installs overlay, interpreters (creating their gestures on first use)
    /// and handlers. Errors of the gesture engine propagate after the steps
    /// done so far; nothing is rolled back. A null layer is ignored.
    virtual void addLayer(const std::shared_ptr<GestureGUIEngineLayer>& layer, bool onTop);
    /// Uninstalls all parts of the layer; true when it was installed here.
    virtual bool removeLayer(const std::shared_ptr<GestureGUIEngineLayer>& layer);
    /// Draws the display overlay; the panel calls it with its context current.
    virtual void drawOverlays(int windowWidth, int windowHeight, double scrollX, double scrollY, double scale,
                              double viewWidth, double viewHeight, const double* rotation, double centreX,
                              double centreY);
    /// A pointer request of priority 0..2 (above 2 counts as 2).
    virtual void setMousePointer(const std::shared_ptr<GEMousePointer>& pointer, int priority);
    /// The gesture engine's time, 0 without one.
    virtual int getTime();
    /// Puts the pointer on the window (empty: the default pointer).
    virtual void applyMousePointer(const std::shared_ptr<GEMousePointer>& pointer) = 0;

    /// Starts collecting pointer requests for one mouse dispatch.
    void beginMouseDispatch();
    /// Ends collecting and applies the winning pointer.
    void commitMousePointer();

    std::shared_ptr<GEGesture> findGesture(const std::string& name) const;
    std::shared_ptr<GEWindowEventEmitter> getWindowEventEmitter() const;
    std::shared_ptr<GEKeyboard> getKeyboard() const;
    std::shared_ptr<GECoordinateConverter> getCoordinateConverter() const;
    const std::shared_ptr<GestureEngine>& getGestureEngine() const { return gestureEngine; }
    const std::shared_ptr<DisplayOverlay>& getDisplayOverlay() const { return displayOverlay; }

    const std::shared_ptr<GEMousePointer>& getStoredPointer() const { return storedPointer; }
    int getStoredPriority() const { return storedPriority; }
    bool isCollecting() const { return collecting; }
    bool hasLayer(const std::shared_ptr<GestureGUIEngineLayer>& layer) const;
    int countLayers(bool onTopOnly) const;

private:
    std::shared_ptr<GEMousePointer> storedPointer;
    int storedPriority = 0;
    bool collecting = false;
    std::list<std::shared_ptr<GestureGUIEngineLayer>> normalLayers;
    std::list<std::shared_ptr<GestureGUIEngineLayer>> onTopLayers;
    std::shared_ptr<GestureEngine> gestureEngine;
    std::shared_ptr<DisplayOverlay> displayOverlay;
};

} // namespace GUI
