#include "foundation/LockKey.h"

LockKey::LockKey(Lockable& target, LockType type) : locked(false), target(target), lockType(type)
{
    target.lock(type);
    locked = true;
}

LockKey::~LockKey()
{
    if (locked) {
        locked = false;
        try {
            target.unlock(lockType);
        } catch (...) {
            // A destructor must not throw; the unlock of a lock this key took
            // only fails when the target's state is already corrupt.
        }
    }
}

bool LockKey::isLocked()
{
    return locked;
}

bool LockKey::attemptLock()
{
    if (locked) {
        return true;
    }
    if (target.attemptLock(lockType)) {
        locked = true;
        return true;
    }
    return false;
}

void LockKey::lock()
{
    if (locked) {
        return;
    }
    target.lock(lockType);
    locked = true;
}
