#pragma once

#include "foundation/EnableSharedFromThis.h"

#include <memory>
#include <string>
#include <unordered_map>

namespace GUI
{

class DisplayOverlay;
class GECoordinateConverter;
class GEGesture;
class GEGestureInterpreter;
class GEKeyboard;
class GEKeyboardEventHandler;
class GEMouse;
class GEMouseEventHandler;
class GEMousePointer;
class GEWindowEventEmitter;
class GEWindowEventHandler;
class GestureGUIEngine;

/// The input side of one display window: its window, mouse and keyboard
/// emitters, its display overlay and coordinate converter, and the table of
/// named gestures that several tool layers share. Pointer requests go to the
/// `GestureGUIEngine` that adopted the engine, or are dropped.
///
/// Held by shared pointer; one per display window; GUI thread only. The
/// toolkit form supplies `getTime`.
class GestureEngine : public virtual EnableSharedFromThis<GestureEngine>
{
public:
    /// Throws `Exception` ET_NULL_POINTER (empty details) for an empty mouse or
    /// keyboard; the converter, overlay and window emitter may be empty.
    GestureEngine(std::shared_ptr<GECoordinateConverter> coordinateConverter,
                  std::shared_ptr<DisplayOverlay> displayOverlay, std::shared_ptr<GEWindowEventEmitter> windowEmitter,
                  std::shared_ptr<GEMouse> mouse, std::shared_ptr<GEKeyboard> keyboard);
    ~GestureEngine() override;

    /// The window forms expect a window emitter; without one they do nothing
    /// (add) or return false (remove).
    virtual void addWindowEventHandler(const std::shared_ptr<GEWindowEventHandler>& handler, bool onTop);
    virtual bool removeWindowEventHandler(const std::shared_ptr<GEWindowEventHandler>& handler);
    virtual void addMouseEventHandler(const std::shared_ptr<GEMouseEventHandler>& handler, bool onTop);
    virtual bool removeMouseEventHandler(const std::shared_ptr<GEMouseEventHandler>& handler);
    virtual void addKeyboardEventHandler(const std::shared_ptr<GEKeyboardEventHandler>& handler, bool onTop);
    virtual bool removeKeyboardEventHandler(const std::shared_ptr<GEKeyboardEventHandler>& handler);
    /// An empty pointer means the default pointer; priorities 0..2.
    virtual void setMousePointer(const std::shared_ptr<GEMousePointer>& pointer, int priority);
    /// Milliseconds since the engine was made; the last argument of every
    /// input event.
    virtual int getTime() = 0;

    const std::shared_ptr<GEWindowEventEmitter>& getWindowEventEmitter() const { return windowEmitter; }
    const std::shared_ptr<GEMouse>& getMouse() const { return mouse; }
    const std::shared_ptr<GEKeyboard>& getKeyboard() const { return keyboard; }
    const std::shared_ptr<DisplayOverlay>& getDisplayOverlay() const { return displayOverlay; }
    const std::shared_ptr<GECoordinateConverter>& getCoordinateConverter() const { return coordinateConverter; }

    /// Registers a gesture under its name and attaches it (its handlers go on
    /// top). Returns its id, or -1 when the object is already registered, when
    /// another gesture holds the name (nothing is attached then) or for null.
    int addGesture(const std::shared_ptr<GEGesture>& gesture);
    /// The gesture registered under the name, or empty.
    std::shared_ptr<GEGesture> findGesture(const std::string& name) const;
    /// Drops the entry and detaches the gesture; false when not registered.
    bool removeGesture(const std::shared_ptr<GEGesture>& gesture);
    int countGestures() const { return static_cast<int>(gesturesByName.size()); }

    /// Connects an interpreter to the gesture of its name, letting it create
    /// and register the gesture on first use. Throws `Exception`
    /// ET_NULL_POINTER for an empty interpreter and ET_UNKNOWN "Could not
    /// generate a gesture object" when the interpreter makes none; errors of
    /// the gesture (a wrong interpreter type) pass through.
    void installGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>& interpreter, bool onTop);
    /// Takes the interpreter from the gesture of its name, when one is
    /// registered; the gesture stays registered. Throws ET_NULL_POINTER for an
    /// empty interpreter.
    void uninstallGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>& interpreter);

    /// Called by the adopting `GestureGUIEngine` (and with null by its
    /// destructor).
    void setGUIEngine(GestureGUIEngine* engine) { guiEngine = engine; }
    GestureGUIEngine* getGUIEngine() const { return guiEngine; }
    void setDisplayOverlay(std::shared_ptr<DisplayOverlay> overlay) { displayOverlay = std::move(overlay); }

private:
    struct GestureEntry
    {
        int id;
        std::string name;
        std::shared_ptr<GEGesture> gesture;
    };

    std::shared_ptr<GEWindowEventEmitter> windowEmitter;
    std::shared_ptr<GEMouse> mouse;
    std::shared_ptr<GEKeyboard> keyboard;
    int nextGestureId = 0;
    // The gesture table, unique by name and by object.
    std::unordered_map<std::string, GestureEntry> gesturesByName;
    std::unordered_map<const GEGesture*, std::string> namesByGesture;
    std::shared_ptr<DisplayOverlay> displayOverlay;
    std::shared_ptr<GECoordinateConverter> coordinateConverter;
    GestureGUIEngine* guiEngine = nullptr;
};

} // namespace GUI
