/*
 * Checks how a gesture engine takes in gestures and interpreters, refuses unfit ones and lets go
 * of them again. Most tests build an EngineRig and watch the handler stacks of its mouse and
 * window emitter, because a registered gesture shows there as handlers of its own. Names tie the
 * parts together: a gesture's name follows from its constructor arguments, and an interpreter
 * joins the gesture registered under its name or has one made. Removing a gesture, or destroying
 * the engine, must also clear the gesture's link back to the engine.
 */
#include "GUI/gestures/GestureEngine.h"

#include "GUI/gestures/GEGestureImpl.h"
#include "GUI/gestures/GGUIESelectRectGesture.h"
#include "GUI/gestures/GGUIESelectRectGestureInterpreter.h"
#include "GUI/gestures/GestureTestDoubles.h"

#include <gtest/gtest.h>

using namespace GUI;
using namespace GestureTest;

namespace
{

/// An interpreter of the select-rectangle gesture that can fail to make it.
class BarrenInterpreter : public GGUIESelectRectGestureInterpreter
{
public:
    // Built like an ordinary interpreter, so it asks for the same gesture name; the null from
    // createGesture() is what sets off the failure.
    BarrenInterpreter() : GGUIESelectRectGestureInterpreter(nullptr) {}
    std::shared_ptr<GEGesture> createGesture() override { return nullptr; }
};

/// An interpreter of some other gesture family, for wrong-type errors.
class ForeignInterpreter : public GEGestureInterpreter
{
public:
    // Borrows the name of the select-rectangle gesture (0, true, 0). The engine therefore finds
    // that gesture already registered and hands it this interpreter, and the gesture has to reject
    // the type.
    ForeignInterpreter() : GEGestureInterpreter(GGUIESelectRectGesture::generateGestureName(0, true, 0)) {}
    int gestureOccurred(const std::shared_ptr<GEGesture>&, bool*, int) override { return 0; }
    std::shared_ptr<GEGesture> createGesture() override { return nullptr; }
};

} // namespace

TEST(GestureEngine, Construction_RefusesMissingMouseOrKeyboard)
{
    auto converter = std::make_shared<TestConverter>();
    auto mouse = std::make_shared<TestMouse>(converter);
    auto keyboard = std::make_shared<GEKeyboard>();
    // Pass 0 leaves out the mouse and pass 1 the keyboard. The other one is present, so the
    // exception can be put down to a single missing argument.
    for (int missing = 0; missing < 2; ++missing) {
        try {
            TestGestureEngine engine(converter, nullptr, nullptr, missing == 0 ? nullptr : mouse,
                                     missing == 1 ? nullptr : keyboard);
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
            EXPECT_FALSE(e.hasDetails());
        }
    }
    // The converter and the two arguments after it may be null; just the mouse and the keyboard
    // are required.
    EXPECT_NO_THROW(TestGestureEngine(nullptr, nullptr, nullptr, mouse, keyboard));
}

TEST(GestureEngine, AddGesture_RefusesTheSameObjectAndASecondHolderOfAName)
{
    EngineRig rig;
    auto gesture = std::make_shared<GGUIESelectRectGesture>(0, true, 0);
    // A non-negative result means the gesture was taken in, and -1 means it was refused.
    EXPECT_GE(rig.engine->addGesture(gesture), 0);
    EXPECT_EQ(rig.engine->addGesture(gesture), -1);

    // Equal constructor arguments give an equal name, so this is a different object competing for
    // a name already held.
    auto twin = std::make_shared<GGUIESelectRectGesture>(0, true, 0);
    EXPECT_EQ(rig.engine->addGesture(twin), -1);
    // A refusal must leave no trace: the twin gets no engine, and the mouse still has one handler
    // rather than two.
    EXPECT_EQ(twin->getGestureEngine(), nullptr);
    EXPECT_EQ(rig.mouse->getHandlerStack().countHandlers(false, false), 1);

    EXPECT_EQ(rig.engine->findGesture("SelectRect_left_c_cssi"), gesture);
    EXPECT_EQ(rig.engine->findGesture("SelectRect_nothing"), nullptr);
}

TEST(GestureEngine, RemoveGesture_DetachesItsHandlersOnce)
{
    EngineRig rig;
    auto gesture = std::make_shared<GGUIESelectRectGesture>(2, false, 1);
    rig.engine->addGesture(gesture);
    // With true as second argument countHandlers() counts just the handlers on top, which is where
    // a gesture puts its own.
    EXPECT_EQ(rig.mouse->getHandlerStack().countHandlers(false, true), 1);
    EXPECT_EQ(rig.windowEmitter->getHandlerStack().countHandlers(false, true), 1);
    EXPECT_EQ(gesture->getGestureConverter(), rig.converter);

    EXPECT_TRUE(rig.engine->removeGesture(gesture));
    // The engine no longer holds the gesture, so a repeated removal reports false and changes
    // nothing.
    EXPECT_FALSE(rig.engine->removeGesture(gesture));
    EXPECT_EQ(gesture->getGestureEngine(), nullptr);
    EXPECT_EQ(gesture->getGestureConverter(), nullptr);
    EXPECT_TRUE(rig.mouse->getHandlerStack().isEmpty());
    EXPECT_TRUE(rig.windowEmitter->getHandlerStack().isEmpty());
    EXPECT_EQ(rig.engine->countGestures(), 0);
}

TEST(GestureEngine, InstallGestureInterpreter_SharesOneGesturePerName)
{
    EngineRig rig;
    auto first = std::make_shared<GGUIESelectRectGestureInterpreter>(nullptr);
    auto second = std::make_shared<GGUIESelectRectGestureInterpreter>(nullptr);
    // The first install finds no gesture of that name and has one made; the second joins it. One
    // goes in normally and one on top, hence two interpreters in total and one on top.
    rig.engine->installGestureInterpreter(first, false);
    rig.engine->installGestureInterpreter(second, true);
    EXPECT_EQ(rig.engine->countGestures(), 1);
    std::shared_ptr<GEGesture> gesture = rig.engine->findGesture(first->getGestureName());
    ASSERT_NE(gesture, nullptr);
    EXPECT_EQ(gesture->countGestureInterpreters(false, false), 2);
    EXPECT_EQ(gesture->countGestureInterpreters(false, true), 1);
    // The gesture's own handlers went on top when it was made.
    EXPECT_EQ(rig.mouse->getHandlerStack().countHandlers(false, true), 1);

    rig.engine->uninstallGestureInterpreter(first);
    rig.engine->uninstallGestureInterpreter(second);
    EXPECT_EQ(gesture->countGestureInterpreters(false, false), 0);
    // Losing its last interpreter does not unregister a gesture, so a later install under this
    // name can use the same object.
    EXPECT_EQ(rig.engine->findGesture(first->getGestureName()), gesture);
}

TEST(GestureEngine, InstallGestureInterpreter_ReportsItsFailures)
{
    EngineRig rig;
    EXPECT_THROW(rig.engine->installGestureInterpreter(nullptr, true), Exception);
    EXPECT_THROW(rig.engine->uninstallGestureInterpreter(nullptr), Exception);
    try {
        // Must come before a working interpreter is installed. Once a gesture of this name exists,
        // createGesture() is not needed and this failure could not occur.
        rig.engine->installGestureInterpreter(std::make_shared<BarrenInterpreter>(), true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
        EXPECT_EQ(e.getTitle(), "An unknown error occurred");
        EXPECT_EQ(e.getDetails(), "Could not generate a gesture object");
    }

    // Registers the gesture that the foreign interpreter will run into.
    rig.engine->installGestureInterpreter(std::make_shared<GGUIESelectRectGestureInterpreter>(nullptr), true);
    try {
        rig.engine->installGestureInterpreter(std::make_shared<ForeignInterpreter>(), true);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        // The whole text is compared, so the spelling of the class name inside it is part of what
        // is expected.
        EXPECT_EQ(e.getDetails(), "INTERNAL ERROR: Gesture object passed to "
                                  "GUI::GEGestureImpl<class GUI::GGUIESelectRectGestureInterpreter>::"
                                  "addGestureInterpreter was of the wrong type.");
    }
}

TEST(GestureEngine, Destruction_LeavesSurvivingGesturesDetached)
{
    // Held outside the block, so that the gesture outlives the engine.
    auto gesture = std::make_shared<GGUIESelectRectGesture>(0, true, 0);
    {
        EngineRig rig;
        rig.engine->addGesture(gesture);
        EXPECT_NE(gesture->getGestureEngine(), nullptr);
    }
    EXPECT_EQ(gesture->getGestureEngine(), nullptr);
    // With the engine gone, a pointer request has nowhere to go and must be dropped quietly.
    EXPECT_NO_THROW(gesture->setMousePointer(nullptr, 1));
}
