#pragma once

namespace GUI
{

/// What an adjustment panel calls after every change of a parameter that the
/// preview depends on.
///
/// An edit made of several events (a slider drag, a spin control held down)
/// reports each event before its last one as `recalculateDuringEdit` and the
/// last one as `recalculateEventOccurred`; when that last event changes no
/// value it reports `editEnded` instead. A listener that treats every change
/// alike needs only `recalculateEventOccurred`: the others default to it and
/// to nothing.
class RecalcEventListener
{
public:
    virtual ~RecalcEventListener() = default;
    /// A change that ends an edit, or one made outside any edit.
    virtual void recalculateEventOccurred() = 0;
    /// A change while the edit goes on.
    virtual void recalculateDuringEdit() { recalculateEventOccurred(); }
    /// The edit ended with no further change.
    virtual void editEnded() {}
};

} // namespace GUI
