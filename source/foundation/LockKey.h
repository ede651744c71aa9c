#pragma once

#include "foundation/Lockable.h"

/// Holds one lock of a `Lockable` for its lifetime: the constructor locks
/// (waiting), the destructor unlocks when the key holds the lock. A key has
/// no unlock of its own. The target is not owned and must outlive the key.
/// Locking failures of the target pass through unchanged.
class LockKey
{
public:
    LockKey(Lockable& target, LockType type);
    virtual ~LockKey();

    LockKey(const LockKey&) = delete;
    LockKey& operator=(const LockKey&) = delete;

    virtual bool isLocked();
    /// True when the key holds the lock afterwards; tries without waiting.
    virtual bool attemptLock();
    /// Locks the target (waiting) unless the key already holds the lock.
    virtual void lock();

private:
    bool locked;
    Lockable& target;
    LockType lockType;
};
