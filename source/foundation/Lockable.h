#pragma once

#include "foundation/Mutexable.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <pthread.h>

/// The two kinds of lock on a `Lockable`. Every operation that takes a lock
/// type rejects any other value.
enum LockType : int
{
    LT_EXCLUSIVE = 1, ///< write
    LT_SHARED = 2     ///< read
};

/// A reader/writer lock that every engine image is.
///
/// A thread may hold it shared or exclusive. Exclusive locks are recursive for
/// their owner, and the owner may take shared locks inside them. A thread that
/// holds shared locks and asks for an exclusive one gives its shared holds up
/// first and gets them back with its last exclusive unlock.
///
/// Shared locks taken while a writer waits are granted (reader preference), so
/// a thread that already reads can read again without blocking forever.
///
/// Rules shared by the operations:
/// - Failures throw `Exception` of kind `ET_UNKNOWN` with the title
///   "An unknown error occurred"; the details name the operation. Bad lock
///   types, unlocking what the thread does not hold and other misuse change
///   nothing before they throw.
/// - The object must not be destroyed while any thread holds it.
///
/// Subclasses (images) override the destructor and the two locking operations
/// and call these from their overrides.
class Lockable
{
public:
    Lockable();
    virtual ~Lockable();

    Lockable(const Lockable&) = delete;
    Lockable& operator=(const Lockable&) = delete;

    /// Takes a lock without waiting; false when it cannot be had at once
    /// (including when another thread is inside an operation on this object).
    /// A sole reader's exclusive attempt upgrades its shared locks.
    virtual bool attemptLock(LockType type);
    /// Takes a lock, waiting as long as needed.
    virtual void lock(LockType type);
    /// Releases one lock of the given type that the calling thread holds.
    virtual void unlock(LockType type);

    /// Diagnostic state, read under the bookkeeping mutex. The hold count is
    /// the number of holds of the reader/writer lock at this moment; the
    /// pending count is the owner's shared locks that are not real holds.
    int getHoldCount() const;
    int getExclusiveDepth() const;
    int getPendingSharedCount() const;
    /// True when the calling thread is the exclusive owner.
    bool isOwnedByThisThread() const;
    /// How many shared locks the calling thread holds on this object.
    int getThreadSharedCount() const;
    /// Threads waiting for the reader/writer lock at this moment.
    int getWaiterCount() const;

protected:
    /// Releases n reader holds of the calling thread so that it can ask for
    /// the exclusive hold. The bookkeeping mutex must be held.
    void prepareLockUpgrade(int n);

private:
    bool onOwnerPath() const;
    int threadSharedCount() const;
    void addThreadShared(int delta);
    /// Takes a hold of the reader/writer state at once when the rule allows
    /// (shared: no writer; exclusive: no holds at all). The bookkeeping mutex
    /// must be held.
    bool tryHold(LockType type);
    /// Waits for a hold by the same rule; the bookkeeping mutex is given up
    /// while the thread waits.
    void waitForHold(LockType type);
    /// Gives one hold back and wakes the waiting threads. The bookkeeping
    /// mutex must be held. False when there is no such hold.
    bool releaseHold(LockType type);
    /// A further lock of the exclusive owner: an exclusive one deepens the
    /// ownership, a shared one is counted as pending. The bookkeeping mutex
    /// must be held; it is given up before an unknown type throws `Exception`
    /// with `unknownTypeDetails`.
    void nestOwnerLock(LockType type, const char* unknownTypeDetails);
    /// Records the calling thread, which has just taken the exclusive hold,
    /// as the owner, its shared locks as `pendingShared` pending ones. The
    /// bookkeeping mutex must be held.
    void becomeOwner(int pendingShared);

    /// The reader/writer state, guarded by the bookkeeping mutex: holds of
    /// readers and whether a writer holds it. A pthread reader/writer lock
    /// cannot turn a write hold into read holds without letting a waiting
    /// writer in between, which made unlock wait (and two threads using only
    /// attempts deadlock), so the state is kept here.
    int readHolds;
    bool writeHeld;
    std::condition_variable_any released;
    std::atomic<int> holdCount;
    pthread_t owner;
    int exclusiveDepth;
    int pendingSharedCount;
    mutable Mutexable bookkeeping;
    int waiterCount;
    /// Identifies this object in the per-thread shared counts; never reused,
    /// so an object born at the address of a dead one starts from 0.
    const std::uint64_t serial;
};
