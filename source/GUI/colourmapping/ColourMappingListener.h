#pragma once

#include <cstddef>
#include <list>

namespace GUI
{

class ColourMapping;

/// An observer of one or more `ColourMapping`s: the mapping list, the region
/// picking layer, the editor panels. Registered with
/// `ColourMapping::addListener` as a plain pointer that the mapping does not
/// own, together with an int user value that comes back with every
/// notification (a row, a side).
///
/// The listener keeps one entry per registration, so whichever of the two is
/// destroyed first unlinks itself from the other: the mapping tells every
/// listener `removeEmitter`, and the listener's destructor takes itself off
/// every mapping it is still registered with. Only `ColourMapping` calls
/// `addEmitter` and `removeEmitter`. GUI thread only.
class ColourMappingListener
{
public:
    ColourMappingListener() = default;
    /// Calls `ColourMapping::removeListener` with itself on the first mapping
    /// of its list until the list is empty.
    virtual ~ColourMappingListener();

    // A copy would claim registrations that its mappings do not know of.
    ColourMappingListener(const ColourMappingListener&) = delete;
    ColourMappingListener& operator=(const ColourMappingListener&) = delete;

    /// After every change of a mapping: which of its sides changed (a change
    /// of the weight or of "ignore brightness" reports both) and the value the
    /// listener registered with. The mapping is complete again when this is
    /// called; the listener may read and edit it.
    virtual void colourMappingChanged(ColourMapping* mapping, bool sourceChanged, bool targetChanged,
                                      int userValue) = 0;

    /// Appends the mapping; does not call back.
    virtual void addEmitter(ColourMapping* mapping);
    /// Erases the newest entry of the mapping; false when there is none. Does
    /// not call back.
    virtual bool removeEmitter(ColourMapping* mapping);

    /// How many registrations the listener holds (a mapping it was added to
    /// twice counts twice).
    std::size_t getEmitterCount() const { return emitters.size(); }

private:
    std::list<ColourMapping*> emitters;
};

} // namespace GUI
