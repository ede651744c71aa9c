#pragma once

#include "foundation/Mutexable.h"

/// Holds the lock of a `Mutexable` for its lifetime: the constructor locks
/// (waiting), the destructor unlocks when the key holds the lock. A key has
/// no unlock of its own. The target is not owned and must outlive the key.
/// Locking failures of the target pass through unchanged.
class MutexableKey
{
public:
    explicit MutexableKey(Mutexable& target);
    virtual ~MutexableKey();

    MutexableKey(const MutexableKey&) = delete;
    MutexableKey& operator=(const MutexableKey&) = delete;

    virtual bool isLocked();
    /// True when the key holds the lock afterwards; tries without waiting.
    virtual bool attemptLock();
    /// Locks the target (waiting) unless the key already holds the lock.
    virtual void lock();

private:
    bool locked;
    Mutexable& target;
};
