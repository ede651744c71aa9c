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
    : holdCount(0), owner(), exclusiveDepth(0), pendingSharedCount(0), waiterCount(0), serial(nextSerial++)
{
    pthread_rwlockattr_t attributes;
    pthread_rwlockattr_init(&attributes);
    // Reader preference: a thread that already holds a shared lock must be
    // able to take another while a writer waits, or it would wait forever.
    pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_READER_NP);
    pthread_rwlock_init(&rwLock, &attributes);
    pthread_rwlockattr_destroy(&attributes);
}

Lockable::~Lockable()
{
    // Only the destroying thread's count can be reached here; an object that
    // is destroyed locked by other threads leaves their entries behind, but
    // the serial is never reused, so they are never mistaken for a new object.
    threadSharedCounts.erase(serial);
    pthread_rwlock_destroy(&rwLock);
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

int Lockable::waitForHold(LockType type)
{
    const bool exclusive = type == LT_EXCLUSIVE;
    int result = exclusive ? pthread_rwlock_trywrlock(&rwLock) : pthread_rwlock_tryrdlock(&rwLock);
    if (result != EBUSY) {
        return result;
    }
    // Never wait for the reader/writer lock while holding the bookkeeping
    // mutex: the holders need it to unlock.
    ++waiterCount;
    bookkeeping.unlock();
    result = exclusive ? pthread_rwlock_wrlock(&rwLock) : pthread_rwlock_rdlock(&rwLock);
    bookkeeping.lock();
    --waiterCount;
    return result;
}

bool Lockable::retakeSharedHolds(int n)
{
    for (int i = 0; i < n; ++i) {
        if (waitForHold(LT_SHARED) != 0) {
            return false;
        }
        holdCount.fetch_add(1);
    }
    return true;
}

void Lockable::prepareLockUpgrade(int n)
{
    for (int i = 0; i < n; ++i) {
        if (pthread_rwlock_unlock(&rwLock) != 0) {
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
        if (waitForHold(LT_SHARED) != 0) {
            bookkeeping.unlock();
            throwError("Failed to lock object");
        }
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
    if (waitForHold(LT_EXCLUSIVE) != 0) {
        // Give the thread back the shared locks it still counts as its own.
        retakeSharedHolds(n);
        bookkeeping.unlock();
        throwError("Failed to lock object");
    }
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
        const bool taken = pthread_rwlock_tryrdlock(&rwLock) == 0;
        if (taken) {
            addThreadShared(1);
            holdCount.fetch_add(1);
        }
        bookkeeping.unlock();
        return taken;
    }

    if (pthread_rwlock_trywrlock(&rwLock) == 0) {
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
    if (pthread_rwlock_trywrlock(&rwLock) != 0) {
        retakeSharedHolds(n);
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
        if (pthread_rwlock_unlock(&rwLock) != 0) {
            exclusiveDepth = 1;
            bookkeeping.unlock();
            throwError(kNotLocked);
        }
        holdCount.fetch_sub(1);
        const int m = pendingSharedCount;
        pendingSharedCount = 0;
        // A writer that was already waiting may get the object first; the
        // thread's shared count already includes these locks.
        const bool retaken = retakeSharedHolds(m);
        bookkeeping.unlock();
        if (!retaken) {
            throwError("Failed to obtain a shared lock on an object");
        }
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
        if (pthread_rwlock_unlock(&rwLock) != 0) {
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
