/*
 * Checks a lock that counts its holds and keeps other threads out while one has it. Each test
 * drives a single Mutexable from several threads through ThreadWorker objects, and the thread that
 * took a hold is the one that gives it back.
 */
#include "foundation/Mutexable.h"

#include "support/ThreadWorker.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{
using namespace std::chrono_literals;

TEST(Mutexable, UnlockWithoutALockDoesNothing)
{
    Mutexable mutex;
    mutex.unlock();
    EXPECT_EQ(mutex.getLockCount(), 0);

    // The stray unlock left the mutex usable: lock, and another thread is
    // kept out until the unlock.
    mutex.lock();
    EXPECT_EQ(mutex.getLockCount(), 1);
    ThreadWorker other;
    EXPECT_FALSE(other.get<bool>([&] { return mutex.attemptLock(); }));
    mutex.unlock();
    EXPECT_EQ(mutex.getLockCount(), 0);
    EXPECT_TRUE(other.get<bool>([&] { return mutex.attemptLock(); }));
    // The worker's successful attempt took a hold, so the same worker has to release it.
    other.run([&] { mutex.unlock(); });
}

TEST(Mutexable, AttemptLockReturnsFalseAtOnceWhileAnotherThreadHolds)
{
    Mutexable mutex;
    ThreadWorker holder;
    holder.run([&] { mutex.lock(); });

    ThreadWorker attempter;
    // Posted, not run, so that an attempt that blocks shows up as a missed 5 s limit.
    std::future<void> attempt = attempter.post([&] { EXPECT_FALSE(mutex.attemptLock()); });
    ASSERT_TRUE(finishesWithin(attempt, 5s));
    attempt.get();
    EXPECT_EQ(mutex.getLockCount(), 1);

    holder.run([&] { mutex.unlock(); });
    EXPECT_TRUE(attempter.get<bool>([&] { return mutex.attemptLock(); }));
    EXPECT_EQ(mutex.getLockCount(), 1);
    attempter.run([&] { mutex.unlock(); });
    EXPECT_EQ(mutex.getLockCount(), 0);
}

TEST(Mutexable, LockWaitsUntilTheHolderUnlocks)
{
    Mutexable mutex;
    ThreadWorker holder;
    ThreadWorker waiter;
    holder.run([&] { mutex.lock(); });

    std::future<void> locking = waiter.post([&] { mutex.lock(); });
    // A slow machine cannot fail this check: a waiter that is really blocked stays unfinished
    // however long it takes.
    EXPECT_FALSE(finishesWithin(locking, 100ms));
    holder.run([&] { mutex.unlock(); });
    ASSERT_TRUE(finishesWithin(locking, 5s));
    locking.get();
    // The count went from the holder's 1 to 0 and back to 1, now the waiter's.
    EXPECT_EQ(mutex.getLockCount(), 1);
    waiter.run([&] { mutex.unlock(); });
}

} // namespace
