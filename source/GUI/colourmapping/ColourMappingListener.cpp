#include "GUI/colourmapping/ColourMappingListener.h"

#include "GUI/colourmapping/ColourMapping.h"

#include <algorithm>
#include <iterator>

namespace GUI
{

ColourMappingListener::~ColourMappingListener()
{
    while (!emitters.empty()) {
        // The mapping's removal erases an entry here; an entry the mapping
        // does not know is dropped directly, so the loop always ends.
        if (!emitters.front()->removeListener(this))
            emitters.pop_front();
    }
}

void ColourMappingListener::addEmitter(ColourMapping* mapping)
{
    emitters.push_back(mapping);
}

bool ColourMappingListener::removeEmitter(ColourMapping* mapping)
{
    const auto found = std::find(emitters.rbegin(), emitters.rend(), mapping);
    if (found == emitters.rend())
        return false;
    emitters.erase(std::next(found).base());
    return true;
}

} // namespace GUI
