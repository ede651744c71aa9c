#include "foundation/Mutexable.h"

#include "foundation/Exception.h"

#include <cerrno>

Mutexable::Mutexable() : lockCount(0)
{
    // Default attributes: a normal, non-recursive mutex.
    pthread_mutex_init(&mutex, nullptr);
}

Mutexable::~Mutexable()
{
    pthread_mutex_destroy(&mutex);
}

bool Mutexable::attemptLock()
{
    const int result = pthread_mutex_trylock(&mutex);
    if (result == EBUSY) {
        return false;
    }
    if (result != 0) {
        throw Exception("An unknown error occurred", "INTERNAL ERROR: An error occurred in Mutexable::attemptLock");
    }
    ++lockCount;
    return true;
}

void Mutexable::lock()
{
    if (pthread_mutex_lock(&mutex) != 0) {
        throw Exception("An unknown error occurred", "INTERNAL ERROR: Failed to lock a mutex in Mutexable::lock");
    }
    ++lockCount;
}

void Mutexable::unlock()
{
    if (lockCount.load() == 0) {
        return;
    }
    // The count falls before the release, while this thread still holds the
    // mutex, so no other thread can see a count of a lock already given back.
    --lockCount;
    if (pthread_mutex_unlock(&mutex) != 0) {
        ++lockCount;
        throw Exception("An unknown error occurred", "INTERNAL ERROR: Failed to unlock a mutex in Mutexable::unlock");
    }
}
