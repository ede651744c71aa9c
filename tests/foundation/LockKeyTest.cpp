/*
 * Checks that a key takes its lock when built, gives it back when destroyed, and takes nothing
 * more when asked again for what it holds. Worker threads try the lock from outside, because the
 * holding thread itself could nest and would prove nothing. A worker that gets the lock also
 * releases it.
 */
#include "foundation/LockKey.h"

#include "foundation/Exception.h"
#include "foundation/MutexableKey.h"
#include "support/ThreadWorker.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

TEST(LockKey, HoldsOneLockForItsLifetime)
{
    for (const LockType type : {LT_EXCLUSIVE, LT_SHARED}) {
        SCOPED_TRACE(type == LT_EXCLUSIVE ? "exclusive" : "shared");
        Lockable lockable;
        ThreadWorker other;
        {
            LockKey key(lockable, type);
            EXPECT_TRUE(key.isLocked());
            EXPECT_EQ(lockable.getHoldCount(), 1);

            // A key that holds its lock takes no second one.
            EXPECT_TRUE(key.attemptLock());
            // The count for the key's type must still be 1 after this, not 2.
            key.lock();
            EXPECT_EQ(lockable.getExclusiveDepth(), type == LT_EXCLUSIVE ? 1 : 0);
            EXPECT_EQ(lockable.getThreadSharedCount(), type == LT_SHARED ? 1 : 0);
            EXPECT_FALSE(other.get<bool>([&] { return lockable.attemptLock(LT_EXCLUSIVE); }));
        }
        EXPECT_EQ(lockable.getHoldCount(), 0);
        EXPECT_EQ(lockable.getThreadSharedCount(), 0);
        EXPECT_TRUE(other.get<bool>([&] { return lockable.attemptLock(LT_EXCLUSIVE); }));
        other.run([&] { lockable.unlock(LT_EXCLUSIVE); });
    }
}

TEST(LockKey, RefusesAnUnknownLockTypeWithoutHoldingAnything)
{
    Lockable lockable;
    try {
        // The value 3 is neither lock type. The constructor throws, so no key exists whose
        // destructor could unlock, and the hold count must already be 0.
        LockKey key(lockable, static_cast<LockType>(3));
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getDetails(), "An unknown lock type was passed to Lockable::lock");
    }
    EXPECT_EQ(lockable.getHoldCount(), 0);
}

TEST(MutexableKey, HoldsTheMutexForItsLifetime)
{
    Mutexable mutex;
    ThreadWorker keyThread;
    ThreadWorker other;
    std::unique_ptr<MutexableKey> key;
    // The key is built, used and destroyed on keyThread, so one thread both locks and unlocks the
    // mutex. The pointer lets the key outlive this single task.
    keyThread.run([&] { key = std::make_unique<MutexableKey>(mutex); });
    EXPECT_EQ(mutex.getLockCount(), 1);

    // Locking the held mutex again would wait for itself: the key must not.
    keyThread.run([&] {
        EXPECT_TRUE(key->isLocked());
        EXPECT_TRUE(key->attemptLock());
        key->lock();
    });
    EXPECT_EQ(mutex.getLockCount(), 1);
    EXPECT_FALSE(other.get<bool>([&] { return mutex.attemptLock(); }));

    // Destroying the key must release the mutex, which the other worker then proves by taking it.
    keyThread.run([&] { key.reset(); });
    EXPECT_EQ(mutex.getLockCount(), 0);
    EXPECT_TRUE(other.get<bool>([&] { return mutex.attemptLock(); }));
    other.run([&] { mutex.unlock(); });
}

} // namespace
