#pragma once

#include <atomic>
#include <pthread.h>

/// A plain, non-recursive mutex with a lock count. Image sync groups and frame
/// buffers are `Mutexable`, and every `Lockable` keeps one for its own
/// bookkeeping.
///
/// The count rises with every successful lock or attempt and falls with every
/// unlock that releases; it is not tied to a thread. A thread that locks a
/// `Mutexable` it already holds waits for itself.
///
/// Every failure throws `Exception` of kind `ET_UNKNOWN` with the title
/// "An unknown error occurred"; the details name the operation.
class Mutexable
{
public:
    Mutexable();
    virtual ~Mutexable();

    Mutexable(const Mutexable&) = delete;
    Mutexable& operator=(const Mutexable&) = delete;

    /// Takes the mutex without waiting: false when another thread holds it.
    virtual bool attemptLock();
    /// Takes the mutex, waiting as long as needed.
    virtual void lock();
    /// Does nothing when the count is 0; otherwise releases the mutex.
    virtual void unlock();

    /// The number of locks taken and not yet released.
    int getLockCount() const { return lockCount.load(); }

private:
    pthread_mutex_t mutex;
    std::atomic<int> lockCount;
};
