#include "foundation/MutexableKey.h"

MutexableKey::MutexableKey(Mutexable& target) : locked(false), target(target)
{
    target.lock();
    locked = true;
}

MutexableKey::~MutexableKey()
{
    if (locked) {
        locked = false;
        try {
            target.unlock();
        } catch (...) {
            // A destructor must not throw; releasing a mutex this key took
            // only fails when the mutex is already corrupt.
        }
    }
}

bool MutexableKey::isLocked()
{
    return locked;
}

bool MutexableKey::attemptLock()
{
    if (locked) {
        return true;
    }
    if (target.attemptLock()) {
        locked = true;
        return true;
    }
    return false;
}

void MutexableKey::lock()
{
    if (locked) {
        return;
    }
    target.lock();
    locked = true;
}
