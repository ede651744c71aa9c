#pragma once

#include "foundation/Exception.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace ProcessingEngine
{
/// The memo of a pool context: slots (one per size class of the pool) of
/// weak pointers to objects the pool handed out. It never keeps an object
/// alive; entries whose object has gone are dropped as a slot is walked.
/// A slot out of range throws `Exception` kind `ET_INVALID_PARAMETERS`
/// "Index out of range in " + the owner's qualified class name + "::" + the
/// operation. Owned by its context, used from the engine's OpenGL thread
/// only.
template <class T>
class WeakSlotLists
{
public:
    /// `ownerName` is a string literal: it is kept, not copied.
    WeakSlotLists(std::size_t slotCount, const char* ownerName) : slots(slotCount), ownerName(ownerName) {}

    std::size_t size() const { return slots.size(); }

    /// The first object of the slot that `accept` takes (it gets the shared
    /// pointer, so that it can judge the holders by its use count: the pool's
    /// and this one); empty when there is none.
    template <class Accept>
    std::shared_ptr<T> find(std::size_t slot, const char* operation, const Accept& accept)
    {
        auto& entries = slotAt(slot, operation);
        for (auto it = entries.begin(); it != entries.end();) {
            std::shared_ptr<T> object = it->lock();
            if (!object) {
                it = entries.erase(it);
                continue;
            }
            if (accept(object))
                return object;
            ++it;
        }
        return nullptr;
    }

    /// Records the object in the slot unless it is there already.
    void add(const std::shared_ptr<T>& object, std::size_t slot, const char* operation)
    {
        auto& entries = slotAt(slot, operation);
        for (auto it = entries.begin(); it != entries.end();) {
            std::shared_ptr<T> known = it->lock();
            if (!known) {
                it = entries.erase(it);
                continue;
            }
            if (known == object)
                return;
            ++it;
        }
        entries.push_back(object);
    }

private:
    std::list<std::weak_ptr<T>>& slotAt(std::size_t slot, const char* operation)
    {
        if (slot >= slots.size()) {
            throw Exception(ET_INVALID_PARAMETERS,
                            std::string("Index out of range in ") + ownerName + "::" + operation);
        }
        return slots[slot];
    }

    std::vector<std::list<std::weak_ptr<T>>> slots;
    const char* ownerName;
};
} // namespace ProcessingEngine
