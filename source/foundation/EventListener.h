#pragma once

#include <algorithm>
#include <cstddef>
#include <list>

template <class E, class L>
class EventEmitter;

/// The listening side of an observer pair (see `EventEmitter`). A listener
/// interface L derives from `EventListener<E, L>` and appends its
/// notification operations, empty by default.
///
/// The listener keeps one entry per registration with an emitter and, when it
/// is destroyed, unregisters itself from every emitter that still knows it.
/// Only `EventEmitter` calls `addEmitter` and `removeEmitter`.
template <class E, class L>
class EventListener
{
public:
    using Emitter = EventEmitter<E, L>;

    EventListener() = default;
    virtual ~EventListener()
    {
        while (!emitters.empty()) {
            Emitter* emitter = emitters.front();
            // The emitter's removal erases an entry here; one that does not
            // know this listener is dropped directly, so the loop ends.
            if (!emitter->removeListener(this)) {
                emitters.pop_front();
            }
        }
    }

    // A copy would claim registrations that its emitters do not know of.
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    /// Appends the emitter; does not call back.
    virtual void addEmitter(Emitter* emitter) { emitters.push_back(emitter); }

    /// Erases the newest entry of the emitter; false when there is none. Does
    /// not call back.
    virtual bool removeEmitter(Emitter* emitter)
    {
        const auto found = std::find(emitters.rbegin(), emitters.rend(), emitter);
        if (found == emitters.rend()) {
            return false;
        }
        emitters.erase(std::next(found).base());
        return true;
    }

    std::size_t getEmitterCount() const { return emitters.size(); }

private:
    std::list<Emitter*> emitters;
};

#include "foundation/EventEmitter.h"
