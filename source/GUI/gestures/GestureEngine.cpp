/*
 * Routes handler registration to the window, mouse and keyboard emitters and keeps the table of
 * gestures that are shared by name. The table is two maps that must change together: one leads
 * from a name to its gesture, the other from a gesture object to the name it was registered under.
 * Installing an interpreter looks up its gesture, creates and registers one if the name is new,
 * and then hands the interpreter over, so interpreters with the same gesture name meet in one
 * object.
 */
#include "GUI/gestures/GestureEngine.h"

#include "GUI/gestures/GEGesture.h"
#include "GUI/gestures/GEGestureInterpreter.h"
#include "GUI/gestures/GEKeyboard.h"
#include "GUI/gestures/GEMouse.h"
#include "GUI/gestures/GEWindowEventEmitter.h"
#include "GUI/gestures/GestureGUIEngine.h"
#include "foundation/Exception.h"

namespace GUI
{

GestureEngine::GestureEngine(std::shared_ptr<GECoordinateConverter> coordinateConverter,
                             std::shared_ptr<DisplayOverlay> displayOverlay,
                             std::shared_ptr<GEWindowEventEmitter> windowEmitter, std::shared_ptr<GEMouse> mouse,
                             std::shared_ptr<GEKeyboard> keyboard)
    : windowEmitter(std::move(windowEmitter)), mouse(std::move(mouse)), keyboard(std::move(keyboard)),
      displayOverlay(std::move(displayOverlay)), coordinateConverter(std::move(coordinateConverter))
{
    // The members are tested through `this` because the parameters of the same names have already
    // been moved from and are empty here.
    if (!this->mouse || !this->keyboard)
        throw Exception(ET_NULL_POINTER, "");
}

GestureEngine::~GestureEngine()
{
    // Gestures that somebody else still holds must not keep pointing here.
    for (auto& item : gesturesByName)
        item.second.gesture->forgetGestureEngine(this);
}

void GestureEngine::addWindowEventHandler(const std::shared_ptr<GEWindowEventHandler>& handler, bool onTop)
{
    if (windowEmitter)
        windowEmitter->addHandler(handler, onTop);
}

bool GestureEngine::removeWindowEventHandler(const std::shared_ptr<GEWindowEventHandler>& handler)
{
    return windowEmitter && windowEmitter->removeHandler(handler);
}

void GestureEngine::addMouseEventHandler(const std::shared_ptr<GEMouseEventHandler>& handler, bool onTop)
{
    mouse->addHandler(handler, onTop);
}

bool GestureEngine::removeMouseEventHandler(const std::shared_ptr<GEMouseEventHandler>& handler)
{
    return mouse->removeHandler(handler);
}

void GestureEngine::addKeyboardEventHandler(const std::shared_ptr<GEKeyboardEventHandler>& handler, bool onTop)
{
    keyboard->addHandler(handler, onTop);
}

bool GestureEngine::removeKeyboardEventHandler(const std::shared_ptr<GEKeyboardEventHandler>& handler)
{
    return keyboard->removeHandler(handler);
}

void GestureEngine::setMousePointer(const std::shared_ptr<GEMousePointer>& pointer, int priority)
{
    if (guiEngine)
        guiEngine->setMousePointer(pointer, priority);
}

int GestureEngine::addGesture(const std::shared_ptr<GEGesture>& gesture)
{
    if (!gesture || namesByGesture.count(gesture.get()) != 0)
        return -1;
    const std::string name = gesture->getName();
    if (gesturesByName.count(name) != 0)
        return -1;
    // An id is taken only after both checks have passed, so a refused gesture uses up no number:
    // the first accepted one gets 0, a duplicate gets -1, and the next accepted one gets 1.
    const int id = nextGestureId++;
    gesturesByName.emplace(name, GestureEntry{id, name, gesture});
    namesByGesture.emplace(gesture.get(), name);
    gesture->setGestureEngine(this, true);
    return id;
}

std::shared_ptr<GEGesture> GestureEngine::findGesture(const std::string& name) const
{
    auto it = gesturesByName.find(name);
    return it == gesturesByName.end() ? nullptr : it->second.gesture;
}

bool GestureEngine::removeGesture(const std::shared_ptr<GEGesture>& gesture)
{
    if (!gesture)
        return false;
    auto it = namesByGesture.find(gesture.get());
    if (it == namesByGesture.end())
        return false;
    // Keep the gesture alive while it detaches: the table may hold the last
    // reference.
    std::shared_ptr<GEGesture> held = gesture;
    // The name recorded at registration is the key, not what `getName` returns now, so both maps
    // lose the same entry. This line must come before the next one, which destroys the string that
    // `it` refers to.
    gesturesByName.erase(it->second);
    namesByGesture.erase(it);
    // A gesture that has since been attached to another engine is left attached there. The table
    // entries are already gone, so a call back into `removeGesture` during detaching would find
    // nothing and return false.
    if (held->getGestureEngine() == this)
        held->setGestureEngine(nullptr, false);
    return true;
}

void GestureEngine::installGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>& interpreter, bool onTop)
{
    if (!interpreter)
        throw Exception(ET_NULL_POINTER, "");
    std::shared_ptr<GEGesture> gesture = findGesture(interpreter->getGestureName());
    if (!gesture) {
        gesture = interpreter->createGesture();
        if (!gesture)
            throw Exception(ET_UNKNOWN, "Could not generate a gesture object");
        addGesture(gesture);
    }
    gesture->addGestureInterpreter(interpreter, onTop);
}

void GestureEngine::uninstallGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>& interpreter)
{
    if (!interpreter)
        throw Exception(ET_NULL_POINTER, "");
    if (std::shared_ptr<GEGesture> gesture = findGesture(interpreter->getGestureName()))
        gesture->removeGestureInterpreter(interpreter);
}

} // namespace GUI
