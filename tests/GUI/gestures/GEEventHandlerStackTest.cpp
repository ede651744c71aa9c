/*
 * Drives GEEventHandlerStack with handlers whose answers are scripted, and checks the order of
 * calls, the status that comes back and the fallback flags. The dispatch tests fill a stack with
 * addHandler, send a mouse move through it and compare a shared log of handler names with the
 * expected walk. The status rules sit in one table: 0 leaves the event open, 1 and 2 raise the
 * result, and 3 ends the walk. Separate tests cover statuses outside that range, removal from the
 * two lists, and a stack that changes while it is being walked.
 */
#include "GUI/gestures/GEEventHandlerStack.h"

#include "GUI/gestures/GEGesture.h"
#include "GUI/gestures/GEInputEventDispatchers.h"
#include "GUI/gestures/GEMouseEventHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace GUI;

namespace
{

/// A move handler that logs its name (with "*" when its fallback flag is set
/// during the call) and answers from its script.
class ScriptedHandler : public GEMouseEventHandler
{
public:
    // The log is borrowed and shared by the handlers of a test, so one vector records the order of
    // calls across them. It must outlive the last dispatch.
    ScriptedHandler(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}

    // A fallback call answers with fallbackResult at once: it neither asks again nor runs onCall.
    // An ordinary call may raise the flag and still returns result, so a script can combine a
    // fallback request with any status.
    int onMove(int, int, int, int, int) override
    {
        log->push_back(name + (isFallbackRequested() ? "*" : ""));
        if (isFallbackRequested())
            return fallbackResult;
        if (wantsFallback)
            requestFallback();
        // Runs in the middle of the stack's walk, which lets a test change the stack during a
        // dispatch.
        if (onCall)
            onCall();
        return result;
    }

    std::string name;
    std::vector<std::string>* log;
    int result = 0;
    bool wantsFallback = false;
    int fallbackResult = 0;
    std::function<void()> onCall;
};

/// A scripted handler that is also a gesture, so it is still called after an
/// event was taken.
class ScriptedGesture : public ScriptedHandler, public GEGesture
{
public:
    ScriptedGesture(std::string name, std::vector<std::string>* log)
        : ScriptedHandler(name, log), GEGesture(name, nullptr)
    {}
    // This and the overrides below are stubs that make the class concrete; the dispatch tests need
    // only its gesture type.
    void addGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>&, bool) override {}
    bool removeGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>&) override { return false; }
    int countGestureInterpreters(bool, bool) const override { return 0; }
    bool hasGestureInterpreter(const std::shared_ptr<GEGestureInterpreter>&) const override { return false; }
    void attachHandlers(GestureEngine*, bool) override {}
    void detachHandlers(GestureEngine*) override {}
};

struct HandlerScript
{
    const char* name;
    bool gesture;
    bool onTop;
    int result;
    bool wantsFallback;
    bool enabled;
    int fallbackResult;
};

struct DispatchCase
{
    const char* name;
    std::vector<HandlerScript> handlers; // added in this order
    int expectedStatus;
    std::vector<std::string> expectedCalls;
    std::vector<std::string> flagsLeftSet; // handlers whose fallback flag stays set
};

// In the row with five handlers, A returns 2, so B, which is no gesture, is skipped; C is a
// gesture and is called, but its 1 does not lower the 2; D returns 3, so E is never reached. With
// two fallback requests and a walk that ends at 0, only A is called again, and its fallback answer
// 2 becomes the status. A single 1 from another handler is enough to cancel the fallback. The 7 is
// returned because the only handler after B is disabled.
const std::vector<DispatchCase> kDispatchCases = {
    {"OnTopInAddOrderThenNormalNewestFirst",
     {{"P", false, true, 0, false, true, 0},
      {"Q", false, true, 0, false, true, 0},
      {"R", false, false, 0, false, true, 0},
      {"S", false, false, 0, false, true, 0}},
     0,
     {"P", "Q", "S", "R"},
     {}},
    {"IgnoredDoesNotLowerSeen",
     {{"A", false, true, 1, false, true, 0},
      {"B", false, true, 0, false, true, 0},
      {"C", false, true, 2, false, true, 0}},
     2,
     {"A", "B", "C"},
     {}},
    {"TakenSkipsNonGesturesAndGestureStopEndsWalk",
     {{"A", false, true, 2, false, true, 0},
      {"B", false, true, 0, false, true, 0},
      {"C", true, true, 1, false, true, 0},
      {"D", true, true, 3, false, true, 0},
      {"E", true, true, 0, false, true, 0}},
     3,
     {"A", "C", "D"},
     {}},
    {"FirstFallbackRequestIsCalledAgain",
     {{"A", false, true, 0, true, true, 2}, {"B", false, true, 0, true, true, 0}},
     2,
     {"A", "B", "A*"},
     {}},
    {"FallbackNotCalledWhenSomebodySawTheEvent",
     {{"A", false, true, 0, true, true, 0},
      {"B", false, true, 0, true, true, 0},
      {"C", false, true, 1, false, true, 0}},
     1,
     {"A", "B", "C"},
     {}},
    {"DisabledHandlersAreSkippedAndNeverFallBack",
     {{"A", false, true, 0, true, false, 0}, {"B", false, true, 0, false, true, 0}},
     0,
     {"B"},
     {}},
    {"InvalidStatusOfLastHandlerIsReturned",
     {{"A", false, true, 0, false, true, 0},
      {"B", false, true, 7, false, true, 0},
      {"C", false, true, 0, false, false, 0}},
     7,
     {"A", "B"},
     {}},
    {"StopOfLastHandlerIsReturned", {{"A", false, false, 3, false, true, 0}}, 3, {"A"}, {}},
    {"EmptyStack", {}, 0, {}, {}},
};

} // namespace

TEST(GEEventHandlerStack, Dispatch_FollowsTheStatusTable)
{
    for (const DispatchCase& row : kDispatchCases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> log;
        GEEventHandlerStack<GEMouseEventHandler> stack;
        std::vector<std::shared_ptr<ScriptedHandler>> handlers;
        for (const HandlerScript& script : row.handlers) {
            // Both branches end up as a ScriptedHandler pointer, so the stack has to find out for
            // itself which handlers are gestures.
            std::shared_ptr<ScriptedHandler> handler = script.gesture
                                                           ? std::make_shared<ScriptedGesture>(script.name, &log)
                                                           : std::make_shared<ScriptedHandler>(script.name, &log);
            handler->result = script.result;
            handler->wantsFallback = script.wantsFallback;
            handler->fallbackResult = script.fallbackResult;
            // The qualified name selects setEnabled as seen from GEMouseEventHandler and bypasses
            // virtual dispatch.
            handler->GEMouseEventHandler::setEnabled(script.enabled);
            stack.addHandler(handler, script.onTop);
            handlers.push_back(handler);
        }
        // The scripted handlers ignore all five event values, so the numbers have no influence on
        // the outcome.
        GEMouseMoveEventDispatcher dispatcher(1, 0, 0, 0, 0);
        EXPECT_EQ(stack.dispatch(dispatcher), row.expectedStatus);
        EXPECT_EQ(log, row.expectedCalls);
        // Flags must be down after every completed dispatch, whether the fallback was called, was
        // cancelled or was never requested.
        for (const auto& handler : handlers)
            EXPECT_FALSE(handler->isFallbackRequested()) << handler->name;
    }
}

// An invalid status is refused only when a further handler is due. A's 7 is recorded and the
// exception comes before B is called, so the log holds A alone.
TEST(GEEventHandlerStack, Dispatch_ThrowsWhenAnInvalidStatusReachesAnotherHandler)
{
    std::vector<std::string> log;
    GEEventHandlerStack<GEMouseEventHandler> stack;
    auto first = std::make_shared<ScriptedHandler>("A", &log);
    first->result = 7;
    auto second = std::make_shared<ScriptedHandler>("B", &log);
    stack.addHandler(first, true);
    stack.addHandler(second, true);
    GEMouseMoveEventDispatcher dispatcher(1, 0, 0, 0, 0);
    try {
        stack.dispatch(dispatcher);
        // Reached only if dispatch returns normally; FAIL then records the failure and leaves the
        // test.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "Invalid event status.");
    }
    EXPECT_EQ(log, (std::vector<std::string>{"A"}));
}

TEST(GEEventHandlerStack, Dispatch_InvalidStatusLeavesFallbackFlagUntilNextDispatch)
{
    std::vector<std::string> log;
    GEEventHandlerStack<GEMouseEventHandler> stack;
    auto asker = std::make_shared<ScriptedHandler>("A", &log);
    asker->wantsFallback = true;
    auto broken = std::make_shared<ScriptedHandler>("B", &log);
    broken->result = -4;
    // A third handler is needed here: were B the last one, its -4 would be returned instead of
    // raising the exception.
    auto last = std::make_shared<ScriptedHandler>("C", &log);
    stack.addHandler(asker, true);
    stack.addHandler(broken, true);
    stack.addHandler(last, true);
    GEMouseMoveEventDispatcher dispatcher(1, 0, 0, 0, 0);
    EXPECT_THROW(stack.dispatch(dispatcher), Exception);
    EXPECT_TRUE(asker->isFallbackRequested());

    // A makes no new request in the second dispatch, so a flag still set afterwards could only be
    // the one left over from the failed walk.
    broken->result = 0;
    asker->wantsFallback = false;
    EXPECT_EQ(stack.dispatch(dispatcher), 0);
    EXPECT_FALSE(asker->isFallbackRequested());
}

TEST(GEEventHandlerStack, RemoveHandler_SearchesNormalListFirstAndRefusesStrangers)
{
    std::vector<std::string> log;
    GEEventHandlerStack<GEMouseEventHandler> stack;
    auto twice = std::make_shared<ScriptedHandler>("T", &log);
    auto stranger = std::make_shared<ScriptedHandler>("X", &log);
    stack.addHandler(twice, true);
    // The same handler may stand in both lists and is then counted twice. Each removeHandler call
    // takes out one entry.
    stack.addHandler(twice, false);
    EXPECT_EQ(stack.countHandlers(false, false), 2);
    EXPECT_FALSE(stack.removeHandler(stranger));
    EXPECT_TRUE(stack.removeHandler(twice));
    EXPECT_EQ(stack.countHandlers(false, true), 1); // the on-top entry stayed
    EXPECT_EQ(stack.countHandlers(false, false), 1);
    // The remaining entry still exists but is disabled, so a count limited to enabled handlers
    // drops to 0.
    twice->GEMouseEventHandler::setEnabled(false);
    EXPECT_EQ(stack.countHandlers(true, false), 0);
}

TEST(GEEventHandlerStack, Dispatch_SurvivesAHandlerRemovingTheNextOne)
{
    std::vector<std::string> log;
    GEEventHandlerStack<GEMouseEventHandler> stack;
    auto first = std::make_shared<ScriptedHandler>("A", &log);
    auto second = std::make_shared<ScriptedHandler>("B", &log);
    auto third = std::make_shared<ScriptedHandler>("C", &log);
    stack.addHandler(first, true);
    stack.addHandler(second, true);
    stack.addHandler(third, true);
    std::weak_ptr<ScriptedHandler> watch = second;
    // Removes the next handler and the running one itself. The lambda goes through the weak
    // pointer because second is already empty when it runs, and it captures first by reference, so
    // the handler does not own itself.
    first->onCall = [&] {
        stack.removeHandler(watch.lock());
        stack.removeHandler(first);
    };
    // Leaves the stack as the only owner of B, so the expiry check below shows when the stack lets
    // go of it.
    second.reset();
    GEMouseMoveEventDispatcher dispatcher(1, 0, 0, 0, 0);
    EXPECT_EQ(stack.dispatch(dispatcher), 0);
    EXPECT_EQ(log, (std::vector<std::string>{"A", "C"}));
    EXPECT_TRUE(watch.expired()); // released once the walk ended
    EXPECT_EQ(stack.countHandlers(false, false), 1);
}
