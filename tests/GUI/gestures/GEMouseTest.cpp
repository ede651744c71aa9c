/*
 * Tests how a mouse emitter routes events to its handlers. Events inside a window go to the main
 * handler stack, while events with window id -1 go only to handlers that have captured the mouse.
 * Other tests cover the links a handler keeps to its emitter and converter, which addHandler sets
 * and removeHandler clears, and the pointer arbitration that surrounds each emission.
 */
#include "GUI/gestures/GEMouse.h"

#include "GUI/gestures/GestureTestDoubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GUI;
using namespace GestureTest;

namespace
{

/// Logs every mouse event it hears as "<name>:<event>".
class LoggingMouseHandler : public GEMouseEventHandler
{
public:
    LoggingMouseHandler(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}

    int onButton(int windowId, int action, int, int, int, int, int) override
    {
        log->push_back(name + ":button" + std::to_string(action) + "@" + std::to_string(windowId));
        return result;
    }
    int onMove(int windowId, int, int, int, int) override
    {
        log->push_back(name + ":move@" + std::to_string(windowId));
        return result;
    }
    int onBoundary(int, bool entering, int, int, int, int) override
    {
        log->push_back(name + (entering ? ":enter" : ":leave"));
        return result;
    }
    // Requests a fallback on the first call only; the fallback call itself is logged with a star
    // and does not ask again.
    int onCaptureLost(int) override
    {
        log->push_back(name + ":lost" + (isFallbackRequested() ? "*" : ""));
        if (wantsFallback && !isFallbackRequested())
            requestFallback();
        return 2; // never changes the emission's status
    }

    std::string name;
    std::vector<std::string>* log;
    // With 1 a handler reports the event without ending the walk, so the handlers after it are
    // still called.
    int result = 1;
    bool wantsFallback = false;
};

struct MouseFixture : public ::testing::Test
{
    // Declared before mouse, whose initializer uses it.
    std::shared_ptr<TestConverter> converter = std::make_shared<TestConverter>();
    std::shared_ptr<TestMouse> mouse = std::make_shared<TestMouse>(converter);
    std::vector<std::string> log;
};

} // namespace

// The handler would answer 1 and write to the log, so status 0 and an empty log both show that it
// was not called.
TEST_F(MouseFixture, EmitButton_OutsideWithoutCaptureReachesNobody)
{
    auto handler = std::make_shared<LoggingMouseHandler>("M", &log);
    mouse->addHandler(handler, false);
    EXPECT_EQ(mouse->emitButton(-1, 1, 0, 0, 5, 5, 10), 0);
    EXPECT_TRUE(log.empty());
}

// D is on top and therefore comes before M whenever both are called. The outside move reaches D
// alone, because M never captured the mouse.
TEST_F(MouseFixture, Capture_RoutesOutsideEventsToCaptureHandlersOnly)
{
    auto main = std::make_shared<LoggingMouseHandler>("M", &log);
    auto dragger = std::make_shared<LoggingMouseHandler>("D", &log);
    mouse->addHandler(main, false);
    mouse->addHandler(dragger, true);
    dragger->captureMouse();
    EXPECT_TRUE(mouse->captured);

    EXPECT_EQ(mouse->emitMove(-1, 1, 1, 1, 0), 1);
    EXPECT_EQ(mouse->emitMove(7, 1, 1, 1, 0), 1); // inside: the main stack, capturer included
    EXPECT_EQ(mouse->emitBoundary(7, false, 1, 1, 1, 0), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"D:move@-1", "D:move@7", "M:move@7", "D:leave", "M:leave"}));

    // After the release the capture stack has no one left, so an outside event goes back to status
    // 0.
    dragger->releaseMouse();
    EXPECT_FALSE(mouse->captured);
    EXPECT_EQ(mouse->releases, 1);
    EXPECT_EQ(mouse->emitButton(-1, 1, 0, 0, 5, 5, 10), 0);
}

// The handlers' answers have no effect here: A is called although B returned 2, and B still gets
// its fallback call although both returned 2.
TEST_F(MouseFixture, EmitCaptureLost_AlwaysZeroCallsEveryCapturerAndHonoursFallback)
{
    auto first = std::make_shared<LoggingMouseHandler>("A", &log);
    auto second = std::make_shared<LoggingMouseHandler>("B", &log);
    second->wantsFallback = true;
    mouse->addHandler(first, false);
    mouse->addHandler(second, false);
    first->captureMouse();
    second->captureMouse();
    EXPECT_EQ(mouse->emitCaptureLost(99), 0);
    // The capture stack is newest first: B, A, then B's fallback call.
    EXPECT_EQ(log, (std::vector<std::string>{"B:lost", "A:lost", "B:lost*"}));
    // Neither handler calls releaseMouse; losing the capture has to clear the stack and the
    // captured state by itself.
    EXPECT_TRUE(mouse->getCaptureStack().isEmpty());
    EXPECT_FALSE(mouse->captured);
}

TEST_F(MouseFixture, RemoveHandler_EmptiesEmitterAndConverterOnlyWhenAttached)
{
    auto handler = std::make_shared<LoggingMouseHandler>("M", &log);
    auto other = std::make_shared<TestMouse>(converter);
    other->addHandler(handler, false);
    // The handler belongs to the other mouse, so this removal must fail without touching its
    // emitter or converter.
    EXPECT_FALSE(mouse->removeHandler(handler));
    EXPECT_EQ(handler->getEmitter(), other);
    EXPECT_EQ(handler->getCoordinateConverter(), converter);

    EXPECT_TRUE(other->removeHandler(handler));
    EXPECT_EQ(handler->getEmitter(), nullptr);
    EXPECT_EQ(handler->getCoordinateConverter(), nullptr);
}

TEST_F(MouseFixture, AddHandler_MovesAHandlerFromAnotherEmitter)
{
    auto handler = std::make_shared<LoggingMouseHandler>("M", &log);
    // This mouse has no converter, so the one found on the handler at the end can only come from
    // the second addHandler.
    auto other = std::make_shared<TestMouse>(nullptr);
    other->addHandler(handler, true);
    // No removeHandler comes first: adding the handler here must also take it out of the other
    // mouse's stack, or it would hear events from both.
    mouse->addHandler(handler, false);
    EXPECT_EQ(other->getHandlerStack().countHandlers(false, false), 0);
    EXPECT_EQ(mouse->getHandlerStack().countHandlers(false, false), 1);
    EXPECT_EQ(handler->getEmitter(), mouse);
    EXPECT_EQ(handler->getCoordinateConverter(), converter);
}

TEST_F(MouseFixture, Emit_BracketsEveryDispatchForPointerArbitration)
{
    auto keyboard = std::make_shared<GEKeyboard>();
    auto engine = std::make_shared<TestGestureEngine>(converter, nullptr, nullptr, mouse, keyboard);
    auto overlay = std::make_shared<TestDisplayOverlay>();
    TestGUIEngine gui(engine, overlay);
    auto handler = std::make_shared<LoggingMouseHandler>("M", &log);
    mouse->addHandler(handler, false);
    mouse->emitMove(1, 0, 0, 0, 0);
    mouse->emitWheel(1, 0, 1.0f, 0, 0, 0, 0);
    // Nothing here calls gui directly, so the two entries come from the two emissions, one each.
    // The collecting state must be closed again after the last one.
    EXPECT_EQ(gui.applied.size(), 2u);
    EXPECT_FALSE(gui.isCollecting());
}
