#pragma once

namespace GUI
{

/// What a handler did with an event; every handler operation returns one of
/// these as an int. A walk over a handler stack acts on the running status
/// when it reaches the next enabled handler:
/// - `GES_IGNORED`: the handler did not use the event; nothing changes.
/// - `GES_SEEN`: the handler used it; later handlers are still called.
/// - `GES_TAKEN`: the handler took it; only later gestures are called.
/// - `GES_STOP`: the walk ends before the next enabled handler.
/// Any other value is invalid. The toolkit adapters let the toolkit go on
/// processing an event whose final status is `GES_SEEN` or less.
enum GEEventStatus
{
    GES_IGNORED = 0,
    GES_SEEN = 1,
    GES_TAKEN = 2,
    GES_STOP = 3
};

} // namespace GUI
