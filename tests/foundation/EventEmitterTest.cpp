/*
 * Exercises the two-sided registration between an emitter and its listeners: both sides count
 * registrations, and removing one or destroying either side must take them off the other. The
 * listeners write their names to a shared log, so one comparison checks both the order and the
 * number of notifications. The later tests change the list from inside a notification, through the
 * action a listener runs after logging, and then fire again to see what the change left behind.
 */
#include "foundation/EventEmitter.h"

#include "foundation/Exception.h"
#include "foundation/EventListener.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace
{
// Declared ahead because the listener's base takes the emitter type as a template argument, while
// the emitter's base takes the listener type.
class TestEmitter;

class TestListener : public EventListener<TestEmitter, TestListener>
{
public:
    virtual void changed() {}
};

class TestEmitter : public EventEmitter<TestEmitter, TestListener>
{
public:
    void fire()
    {
        notifyListeners([](TestListener& listener) { listener.changed(); });
    }
};

using Log = std::vector<std::string>;

// Writes its name to a shared log when notified, then runs its action.
class NamedListener : public TestListener
{
public:
    NamedListener(std::string name, Log& log) : name(std::move(name)), log(log) {}

    void changed() override
    {
        // Logged before the action runs, so the log shows the listener even when the action takes
        // it off the list.
        log.push_back(name);
        if (action) {
            action();
        }
    }

    std::string name;
    // Held by reference, so the log must outlive the listener; the tests declare it first.
    Log& log;
    std::function<void()> action;
};

TEST(EventEmitter, NotifiesInOrderOfRegistrationAndTwiceForADoubleRegistration)
{
    Log log;
    TestEmitter emitter;
    NamedListener a("a", log);
    NamedListener b("b", log);
    emitter.addListener(&a);
    emitter.addListener(&b);
    emitter.addListener(&a);
    // Registrations are counted, not distinct emitters: a was added twice to one emitter, which
    // gives 2.
    EXPECT_EQ(a.getEmitterCount(), 2u);

    emitter.fire();
    EXPECT_EQ(log, (Log{"a", "b", "a"}));

    // One removal takes one registration off each side.
    EXPECT_TRUE(emitter.removeListener(&a));
    EXPECT_EQ(emitter.getListenerCount(), 2u);
    EXPECT_EQ(a.getEmitterCount(), 1u);
    log.clear();
    emitter.fire();
    // Of a, b, a the later a was taken off; removing the earlier one would have left b, a.
    EXPECT_EQ(log, (Log{"a", "b"}));
}

TEST(EventEmitter, RemovingAListenerThatWasNeverAddedChangesNothing)
{
    Log log;
    TestEmitter emitter;
    TestEmitter other;
    NamedListener stranger("stranger", log);
    // Gives the stranger one real registration elsewhere, which a removal that lowered its count
    // without finding it would spoil.
    other.addListener(&stranger);

    EXPECT_FALSE(emitter.removeListener(&stranger)); // empty list
    NamedListener member("member", log);
    emitter.addListener(&member);
    EXPECT_FALSE(emitter.removeListener(&stranger));

    EXPECT_EQ(emitter.getListenerCount(), 1u);
    EXPECT_EQ(stranger.getEmitterCount(), 1u);
    other.fire();
    EXPECT_EQ(log, (Log{"stranger"}));
}

TEST(EventEmitter, RefusesANullListener)
{
    TestEmitter emitter;
    try {
        emitter.addListener(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(e.getDetails(), "NULL pointer passed to EventEmitter::addListener");
    }
    EXPECT_EQ(emitter.getListenerCount(), 0u);
}

TEST(EventEmitter, DestroyedEmitterLeavesItsListenersFreeToDie)
{
    Log log;
    auto kept = std::make_unique<TestEmitter>();
    auto doomed = std::make_unique<TestEmitter>();
    auto a = std::make_unique<NamedListener>("a", log);
    auto b = std::make_unique<NamedListener>("b", log);
    doomed->addListener(a.get());
    // The double registration must go completely: a falls from 2 to 0, while b, known to both
    // emitters, falls from 2 to 1.
    doomed->addListener(a.get());
    doomed->addListener(b.get());
    kept->addListener(b.get());

    doomed.reset();
    EXPECT_EQ(a->getEmitterCount(), 0u);
    EXPECT_EQ(b->getEmitterCount(), 1u);

    kept->fire();
    EXPECT_EQ(log, (Log{"b"}));
    // Their destructors must not reach the dead emitter (the sanitizers watch).
    a.reset();
    b.reset();
    EXPECT_EQ(kept->getListenerCount(), 0u);
}

TEST(EventEmitter, DestroyedListenerLeavesEveryEmitter)
{
    Log log;
    TestEmitter emitters[3];
    NamedListener stays("stays", log);
    auto leaves = std::make_unique<NamedListener>("leaves", log);
    for (TestEmitter& emitter : emitters) {
        emitter.addListener(leaves.get());
        emitter.addListener(&stays);
    }
    // This emitter now holds leaves, stays, leaves, so the destructor has to take off both entries
    // for the count of 1 below.
    emitters[1].addListener(leaves.get());

    leaves.reset();
    for (TestEmitter& emitter : emitters) {
        EXPECT_EQ(emitter.getListenerCount(), 1u);
        emitter.fire();
    }
    EXPECT_EQ(log, (Log{"stays", "stays", "stays"}));
    EXPECT_EQ(stays.getEmitterCount(), 3u);
}

TEST(EventEmitter, ListenersMayChangeTheListDuringANotification)
{
    struct Scenario
    {
        const char* name;
        // Given the emitter and the listeners a, b, c (registered in this
        // order), returns the action that a takes when it is notified.
        std::function<std::function<void()>(TestEmitter&, std::unique_ptr<NamedListener>*)> actionOfA;
        // The round in which a acts: a listener removed or destroyed before its turn is missing
        // here, and one that re-adds itself is not told twice. The second round shows the list
        // that remains.
        Log firstRound;
        Log secondRound;
    };
    const Scenario scenarios[] = {
        {"a removes itself",
         [](TestEmitter& e, std::unique_ptr<NamedListener>* l) { return [&e, l] { e.removeListener(l[0].get()); }; },
         {"a", "b", "c"},
         {"b", "c"}},
        {"a removes c",
         [](TestEmitter& e, std::unique_ptr<NamedListener>* l) { return [&e, l] { e.removeListener(l[2].get()); }; },
         {"a", "b"},
         {"a", "b"}},
        {"a destroys b",
         [](TestEmitter&, std::unique_ptr<NamedListener>* l) { return [l] { l[1].reset(); }; },
         {"a", "c"},
         {"a", "c"}},
        {"a removes and re-adds itself",
         [](TestEmitter& e, std::unique_ptr<NamedListener>* l) {
             return [&e, l] {
                 // Re-adding puts a at the end of the list, hence a, b, c in the first round and
                 // b, c, a in the second.
                 e.removeListener(l[0].get());
                 e.addListener(l[0].get());
             };
         },
         {"a", "b", "c"},
         {"b", "c", "a"}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        Log log;
        TestEmitter emitter;
        std::unique_ptr<NamedListener> listeners[3] = {std::make_unique<NamedListener>("a", log),
                                                       std::make_unique<NamedListener>("b", log),
                                                       std::make_unique<NamedListener>("c", log)};
        for (auto& listener : listeners) {
            emitter.addListener(listener.get());
        }
        // Limits the action to the first round, so that the second only reports the list and does
        // not change it again.
        bool acted = false;
        const std::function<void()> action = scenario.actionOfA(emitter, listeners);
        listeners[0]->action = [&] {
            if (!acted) {
                acted = true;
                action();
            }
        };

        emitter.fire();
        EXPECT_EQ(log, scenario.firstRound);
        log.clear();
        emitter.fire();
        EXPECT_EQ(log, scenario.secondRound);
    }
}

TEST(EventEmitter, ListenerAddedDuringANotificationIsToldNextTime)
{
    Log log;
    TestEmitter emitter;
    NamedListener a("a", log);
    NamedListener late("late", log);
    a.action = [&] {
        // Keeps a from registering the late listener once more when the second round notifies a
        // again.
        if (late.getEmitterCount() == 0) {
            emitter.addListener(&late);
        }
    };
    emitter.addListener(&a);

    emitter.fire();
    EXPECT_EQ(log, (Log{"a"}));
    log.clear();
    emitter.fire();
    EXPECT_EQ(log, (Log{"a", "late"}));
}

TEST(EventEmitter, ListenerReplacedAtTheSameAddressDuringANotificationIsToldNextTime)
{
    Log log;
    TestEmitter emitter;
    NamedListener a("a", log);
    // Raw storage makes sure that the new listener gets exactly the address of the destroyed one,
    // which the heap would not promise.
    alignas(NamedListener) unsigned char slot[sizeof(NamedListener)];
    NamedListener* b = new (slot) NamedListener("b", log);
    NamedListener c("c", log);
    emitter.addListener(&a);
    emitter.addListener(b);
    emitter.addListener(&c);

    // a destroys b and makes a new listener in b's place, which registers:
    // a new listener at an address that the notification has not reached yet.
    NamedListener* replacement = nullptr;
    a.action = [&] {
        // In the second round the slot holds the replacement, so running this again would destroy
        // that one through the old pointer.
        if (!replacement) {
            b->~NamedListener();
            replacement = new (slot) NamedListener("new b", log);
            emitter.addListener(replacement);
        }
    };
    emitter.fire();
    ASSERT_EQ(static_cast<void*>(replacement), static_cast<void*>(slot));
    // An emitter that knew its pending listeners by address alone would tell the new one here, in
    // b's old turn.
    EXPECT_EQ(log, (Log{"a", "c"}));
    log.clear();
    emitter.fire();
    EXPECT_EQ(log, (Log{"a", "c", "new b"}));
    // Placement new leaves no owner to do this. It has to happen while the emitter and the log are
    // still alive.
    replacement->~NamedListener();
}

} // namespace
