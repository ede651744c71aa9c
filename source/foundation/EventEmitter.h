#pragma once

#include "foundation/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

template <class E, class L>
class EventListener;

/// The emitting side of an observer pair: E is the emitter class (which
/// derives from this), L its listener interface (which derives from
/// `EventListener<E, L>`).
///
/// Emitter and listeners know each other through plain, non-owning pointers
/// in both directions; whichever side is destroyed first unlinks itself from
/// the other, so neither is left with a dangling pointer. A listener added
/// twice is in the list twice and is notified twice.
///
/// Listeners are kept as their `EventListener` base and converted to L only
/// when notified, so unlinking a listener whose own destructor is running
/// never touches its destroyed parts. Not thread-safe: an emitter, its
/// listeners and their registrations are used by one thread at a time.
template <class E, class L>
class EventEmitter
{
public:
    using Listener = EventListener<E, L>;

    EventEmitter() = default;
    /// Tells every listener, newest registration first, that the emitter is
    /// gone (a listener registered twice is told twice).
    virtual ~EventEmitter()
    {
        while (!listeners.empty()) {
            Listener* listener = listeners.back().listener;
            listeners.pop_back();
            listener->removeEmitter(this);
        }
    }

    // A copy would hold registrations its listeners do not know of.
    EventEmitter(const EventEmitter&) = delete;
    EventEmitter& operator=(const EventEmitter&) = delete;

    /// Appends the listener (no check for duplicates). A null listener throws
    /// `Exception` of kind `ET_NULL_POINTER`.
    virtual void addListener(L* listener)
    {
        if (!listener) {
            throw Exception(ET_NULL_POINTER, "NULL pointer passed to EventEmitter::addListener");
        }
        Listener* base = listener;
        listeners.push_back({base, nextRegistration++});
        base->addEmitter(this);
    }

    /// Removes the newest registration of the listener, on both sides. False
    /// when it is not registered.
    virtual bool removeListener(Listener* listener)
    {
        if (listeners.empty()) {
            return false;
        }
        const auto found = std::find_if(listeners.rbegin(), listeners.rend(),
                                        [listener](const Registration& r) { return r.listener == listener; });
        if (found == listeners.rend()) {
            return false;
        }
        listener->removeEmitter(this);
        listeners.erase(std::next(found).base());
        return true;
    }

    virtual bool removeListener(L* listener) { return removeListener(static_cast<Listener*>(listener)); }

    std::size_t getListenerCount() const { return listeners.size(); }

protected:
    /// Calls `notify` (with an `L&`) for every listener registered when the
    /// call begins, in order of registration. A listener may add or remove
    /// listeners (itself included) from inside `notify`: those added are first
    /// told next time, and those removed (or destroyed) meanwhile are skipped.
    /// Registrations, not addresses, are followed: a listener destroyed
    /// meanwhile and replaced by a new one at the same address is a new
    /// registration, told first next time. The emitter must outlive the call.
    template <class F>
    void notifyListeners(F&& notify)
    {
        std::vector<std::uint64_t> snapshot;
        snapshot.reserve(listeners.size());
        for (const Registration& r : listeners) {
            snapshot.push_back(r.serial);
        }
        for (std::uint64_t serial : snapshot) {
            const auto found = std::find_if(listeners.begin(), listeners.end(),
                                            [serial](const Registration& r) { return r.serial == serial; });
            if (found == listeners.end()) {
                continue;
            }
            // Empty for a listener whose L part is already destroyed.
            if (L* listener = dynamic_cast<L*>(found->listener)) {
                notify(*listener);
            }
        }
    }

private:
    /// One addListener call: the listener and a number no other registration
    /// of this emitter has had.
    struct Registration
    {
        Listener* listener;
        std::uint64_t serial;
    };

    std::list<Registration> listeners;
    std::uint64_t nextRegistration = 0;
};

#include "foundation/EventListener.h"
