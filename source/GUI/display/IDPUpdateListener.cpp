/*
 * Links listeners and emitters in both directions, so that whichever dies first takes itself out
 * of the other's list. A registration adds one entry on either side and a removal erases one on
 * either side; the lists must stay paired for the destructors to work.
 */
#include "GUI/display/IDPUpdateListener.h"

#include <algorithm>

namespace GUI
{

IDPUpdateListener::~IDPUpdateListener()
{
    // One removal per registration; each erases one entry here.
    while (!emitters.empty()) {
        IDPUpdateEmitter* emitter = emitters.back();
        // A successful removal has already erased the entry here; popping it otherwise guarantees
        // that the loop ends.
        if (!emitter->removeUpdateListener(this))
            emitters.pop_back();
    }
}

IDPUpdateEmitter::~IDPUpdateEmitter()
{
    for (const Registration& entry : registrations) {
        auto& back = entry.listener->emitters;
        const auto found = std::find(back.rbegin(), back.rend(), this);
        // A reverse iterator's base is one element further on, hence the step before erasing.
        if (found != back.rend())
            back.erase(std::next(found).base());
    }
    registrations.clear();
}

void IDPUpdateEmitter::addUpdateListener(IDPUpdateListener* listener, int flags)
{
    if (!listener)
        return;
    // The serial tells a new registration from an earlier one of the same listener, so a running
    // notify does not mistake one for the other.
    registrations.push_back({listener, flags, nextSerial++});
    listener->emitters.push_back(this);
}

bool IDPUpdateEmitter::removeUpdateListener(IDPUpdateListener* listener)
{
    const auto found = std::find_if(registrations.rbegin(), registrations.rend(),
                                    [listener](const Registration& r) { return r.listener == listener; });
    if (found == registrations.rend())
        return false;
    registrations.erase(std::next(found).base());
    auto& back = listener->emitters;
    const auto mine = std::find(back.rbegin(), back.rend(), this);
    if (mine != back.rend())
        back.erase(std::next(mine).base());
    return true;
}

bool IDPUpdateEmitter::isRegistered(unsigned long serial) const
{
    return std::any_of(registrations.begin(), registrations.end(),
                       [serial](const Registration& r) { return r.serial == serial; });
}

} // namespace GUI
