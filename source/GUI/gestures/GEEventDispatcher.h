#pragma once

#include <memory>

namespace GUI
{

/// One event of one kind, ready to be delivered to the handlers of a stack.
/// A concrete dispatcher stores the event's arguments and lives on the stack
/// of the emitting function for one dispatch.
template <class H>
class GEEventDispatcher
{
public:
    virtual ~GEEventDispatcher() = default;

    /// Calls the matching operation of the handler with the stored arguments
    /// and returns its status. The handler is never null.
    virtual int invoke(const std::shared_ptr<H>& handler) = 0;
};

} // namespace GUI
