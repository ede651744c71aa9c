/*
 * Checks how the GUI engine spreads the parts of a tool layer over the overlay, the emitters and
 * the gesture engine, takes them back, and settles which mouse pointer to show. FullLayer supplies
 * one part of each kind, and countParts() reads the resulting totals, so a test can compare the
 * state after adding with the state after removing. The pointer tests follow the course of a mouse
 * event: beginMouseDispatch(), then requests through setMousePointer(), then commitMousePointer().
 * The test GUI engine records what is finally applied.
 */
#include "GUI/gestures/GestureGUIEngine.h"

#include "GUI/gestures/GEGesture.h"
#include "GUI/gestures/GEInputEventDispatchers.h"
#include "GUI/gestures/GEMousePointer.h"
#include "GUI/gestures/GEWindowEventHandler.h"
#include "GUI/gestures/GGUIESelectRectGestureInterpreter.h"
#include "GUI/gestures/GestureGUIEngineLayer.h"
#include "GUI/gestures/GestureTestDoubles.h"

#include <gtest/gtest.h>

using namespace GUI;
using namespace GestureTest;

namespace
{

/// A tool layer with every part: overlay, one interpreter and window, mouse
/// and keyboard handlers.
class FullLayer : public GestureGUIEngineLayer
{
public:
    // The log is borrowed: the overlay keeps the bare pointer and writes to it when drawn, so the
    // vector must live at least as long as the drawing goes on.
    explicit FullLayer(std::vector<std::pair<std::string, double>>* log)
        : GestureGUIEngineLayer(std::make_shared<RecordingLayer>("overlay", log),
                                std::make_shared<GGUIESelectRectGestureInterpreter>(nullptr))
    {}
    std::shared_ptr<GEWindowEventHandler> getWindowEventHandler() override { return windowHandler; }
    std::shared_ptr<GEMouseEventHandler> getMouseEventHandler() override { return mouseHandler; }
    std::shared_ptr<GEKeyboardEventHandler> getKeyboardEventHandler() override { return keyboardHandler; }

    // Made once per layer, so that the getters return the same objects when the layer is added and
    // when it is removed. They are public so that a test can put in a handler of its own before
    // adding the layer.
    std::shared_ptr<GEWindowEventHandler> windowHandler = std::make_shared<GEWindowEventHandler>();
    std::shared_ptr<GEMouseEventHandler> mouseHandler = std::make_shared<GEMouseEventHandler>();
    std::shared_ptr<GEKeyboardEventHandler> keyboardHandler = std::make_shared<GEKeyboardEventHandler>();
};

/// What the emitters and the overlay hold.
struct Counts
{
    // mouseOnTop is a part of mouse, not an addition to it: 2 and 1 mean two handlers, one of them
    // on top.
    int overlays, mouse, mouseOnTop, keyboard, window, interpreters;
    bool operator==(const Counts& o) const
    {
        return overlays == o.overlays && mouse == o.mouse && mouseOnTop == o.mouseOnTop && keyboard == o.keyboard &&
               window == o.window && interpreters == o.interpreters;
    }
};

Counts countParts(EngineRig& rig)
{
    // The name is that of the gesture FullLayer's interpreter asks for. Before a first layer is
    // added there is no such gesture, and the interpreter count is then 0.
    std::shared_ptr<GEGesture> gesture = rig.engine->findGesture("SelectRect_left_c_cssi");
    return {rig.overlay->countOverlays(false),
            rig.mouse->getHandlerStack().countHandlers(false, false),
            rig.mouse->getHandlerStack().countHandlers(false, true),
            rig.keyboard->getHandlerStack().countHandlers(false, false),
            rig.windowEmitter->getHandlerStack().countHandlers(false, false),
            gesture ? gesture->countGestureInterpreters(false, false) : 0};
}

} // namespace

TEST(GestureGUIEngine, AddThenRemoveLayer_RestoresEveryList)
{
    EngineRig rig;
    std::vector<std::pair<std::string, double>> log;
    auto layer = std::make_shared<FullLayer>(&log);

    rig.gui->addLayer(layer, false);
    // The gesture's own handlers stand on top; the layer's went in normally.
    EXPECT_EQ(countParts(rig), (Counts{1, 2, 1, 1, 2, 1}));
    EXPECT_EQ(layer->getGestureGUIEngine(), rig.gui.get());
    // Being listed is half of it; the handler must also know its emitter, and lose that link on
    // removal.
    EXPECT_EQ(layer->mouseHandler->getEmitter(), rig.mouse);

    EXPECT_TRUE(rig.gui->removeLayer(layer));
    // Only the gesture stays registered, with its own handlers.
    EXPECT_EQ(countParts(rig), (Counts{0, 1, 1, 0, 1, 0}));
    EXPECT_EQ(layer->getGestureGUIEngine(), nullptr);
    EXPECT_EQ(layer->mouseHandler->getEmitter(), nullptr);
    // A layer that is not installed is reported with false rather than an exception.
    EXPECT_FALSE(rig.gui->removeLayer(layer));
}

TEST(GestureGUIEngine, Layers_AreNewestFirstWhileHandlersOnTopKeepAddOrder)
{
    EngineRig rig;
    std::vector<std::pair<std::string, double>> log;
    auto first = std::make_shared<FullLayer>(&log);
    auto second = std::make_shared<FullLayer>(&log);
    // FullLayer calls each overlay "overlay", so they are renamed to tell the log entries apart.
    // The cast relies on FullLayer having made a RecordingLayer.
    static_cast<RecordingLayer*>(first->getOverlayLayer().get())->name = "first";
    static_cast<RecordingLayer*>(second->getOverlayLayer().get())->name = "second";
    rig.gui->addLayer(first, true);
    rig.gui->addLayer(second, true);

    // Overlays: the newest is the top of the stack and is drawn last.
    rig.overlay->computeDrawOpacities();
    rig.overlay->drawLayers(10, 10, 0, 0, 1, 10, 10, nullptr, 0, 0);
    // An assertion that ends the test here, since the next lines index the log.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].first, "first");
    EXPECT_EQ(log[1].first, "second");

    // Keyboard handlers on top: called in the order the layers were added.
    std::vector<int> calls;
    struct Key : GEKeyboardEventHandler
    {
        Key(std::vector<int>* calls, int id) : calls(calls), id(id) {}
        // Returning 0 leaves the event untaken, so it goes on to the next handler and both ids get
        // recorded.
        int onSpecialKey(int, int, int, int, int, bool, int) override
        {
            calls->push_back(id);
            return 0;
        }
        std::vector<int>* calls;
        int id;
    };
    auto third = std::make_shared<FullLayer>(&log);
    auto fourth = std::make_shared<FullLayer>(&log);
    // Must be replaced before addLayer(), which registers the handler the layer returns at that
    // moment.
    third->keyboardHandler = std::make_shared<Key>(&calls, 3);
    fourth->keyboardHandler = std::make_shared<Key>(&calls, 4);
    // A rig of its own keeps the keyboard handlers of the first two layers out of the dispatch.
    EngineRig other;
    other.gui->addLayer(third, true);
    other.gui->addLayer(fourth, true);
    // A press of special key 25 without modifiers.
    GEKeyboardSpecialEventDispatcher dispatcher(1, 25, 0, 0, 0, true, 0);
    other.keyboard->getHandlerStack().dispatch(dispatcher);
    // The reverse of the overlays' order: there the newest layer is on top, here the layer added
    // first is asked first.
    EXPECT_EQ(calls, (std::vector<int>{3, 4}));
}

TEST(GestureGUIEngine, SetEnabled_LeavesWindowAndKeyboardHandlersRunning)
{
    std::vector<std::pair<std::string, double>> log;
    auto layer = std::make_shared<FullLayer>(&log);
    // The layer belongs to no engine here, so switching its parts has to work without one.
    layer->setEnabled(false);
    EXPECT_FALSE(layer->getOverlayLayer()->isEnabled());
    // The one interpreter given to the constructor.
    EXPECT_FALSE(layer->getGestures()[0]->isEnabled());
    EXPECT_FALSE(layer->mouseHandler->isEnabled());
    EXPECT_TRUE(layer->keyboardHandler->isEnabled());
    EXPECT_TRUE(layer->windowHandler->isEnabled());
}

TEST(GestureGUIEngine, AddLayer_MovesALayerFromAnotherEngine)
{
    EngineRig first, second;
    std::vector<std::pair<std::string, double>> log;
    auto layer = std::make_shared<FullLayer>(&log);
    first.gui->addLayer(layer, true);
    // There is no removeLayer() beforehand: adding a layer elsewhere has to take it out of its
    // former engine first.
    second.gui->addLayer(layer, false);
    EXPECT_FALSE(first.gui->hasLayer(layer));
    EXPECT_TRUE(second.gui->hasLayer(layer));
    // The parts must move along with the list entry, or the old window would go on sending keys to
    // a layer it no longer has.
    EXPECT_EQ(first.keyboard->getHandlerStack().countHandlers(false, false), 0);
    EXPECT_EQ(second.keyboard->getHandlerStack().countHandlers(false, false), 1);
    EXPECT_EQ(layer->getGestureGUIEngine(), second.gui.get());
}

TEST(GestureGUIEngine, Destruction_TellsEveryInstalledLayer)
{
    std::vector<std::pair<std::string, double>> log;
    auto layer = std::make_shared<FullLayer>(&log);
    {
        EngineRig rig;
        rig.gui->addLayer(layer, true);
        // Destroys the GUI engine alone. The gesture engine and the mouse live on in the rig, so
        // their links back to it can be seen to be cleared.
        rig.gui.reset();
        EXPECT_EQ(rig.engine->getGUIEngine(), nullptr);
        EXPECT_EQ(rig.mouse->getGUIEngine(), nullptr);
    }
    EXPECT_EQ(layer->getGestureGUIEngine(), nullptr);
    // A layer without an engine has nothing to repaint and must put up with the request.
    EXPECT_NO_THROW(layer->refreshDisplay(true));
}

TEST(GestureGUIEngine, PointerArbitration_FollowsPriorities)
{
    // The rows compare pointers by object identity, so three separate objects are enough.
    auto p = std::make_shared<GEMousePointer>(1);
    auto q = std::make_shared<GEMousePointer>(2);
    auto r = std::make_shared<GEMousePointer>(3);
    struct Request
    {
        std::shared_ptr<GEMousePointer> pointer;
        int priority;
    };
    struct Row
    {
        const char* name;
        std::shared_ptr<GEMousePointer> storedBefore; // left by the previous event
        std::vector<Request> requests;
        std::shared_ptr<GEMousePointer> applied;
    };
    // In the first row q at 2 displaces p at 1, but r, also at 2, does not displace q: an equal
    // priority comes too late. The exception is an empty request, which gives way to a later
    // pointer of its own priority. Against a stored p, priority 0 is too weak to change anything,
    // while an empty request at 1 clears it.
    const Row rows[] = {
        {"Highest priority wins", nullptr, {{p, 1}, {q, 2}, {r, 2}}, q},
        {"Priority above 2 counts as 2", nullptr, {{q, 7}, {r, 2}}, q},
        {"First non-empty among equals", nullptr, {{nullptr, 0}, {p, 0}}, p},
        {"Stored pointer survives a priority-0 request", p, {{q, 0}}, p},
        {"Empty request of priority 1 restores the default", p, {{nullptr, 1}}, nullptr},
        {"Nothing asked keeps the stored pointer", p, {}, p},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EngineRig rig;
        if (row.storedBefore) {
            // Runs one complete event beforehand, since a pointer is stored by being committed.
            rig.gui->beginMouseDispatch();
            rig.gui->setMousePointer(row.storedBefore, 2);
            rig.gui->commitMousePointer();
        }
        // The event under test starts here, with whatever the previous one left behind.
        rig.gui->beginMouseDispatch();
        for (const Request& request : row.requests)
            rig.gui->setMousePointer(request.pointer, request.priority);
        rig.gui->commitMousePointer();
        // For rows without a stored pointer the list was empty until now, so this entry must come
        // from the commit above, even where the result is null.
        EXPECT_EQ(rig.gui->applied.back(), row.applied);
    }
}

TEST(GestureGUIEngine, PointerRequestOutsideMouseEvent_IsAppliedAtOnce)
{
    EngineRig rig;
    auto p = std::make_shared<GEMousePointer>(1);
    auto q = std::make_shared<GEMousePointer>(2);
    rig.gui->beginMouseDispatch();
    rig.gui->setMousePointer(p, 1);
    rig.gui->commitMousePointer();
    // The event is over, so there is nothing to compete with and even priority 0 gets through. The
    // request enters by way of the gesture engine, which must pass it on to the GUI engine.
    rig.engine->setMousePointer(q, 0);
    EXPECT_EQ(rig.gui->applied.back(), q);
    // An immediate request changes what is shown but not what is stored: p remains, and the stored
    // priority reads 0 although p was asked for at 1.
    EXPECT_EQ(rig.gui->getStoredPointer(), p);
    EXPECT_EQ(rig.gui->getStoredPriority(), 0);
}
