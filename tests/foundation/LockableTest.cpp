/*
 * Pins down how Lockable behaves as a lock that a thread can hold shared or exclusively, can nest,
 * and can upgrade from shared to exclusive. Single-thread tests compare a snapshot of its counters
 * after each call. Tests with waiting threads post the call to a ThreadWorker, watch the waiter
 * count until the call really waits, and then put a time limit on its end. Ownership and shared
 * counts belong to a thread, so each lock is released, and each such count read, on the worker
 * concerned.
 */
#include "foundation/Lockable.h"

#include "foundation/Exception.h"
#include "support/ThreadWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
using namespace std::chrono_literals;

// Expected in full when a thread unlocks what it does not hold.
const char* const kNotLocked =
    "A thread is trying to unlock something that it didn't lock. Invalid use of Lockable::unlock";

// What the calling thread sees of a Lockable.
struct LockState
{
    // Holds of all threads together. Exclusive ownership counts as one however deep it is nested,
    // and the owner's shared locks are not added: three exclusive and two shared locks still give
    // 1.
    int holds;
    int depth;
    // Shared locks the exclusive owner has on the side. They become real holds when its last
    // exclusive lock goes.
    int pending;
    // Shared locks of the calling thread, whether they are real holds or pending ones.
    int threadShared;
    bool owned;

    bool operator==(const LockState& other) const
    {
        return holds == other.holds && depth == other.depth && pending == other.pending &&
               threadShared == other.threadShared && owned == other.owned;
    }
};

// gtest uses this to print both states when a comparison fails.
std::ostream& operator<<(std::ostream& out, const LockState& s)
{
    return out << "{holds " << s.holds << ", depth " << s.depth << ", pending " << s.pending << ", thread shared "
               << s.threadShared << ", owned " << s.owned << "}";
}

// Must run on the thread whose view is wanted, since the shared count and the ownership differ
// from thread to thread.
LockState stateOf(const Lockable& lockable)
{
    return {lockable.getHoldCount(), lockable.getExclusiveDepth(), lockable.getPendingSharedCount(),
            lockable.getThreadSharedCount(), lockable.isOwnedByThisThread()};
}

const LockState kFree{0, 0, 0, 0, false};

// Whether another thread can take the object exclusively at this moment (it
// gives the lock back at once). Proves that the counters match real holds.
bool writableElsewhere(Lockable& lockable)
{
    // A fresh thread is needed: the caller may hold the lock itself, and its own attempt would
    // then nest or upgrade instead of being refused.
    ThreadWorker other;
    return other.get<bool>([&] {
        if (!lockable.attemptLock(LT_EXCLUSIVE)) {
            return false;
        }
        lockable.unlock(LT_EXCLUSIVE);
        return true;
    });
}

enum class Action
{
    Lock,
    Attempt,
    Unlock
};

struct Step
{
    Action action;
    LockType type;
    // Expected view of the thread that made the call, right after it.
    LockState after;
    // In the tables below this is true only where the object is entirely free, since even one
    // shared hold keeps a writer out.
    bool writableElsewhere;
};

// The steps run in order on one new Lockable, so each expected state builds on the step before.
struct Scenario
{
    const char* name;
    std::vector<Step> steps;
};

std::string describe(const Step& step, std::size_t index)
{
    const char* action = step.action == Action::Lock ? "lock" : step.action == Action::Attempt ? "attempt" : "unlock";
    return "step " + std::to_string(index) + ": " + action + (step.type == LT_EXCLUSIVE ? " exclusive" : " shared");
}

TEST(Lockable, OneThreadNestsAndUpgradesAsTheStateMachineSays)
{
    // Common start of the first two scenarios. The shared locks taken by the owner only become
    // pending, so holds stays 1 and the end state is {1, 3, 2, 2, true}.
    const Step lockX3Shared2[] = {
        {Action::Lock, LT_EXCLUSIVE, {1, 1, 0, 0, true}, false},
        {Action::Lock, LT_EXCLUSIVE, {1, 2, 0, 0, true}, false},
        {Action::Lock, LT_EXCLUSIVE, {1, 3, 0, 0, true}, false},
        {Action::Lock, LT_SHARED, {1, 3, 1, 1, true}, false},
        {Action::Lock, LT_SHARED, {1, 3, 2, 2, true}, false},
    };
    auto startingWith = [&](std::vector<Step> rest) {
        std::vector<Step> steps(std::begin(lockX3Shared2), std::end(lockX3Shared2));
        steps.insert(steps.end(), rest.begin(), rest.end());
        return steps;
    };

    // The last exclusive unlock decides what remains. In the first scenario two shared locks are
    // pending, so {1, 1, 2, 2} turns into {2, 0, 0, 2}. In the second they are already gone, and
    // the same unlock frees the object. The third also goes the other way: upgrading {2, 0, 0, 2}
    // gives {1, 1, 2, 2}, with both holds pending behind one exclusive hold.
    const Scenario scenarios[] = {
        {"exclusive locks released first: the last one leaves two real shared holds",
         startingWith({
             {Action::Unlock, LT_EXCLUSIVE, {1, 2, 2, 2, true}, false},
             {Action::Unlock, LT_EXCLUSIVE, {1, 1, 2, 2, true}, false},
             {Action::Unlock, LT_EXCLUSIVE, {2, 0, 0, 2, false}, false},
             {Action::Unlock, LT_SHARED, {1, 0, 0, 1, false}, false},
             {Action::Unlock, LT_SHARED, kFree, true},
         })},
        {"shared locks released first: the last exclusive unlock frees the object",
         startingWith({
             {Action::Unlock, LT_SHARED, {1, 3, 1, 1, true}, false},
             {Action::Unlock, LT_SHARED, {1, 3, 0, 0, true}, false},
             {Action::Unlock, LT_EXCLUSIVE, {1, 2, 0, 0, true}, false},
             {Action::Unlock, LT_EXCLUSIVE, {1, 1, 0, 0, true}, false},
             {Action::Unlock, LT_EXCLUSIVE, kFree, true},
         })},
        {"exclusive lock while holding two shared gives them back afterwards",
         {
             {Action::Lock, LT_SHARED, {1, 0, 0, 1, false}, false},
             {Action::Lock, LT_SHARED, {2, 0, 0, 2, false}, false},
             {Action::Lock, LT_EXCLUSIVE, {1, 1, 2, 2, true}, false},
             {Action::Unlock, LT_EXCLUSIVE, {2, 0, 0, 2, false}, false},
             {Action::Unlock, LT_SHARED, {1, 0, 0, 1, false}, false},
             {Action::Unlock, LT_SHARED, kFree, true},
         }},
        {"attempts: the sole reader upgrades, the owner nests",
         {
             {Action::Attempt, LT_SHARED, {1, 0, 0, 1, false}, false},
             {Action::Attempt, LT_EXCLUSIVE, {1, 1, 1, 1, true}, false},
             {Action::Attempt, LT_SHARED, {1, 1, 2, 2, true}, false},
             {Action::Attempt, LT_EXCLUSIVE, {1, 2, 2, 2, true}, false},
             {Action::Unlock, LT_EXCLUSIVE, {1, 1, 2, 2, true}, false},
             {Action::Unlock, LT_SHARED, {1, 1, 1, 1, true}, false},
             {Action::Unlock, LT_EXCLUSIVE, {1, 0, 0, 1, false}, false},
             {Action::Unlock, LT_SHARED, kFree, true},
         }},
    };

    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        Lockable lockable;
        for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
            const Step& step = scenario.steps[i];
            SCOPED_TRACE(describe(step, i));
            switch (step.action) {
            case Action::Lock:
                lockable.lock(step.type);
                break;
            case Action::Attempt:
                // No other thread holds anything here, so each attempt in the tables must succeed.
                EXPECT_TRUE(lockable.attemptLock(step.type));
                break;
            case Action::Unlock:
                lockable.unlock(step.type);
                break;
            }
            EXPECT_EQ(stateOf(lockable), step.after);
            // The check gives the lock back before it returns, so the next step starts from the
            // state just compared.
            EXPECT_EQ(writableElsewhere(lockable), step.writableElsewhere);
        }
    }
}

TEST(Lockable, SharedCountsArePerThread)
{
    Lockable lockable;
    ThreadWorker other;
    lockable.lock(LT_SHARED);
    lockable.lock(LT_SHARED);
    other.run([&] { lockable.lock(LT_SHARED); });

    // Three holds in all, but only the two of this thread appear in its own count.
    EXPECT_EQ(stateOf(lockable), (LockState{3, 0, 0, 2, false}));
    EXPECT_EQ(other.get<int>([&] { return lockable.getThreadSharedCount(); }), 1);

    other.run([&] { lockable.unlock(LT_SHARED); });
    // The other thread has none left: a further unlock there is refused.
    EXPECT_THROW(other.run([&] { lockable.unlock(LT_SHARED); }), Exception);
    // The refused unlock must not have used up one of this thread's two holds, although the object
    // was still held shared.
    EXPECT_EQ(stateOf(lockable), (LockState{2, 0, 0, 2, false}));
    lockable.unlock(LT_SHARED);
    lockable.unlock(LT_SHARED);
    EXPECT_EQ(stateOf(lockable), kFree);
}

TEST(Lockable, AttemptLockRefusesWhatAnotherThreadHolds)
{
    struct Row
    {
        const char* name;
        LockType otherHolds;
        LockType attempted;
        bool expected;
    };
    const Row rows[] = {
        {"shared while another writes", LT_EXCLUSIVE, LT_SHARED, false},
        {"exclusive while another writes", LT_EXCLUSIVE, LT_EXCLUSIVE, false},
        {"exclusive while another reads", LT_SHARED, LT_EXCLUSIVE, false},
        {"shared while another reads", LT_SHARED, LT_SHARED, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Lockable lockable;
        ThreadWorker other;
        other.run([&] { lockable.lock(row.otherHolds); });

        // This worker holds nothing, so the result depends only on the other thread's lock and not
        // on nesting or upgrading.
        ThreadWorker attempter;
        EXPECT_EQ(attempter.get<bool>([&] { return lockable.attemptLock(row.attempted); }), row.expected);
        // A refused attempt must leave no trace in the thread's own count.
        EXPECT_EQ(attempter.get<int>([&] { return lockable.getThreadSharedCount(); }), row.expected ? 1 : 0);
        EXPECT_EQ(lockable.getHoldCount(), row.expected ? 2 : 1);

        if (row.expected) {
            attempter.run([&] { lockable.unlock(row.attempted); });
        }
        other.run([&] { lockable.unlock(row.otherHolds); });
        EXPECT_EQ(lockable.getHoldCount(), 0);
    }
}

TEST(Lockable, AttemptedUpgradeFailsWhenAnotherThreadAlsoReads)
{
    Lockable lockable;
    ThreadWorker other;
    other.run([&] { lockable.lock(LT_SHARED); });
    lockable.lock(LT_SHARED);

    // An upgrade by attempt needs the caller to be the only reader. Here there are two holds, one
    // of each thread.
    EXPECT_FALSE(lockable.attemptLock(LT_EXCLUSIVE));
    // Nothing was given up.
    EXPECT_EQ(stateOf(lockable), (LockState{2, 0, 0, 1, false}));
    EXPECT_EQ(other.get<int>([&] { return lockable.getThreadSharedCount(); }), 1);

    other.run([&] { lockable.unlock(LT_SHARED); });
    // Now this thread is the sole reader, so the same attempt succeeds and its shared lock becomes
    // pending.
    EXPECT_TRUE(lockable.attemptLock(LT_EXCLUSIVE));
    EXPECT_EQ(stateOf(lockable), (LockState{1, 1, 1, 1, true}));
    // This only brings the shared lock back; the object is free after the second unlock.
    lockable.unlock(LT_EXCLUSIVE);
    lockable.unlock(LT_SHARED);
    EXPECT_EQ(stateOf(lockable), kFree);
}

TEST(Lockable, WaitingWriterDoesNotBlockAnotherThreadsSharedUnlock)
{
    Lockable lockable;
    ThreadWorker reader;
    ThreadWorker writer;
    reader.run([&] { lockable.lock(LT_SHARED); });

    std::future<void> writing = writer.post([&] { lockable.lock(LT_EXCLUSIVE); });
    // Without this wait the reader could unlock before the writer has begun to wait, and the test
    // would show nothing.
    ASSERT_TRUE(eventually([&] { return lockable.getWaiterCount() == 1; }, 5s));
    // The limit is short because this check is expected to use all of it.
    EXPECT_FALSE(finishesWithin(writing, 50ms));

    // Posted, not run, so that an unlock that blocks shows up as a missed time limit.
    std::future<void> unlocking = reader.post([&] { lockable.unlock(LT_SHARED); });
    ASSERT_TRUE(finishesWithin(unlocking, 5s));
    // get passes on an exception stored in the future, which waiting alone would not reveal.
    unlocking.get();
    ASSERT_TRUE(finishesWithin(writing, 5s));
    writing.get();

    EXPECT_TRUE(writer.get<bool>([&] { return lockable.isOwnedByThisThread(); }));
    EXPECT_EQ(lockable.getHoldCount(), 1);
    EXPECT_EQ(lockable.getWaiterCount(), 0);
    writer.run([&] { lockable.unlock(LT_EXCLUSIVE); });
    EXPECT_EQ(stateOf(lockable), kFree);
}

TEST(Lockable, ReaderTakesAnotherSharedLockWhileAWriterWaits)
{
    Lockable lockable;
    ThreadWorker reader;
    ThreadWorker writer;
    reader.run([&] { lockable.lock(LT_SHARED); });
    std::future<void> writing = writer.post([&] { lockable.lock(LT_EXCLUSIVE); });
    ASSERT_TRUE(eventually([&] { return lockable.getWaiterCount() == 1; }, 5s));

    // Without reader preference this second read would wait behind the writer,
    // which waits for the first read: a deadlock.
    std::future<void> secondRead = reader.post([&] { lockable.lock(LT_SHARED); });
    // The second read must come through although the writer is still waiting.
    ASSERT_TRUE(finishesWithin(secondRead, 5s));
    secondRead.get();
    EXPECT_EQ(lockable.getHoldCount(), 2);

    // One of the two reads is left after this, so the writer must go on waiting.
    reader.run([&] { lockable.unlock(LT_SHARED); });
    EXPECT_FALSE(finishesWithin(writing, 50ms));
    // The last read goes, and only now may the writer enter.
    reader.run([&] { lockable.unlock(LT_SHARED); });
    ASSERT_TRUE(finishesWithin(writing, 5s));
    writing.get();
    writer.run([&] { lockable.unlock(LT_EXCLUSIVE); });
    EXPECT_EQ(lockable.getHoldCount(), 0);
}

TEST(Lockable, BlockingUpgradeWaitsForTheOtherReaderAndKeepsItsSharedLock)
{
    Lockable lockable;
    ThreadWorker upgrader;
    ThreadWorker reader;
    // Both workers read before the upgrade starts, so it cannot succeed at once.
    upgrader.run([&] { lockable.lock(LT_SHARED); });
    reader.run([&] { lockable.lock(LT_SHARED); });

    std::future<void> upgrading = upgrader.post([&] { lockable.lock(LT_EXCLUSIVE); });
    ASSERT_TRUE(eventually([&] { return lockable.getWaiterCount() == 1; }, 5s));
    // The upgrader gave its hold up while it waits; the reader's remains.
    EXPECT_EQ(lockable.getHoldCount(), 1);
    // Another thread cannot sneak in an upgrade while someone waits.
    EXPECT_FALSE(reader.get<bool>([&] { return lockable.attemptLock(LT_EXCLUSIVE); }));

    // The reader held the only remaining hold when its attempt was refused, so the refusal was due
    // to the waiting upgrader and not to a second reader.
    reader.run([&] { lockable.unlock(LT_SHARED); });
    ASSERT_TRUE(finishesWithin(upgrading, 5s));
    upgrading.get();
    // The shared lock from before the upgrade was given up while waiting, but it is back as a
    // pending one.
    EXPECT_EQ(upgrader.get<int>([&] { return lockable.getPendingSharedCount(); }), 1);
    EXPECT_EQ(upgrader.get<int>([&] { return lockable.getThreadSharedCount(); }), 1);

    upgrader.run([&] { lockable.unlock(LT_EXCLUSIVE); });
    // The exclusive unlock leaves one hold, the shared lock the upgrader began with.
    EXPECT_EQ(lockable.getHoldCount(), 1);
    EXPECT_EQ(lockable.getExclusiveDepth(), 0);
    upgrader.run([&] { lockable.unlock(LT_SHARED); });
    EXPECT_EQ(lockable.getHoldCount(), 0);
}

TEST(Lockable, UpgradedOwnersLastUnlockNeverWaitsForAWaitingWriter)
{
    Lockable lockable;
    ThreadWorker upgrader;
    ThreadWorker writer;
    upgrader.run([&] {
        lockable.lock(LT_SHARED);
        // The upgrader is the sole reader, so this succeeds and leaves one exclusive lock with one
        // shared lock pending.
        ASSERT_TRUE(lockable.attemptLock(LT_EXCLUSIVE));
    });
    std::future<void> writing = writer.post([&] { lockable.lock(LT_EXCLUSIVE); });
    ASSERT_TRUE(eventually([&] { return lockable.getWaiterCount() == 1; }, 5s));

    // The exclusive hold turns back into the upgrader's shared lock at once:
    // the waiting writer does not come in between, and the unlock does not
    // wait for it.
    std::future<void> unlocking = upgrader.post([&] { lockable.unlock(LT_EXCLUSIVE); });
    ASSERT_TRUE(finishesWithin(unlocking, 5s));
    unlocking.get();
    // {1, 1, 1, 1, true} has become {1, 0, 0, 1, false}: the hold changed its kind and was never
    // absent.
    EXPECT_EQ(upgrader.get<LockState>([&] { return stateOf(lockable); }), (LockState{1, 0, 0, 1, false}));
    EXPECT_FALSE(finishesWithin(writing, 50ms));
    EXPECT_EQ(lockable.getWaiterCount(), 1);

    // With the last shared hold gone, nothing keeps the writer out any longer.
    upgrader.run([&] { lockable.unlock(LT_SHARED); });
    ASSERT_TRUE(finishesWithin(writing, 5s));
    writing.get();
    writer.run([&] { lockable.unlock(LT_EXCLUSIVE); });
    EXPECT_EQ(lockable.getHoldCount(), 0);
}

TEST(Lockable, ThreadThatOnlyAttemptsNeverDeadlocksWithOneThatWaits)
{
    // Thread 1 holds B and takes A by attempts (shared, then upgrading);
    // thread 2 locks A, then B. With an unlock that gave A up and then waited
    // to read it again, thread 2 took A in between and waited for B: both
    // stuck within a few rounds.
    Lockable a;
    Lockable b;
    ThreadWorker attempter;
    ThreadWorker waiter;
    constexpr int kRounds = 300;
    std::future<void> attempting = attempter.post([&] {
        for (int round = 0; round < kRounds; ++round) {
            // This is the only lock the attempter waits for, and it holds nothing on a at that
            // moment.
            b.lock(LT_EXCLUSIVE);
            // If the waiter owns a, this fails at once. The attempter then releases b, which is
            // what the waiter may be waiting for.
            if (a.attemptLock(LT_SHARED)) {
                if (a.attemptLock(LT_EXCLUSIVE)) {
                    // Let thread 2 come to wait for A, as it would under load.
                    eventually([&] { return a.getWaiterCount() > 0; }, 2ms);
                    // Falls back to the shared lock taken above, so the shared unlock below is
                    // still due. It must not wait, because b is held here.
                    a.unlock(LT_EXCLUSIVE);
                }
                a.unlock(LT_SHARED);
            }
            b.unlock(LT_EXCLUSIVE);
        }
    });
    std::future<void> waiting = waiter.post([&] {
        for (int round = 0; round < kRounds; ++round) {
            // Takes the two objects in the opposite order to the attempter, which is what makes a
            // deadlock possible.
            a.lock(LT_EXCLUSIVE);
            b.lock(LT_EXCLUSIVE);
            b.unlock(LT_EXCLUSIVE);
            a.unlock(LT_EXCLUSIVE);
        }
    });
    // The pauses add up to at most about 300 times 2 ms, or 0.6 s, so 8 s is far more than a run
    // without a deadlock should need.
    ASSERT_TRUE(finishesWithin(attempting, 8s));
    ASSERT_TRUE(finishesWithin(waiting, 8s));
    attempting.get();
    waiting.get();
    EXPECT_EQ(a.getHoldCount(), 0);
    EXPECT_EQ(b.getHoldCount(), 0);
}

TEST(Lockable, MisuseThrowsAndChangesNothing)
{
    // Who holds the object, and how, before the wrong call is made.
    enum class Setup
    {
        Free,
        OwnedHere,
        OwnedElsewhere,
        ReadElsewhere
    };
    struct Row
    {
        const char* name;
        Setup setup;
        Action action;
        // An int, so that the table can hold 0 and 3, which are not lock types. It is cast just
        // before the call.
        int type;
        const char* details;
    };
    // The rows with an owner show that the type is checked even where a valid lock would simply
    // nest. Unlocking with type 3 must report the type and not a missing lock, and each message
    // names the method that was called.
    const Row rows[] = {
        {"shared unlock without a lock", Setup::Free, Action::Unlock, LT_SHARED, kNotLocked},
        {"shared unlock while only another thread reads", Setup::ReadElsewhere, Action::Unlock, LT_SHARED, kNotLocked},
        {"exclusive unlock without a lock", Setup::Free, Action::Unlock, LT_EXCLUSIVE, kNotLocked},
        {"exclusive unlock by a thread other than the owner", Setup::OwnedElsewhere, Action::Unlock, LT_EXCLUSIVE,
         kNotLocked},
        {"lock with type 3", Setup::Free, Action::Lock, 3, "An unknown lock type was passed to Lockable::lock"},
        {"lock with type 0 by the owner", Setup::OwnedHere, Action::Lock, 0,
         "An unknown lock type was passed to Lockable::lock"},
        {"attempt with type 3", Setup::Free, Action::Attempt, 3,
         "An unknown lock type was passed to Lockable::attemptLock"},
        {"attempt with type 0 by the owner", Setup::OwnedHere, Action::Attempt, 0,
         "An unknown lock type was passed to Lockable::attemptLock"},
        {"unlock with type 3", Setup::OwnedHere, Action::Unlock, 3,
         "An unknown lock type was passed to Lockable::unlock"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Lockable lockable;
        ThreadWorker other;
        if (row.setup == Setup::OwnedHere) {
            lockable.lock(LT_EXCLUSIVE);
        } else if (row.setup == Setup::OwnedElsewhere) {
            other.run([&] { lockable.lock(LT_EXCLUSIVE); });
        } else if (row.setup == Setup::ReadElsewhere) {
            other.run([&] { lockable.lock(LT_SHARED); });
        }
        const LockState before = stateOf(lockable);
        const LockType type = static_cast<LockType>(row.type);

        try {
            if (row.action == Action::Lock) {
                lockable.lock(type);
            } else if (row.action == Action::Attempt) {
                lockable.attemptLock(type);
            } else {
                lockable.unlock(type);
            }
            // Reached only when the call did not throw. It records a failure without leaving the
            // test, so the cleanup below still runs.
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_UNKNOWN);
            EXPECT_EQ(e.getTitle(), "An unknown error occurred");
            EXPECT_EQ(e.getDetails(), row.details);
        }
        // The same thread takes both snapshots, so they can be compared field by field.
        EXPECT_EQ(stateOf(lockable), before);

        // The object still works: release what the setup took.
        if (row.setup == Setup::OwnedHere) {
            // Each setup is undone on the thread that made it, since another thread's unlock would
            // be refused.
            lockable.unlock(LT_EXCLUSIVE);
        } else if (row.setup == Setup::OwnedElsewhere) {
            other.run([&] { lockable.unlock(LT_EXCLUSIVE); });
        } else if (row.setup == Setup::ReadElsewhere) {
            other.run([&] { lockable.unlock(LT_SHARED); });
        }
        EXPECT_EQ(stateOf(lockable), kFree);
    }
}

TEST(Lockable, KeepsWritersAloneUnderContention)
{
    // Four threads mix reads, nested writes, upgrades and attempts on one
    // object; whoever holds it exclusively must find nobody else inside.
    Lockable lockable;
    // The test counts who is inside by itself, so that an error in Lockable's own counters cannot
    // hide a violation. The counts are atomic because the threads change them without any other
    // protection.
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<int> violations{0};

    // Call it only with a shared lock held. Each count must go down again before the lock is
    // released, or the next holder could see an old value and report a false violation.
    auto enterRead = [&] {
        ++readers;
        if (writers.load() != 0) {
            ++violations;
        }
    };
    auto enterWrite = [&] {
        // fetch_add returns the value from before, so anything but 0 means another writer was
        // already inside.
        if (writers.fetch_add(1) != 0 || readers.load() != 0) {
            ++violations;
        }
    };

    auto work = [&](int thread) {
        for (int i = 0; i < 2000; ++i) {
            // The offset lets the four threads start in different cases: thread 0 with nested
            // reads, thread 3 with attempts. Over 2000 rounds each thread runs each case 500
            // times.
            switch ((i + thread) % 4) {
            case 0: // nested reads
                lockable.lock(LT_SHARED);
                enterRead();
                lockable.lock(LT_SHARED);
                --readers;
                lockable.unlock(LT_SHARED);
                lockable.unlock(LT_SHARED);
                break;
            case 1: // nested write with a read inside
                lockable.lock(LT_EXCLUSIVE);
                enterWrite();
                lockable.lock(LT_EXCLUSIVE);
                lockable.lock(LT_SHARED);
                // Released out of order on purpose: depth 2 with one pending read becomes depth 1,
                // then the pending read goes, and the last unlock frees the object.
                lockable.unlock(LT_EXCLUSIVE);
                lockable.unlock(LT_SHARED);
                --writers;
                lockable.unlock(LT_EXCLUSIVE);
                break;
            case 2: // read, upgrade, fall back to the read
                lockable.lock(LT_SHARED);
                enterRead();
                // Must come before the upgrade. While that waits it gives up the shared hold, so
                // another writer may enter and would see this thread as a reader.
                --readers;
                lockable.lock(LT_EXCLUSIVE);
                enterWrite();
                // Must come before the unlock, which turns the hold into a shared one and so lets
                // other readers in.
                --writers;
                lockable.unlock(LT_EXCLUSIVE);
                // Counts as a reader again, and checks that no writer is inside after the
                // fallback.
                enterRead();
                --readers;
                lockable.unlock(LT_SHARED);
                break;
            default: // attempts
                // The thread holds nothing here. Both attempts may fail, and the round then does
                // nothing.
                if (lockable.attemptLock(LT_EXCLUSIVE)) {
                    enterWrite();
                    --writers;
                    lockable.unlock(LT_EXCLUSIVE);
                } else if (lockable.attemptLock(LT_SHARED)) {
                    enterRead();
                    --readers;
                    lockable.unlock(LT_SHARED);
                }
                break;
            }
        }
        // Checked on the worker, whose count must be back at 0 after all rounds.
        EXPECT_EQ(lockable.getThreadSharedCount(), 0);
    };

    ThreadWorker threads[4];
    std::future<void> done[4];
    for (int t = 0; t < 4; ++t) {
        // t is copied because the loop changes it while the worker may still be starting. work is
        // only referenced, and it outlives the futures awaited below.
        done[t] = threads[t].post([&work, t] { work(t); });
    }
    for (auto& future : done) {
        ASSERT_TRUE(finishesWithin(future, 60s));
        future.get();
    }
    EXPECT_EQ(violations.load(), 0);
    // Each path released what it took, so neither holds nor waiters may be left over.
    EXPECT_EQ(stateOf(lockable), kFree);
    EXPECT_EQ(lockable.getWaiterCount(), 0);
}

TEST(Lockable, ManyMoreObjectsThanThreadKeysCanBeReadAtOnce)
{
    // The platform allows 1024 thread-specific keys per process; every image
    // and tile is a Lockable, so the counts must not need one key each.
    constexpr int kObjects = 3000;
    // Held by pointer, so that a locked object stays at its address when the vector grows.
    std::vector<std::unique_ptr<Lockable>> objects;
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<Lockable>());
        // No lock is released in this loop, so one thread ends up reading all 3000 objects at the
        // same time.
        objects.back()->lock(LT_SHARED);
    }
    for (const auto& object : objects) {
        // ASSERT stops at the first wrong count, where EXPECT could report thousands.
        ASSERT_EQ(object->getThreadSharedCount(), 1);
        object->unlock(LT_SHARED);
        ASSERT_EQ(object->getThreadSharedCount(), 0);
    }
}

TEST(Lockable, NewObjectAtAReusedAddressInheritsNoSharedLocks)
{
    // Misuse on purpose: the first object dies while another thread still
    // reads it, and the next object is built at the same address. That thread
    // must not count a lock on the new object.
    alignas(Lockable) unsigned char storage[sizeof(Lockable)];
    // The worker stays alive across both objects, so whatever it remembers about the first is
    // still there when the second is built.
    ThreadWorker reader;

    // Built inside the local storage, so its destructor is called by hand and it must not be
    // deleted.
    Lockable* first = new (storage) Lockable;
    reader.run([&] { first->lock(LT_SHARED); });
    first->~Lockable();

    Lockable* second = new (storage) Lockable;
    // The test is only meaningful if the address really is the same.
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    // A count looked up by address alone would still find the lock on the first object and give 1.
    EXPECT_EQ(reader.get<int>([&] { return second->getThreadSharedCount(); }), 0);
    EXPECT_THROW(reader.run([&] { second->unlock(LT_SHARED); }), Exception);
    // The refused unlock must not have pushed the new object's count below zero.
    EXPECT_EQ(second->getHoldCount(), 0);
    second->~Lockable();
}

} // namespace
