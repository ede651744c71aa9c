#pragma once

#include <functional>
#include <vector>

namespace GUI
{

/// Holds back what the main window does only once its display has been
/// painted and its graphics check has passed (the update check, whose web
/// view takes a few hundred milliseconds of the GUI thread): each waiting
/// action runs once, in the order given, when the gate opens; after a failed
/// check none ever runs. Owned by the main window; GUI thread only.
class FirstPaintGate
{
public:
    /// Runs `action` when the gate opens, or at once when it is open;
    /// never once the check has failed.
    void callAfter(std::function<void()> action);
    /// The display was painted and the check passed: runs what waits.
    void open();
    /// The check failed: drops what waits, for good.
    void fail();
    bool isOpen() const { return state == State::Open; }

private:
    enum class State
    {
        Waiting,
        Open,
        Failed
    };
    State state = State::Waiting;
    std::vector<std::function<void()>> waiting;
};

} // namespace GUI
