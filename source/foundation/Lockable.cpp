#include "foundation/Lockable.h"

#include "foundation/Exception.h"

#include <cerrno>
#include <unordered_map>

namespace
{
const char* const kTitle = "An unknown error occurred";

std::atomic<std::uint64_t> nextSerial{1};

// Shared locks held by the calling thread, per object serial. A map per thread
// instead of one thread-specific key per object: the platform allows only a
// small number of keys, and every image, tile and pooled buffer is a Lockable.
// Entries are erased when they fall to 0, so the map holds only objects that
// the thread actually has locked.
thread_local std::unordered_map<std::uint64_t, int> threadSharedCounts;

[[noreturn]] void throwError(const char* details)
{
    throw Exception(kTitle, details);
}

bool isValidType(LockType type)
{
    return type == LT_EXCLUSIVE || type == LT_SHARED;
}
} // namespace

Lockable::Lockable()
    : readHolds(0), writeHeld(false), holdCount(0), owner(), exclusiveDepth(0), pendingSharedCount(0), waiterCount(0),
      serial(nextSerial++)
{}

Lockable::~Lockable()
{
    // Only the destroying thread's count can be reached here; an object that
    // is destroyed locked by other threads leaves their entries behind, but
    // the serial is never reused, so they are never mistaken for a new object.
    threadSharedCounts.erase(serial);
}

bool Lockable::onOwnerPath() const
{
    return exclusiveDepth > 0 && pthread_equal(owner, pthread_self());
}

int Lockable::threadSharedCount() const
{
    const auto found = threadSharedCounts.find(serial);
    return found == threadSharedCounts.end() ? 0 : found->second;
}

void Lockable::addThreadShared(int delta)
{
    int& count = threadSharedCounts[serial];
    count += delta;
    if (count <= 0) {
        threadSharedCounts.erase(serial);
    }
}

bool Lockable::tryHold(LockType type)
{
    if (writeHeld) {
        return false;
    }
    if (type == LT_SHARED) {
        // Reader preference: granted while a writer waits, so a thread that
        // already reads can read again without waiting forever.
        ++readHolds;
        return true;
    }
    if (readHolds > 0) {
        return false;
    }
    writeHeld = true;
    return true;
}

void Lockable::waitForHold(LockType type)
{
    ++waiterCount;
    while (!tryHold(type)) {
        released.wait(bookkeeping);
    }
    --waiterCount;
}

bool Lockable::releaseHold(LockType type)
{
    if (type == LT_EXCLUSIVE) {
        if (!writeHeld) {
            return false;
        }
        writeHeld = false;
    } else {
        if (writeHeld || readHolds == 0) {
            return false;
        }
        --readHolds;
    }
    released.notify_all();
    return true;
}

void Lockable::prepareLockUpgrade(int n)
{
    for (int i = 0; i < n; ++i) {
        if (!releaseHold(LT_SHARED)) {
            throw Exception(kTitle, "A thread is trying to unlock something that it didn't lock. Invalid use of "
                                    "Lockable::prepareLockUpgrade");
        }
        holdCount.fetch_sub(1);
    }
}

void Lockable::nestOwnerLock(LockType type, const char* unknownTypeDetails)
{
    if (type == LT_EXCLUSIVE) {
        ++exclusiveDepth;
    } else if (type == LT_SHARED) {
        ++pendingSharedCount;
        addThreadShared(1);
    } else {
        bookkeeping.unlock();
        throwError(unknownTypeDetails);
    }
}

void Lockable::becomeOwner(int pendingShared)
{
    owner = pthread_self();
    exclusiveDepth = 1;
    pendingSharedCount = pendingShared;
    holdCount.fetch_add(1);
}

void Lockable::lock(LockType type)
{
    bookkeeping.lock();
    if (onOwnerPath()) {
        nestOwnerLock(type, "An unknown lock type was passed to Lockable::lock");
        bookkeeping.unlock();
        return;
    }
    if (!isValidType(type)) {
        bookkeeping.unlock();
        throwError("An unknown lock type was passed to Lockable::lock");
    }

    if (type == LT_SHARED) {
        waitForHold(LT_SHARED);
        addThreadShared(1);
        holdCount.fetch_add(1);
        bookkeeping.unlock();
        return;
    }

    const int n = threadSharedCount();
    if (n > 0) {
        try {
            prepareLockUpgrade(n);
        } catch (...) {
            bookkeeping.unlock();
            throw;
        }
    }
    waitForHold(LT_EXCLUSIVE);
    becomeOwner(n);
    bookkeeping.unlock();
}

bool Lockable::attemptLock(LockType type)
{
    if (!bookkeeping.attemptLock()) {
        return false;
    }
    if (onOwnerPath()) {
        nestOwnerLock(type, "An unknown lock type was passed to Lockable::attemptLock");
        bookkeeping.unlock();
        return true;
    }
    if (!isValidType(type)) {
        bookkeeping.unlock();
        throwError("An unknown lock type was passed to Lockable::attemptLock");
    }

    if (type == LT_SHARED) {
        const bool taken = tryHold(LT_SHARED);
        if (taken) {
            addThreadShared(1);
            holdCount.fetch_add(1);
        }
        bookkeeping.unlock();
        return taken;
    }

    if (tryHold(LT_EXCLUSIVE)) {
        becomeOwner(0);
        bookkeeping.unlock();
        return true;
    }

    // An upgrade is possible only when every hold of the object is one of this
    // thread's shared locks and nobody is about to take a hold.
    const int n = threadSharedCount();
    if (n == 0 || n != holdCount.load() || waiterCount > 0) {
        bookkeeping.unlock();
        return false;
    }
    try {
        prepareLockUpgrade(n);
    } catch (...) {
        bookkeeping.unlock();
        throw;
    }
    if (!tryHold(LT_EXCLUSIVE)) {
        readHolds += n;
        holdCount.fetch_add(n);
        bookkeeping.unlock();
        throwError("INTERNAL ERROR: Failed in upgrading a shared lock to an exclusive one in Lockable::attemptLock. "
                   "This should not have happened.");
    }
    becomeOwner(n);
    bookkeeping.unlock();
    return true;
}

void Lockable::unlock(LockType type)
{
    static const char* const kNotLocked =
        "A thread is trying to unlock something that it didn't lock. Invalid use of Lockable::unlock";

    bookkeeping.lock();
    if (type == LT_EXCLUSIVE) {
        if (!onOwnerPath()) {
            bookkeeping.unlock();
            throwError(kNotLocked);
        }
        if (--exclusiveDepth > 0) {
            bookkeeping.unlock();
            return;
        }
        // The exclusive hold becomes the thread's pending shared holds in
        // one step under the bookkeeping mutex: a writer that was waiting
        // cannot take the object in between, so this never waits. The
        // thread's shared count already includes these locks.
        if (!releaseHold(LT_EXCLUSIVE)) {
            exclusiveDepth = 1;
            bookkeeping.unlock();
            throwError(kNotLocked);
        }
        holdCount.fetch_sub(1);
        readHolds += pendingSharedCount;
        holdCount.fetch_add(pendingSharedCount);
        pendingSharedCount = 0;
        bookkeeping.unlock();
        return;
    }
    if (type == LT_SHARED) {
        if (threadSharedCount() == 0) {
            bookkeeping.unlock();
            throwError(kNotLocked);
        }
        if (onOwnerPath()) {
            addThreadShared(-1);
            --pendingSharedCount;
            bookkeeping.unlock();
            return;
        }
        if (!releaseHold(LT_SHARED)) {
            bookkeeping.unlock();
            throwError(kNotLocked);
        }
        addThreadShared(-1);
        holdCount.fetch_sub(1);
        bookkeeping.unlock();
        return;
    }
    bookkeeping.unlock();
    throwError("An unknown lock type was passed to Lockable::unlock");
}

int Lockable::getHoldCount() const
{
    return holdCount.load();
}

int Lockable::getExclusiveDepth() const
{
    bookkeeping.lock();
    const int depth = exclusiveDepth;
    bookkeeping.unlock();
    return depth;
}

int Lockable::getPendingSharedCount() const
{
    bookkeeping.lock();
    const int pending = pendingSharedCount;
    bookkeeping.unlock();
    return pending;
}

bool Lockable::isOwnedByThisThread() const
{
    bookkeeping.lock();
    const bool owned = onOwnerPath();
    bookkeeping.unlock();
    return owned;
}

int Lockable::getThreadSharedCount() const
{
    return threadSharedCount();
}

int Lockable::getWaiterCount() const
{
    bookkeeping.lock();
    const int waiters = waiterCount;
    bookkeeping.unlock();
    return waiters;
}
