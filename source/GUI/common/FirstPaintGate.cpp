#include "GUI/common/FirstPaintGate.h"

#include <utility>

namespace GUI
{

void FirstPaintGate::callAfter(std::function<void()> action)
{
    switch (state) {
    case State::Waiting:
        waiting.push_back(std::move(action));
        return;
    case State::Open:
        action();
        return;
    case State::Failed:
        return;
    }
}

void FirstPaintGate::open()
{
    if (state != State::Waiting)
        return;
    state = State::Open;
    // An action may add another: it runs at once, after the one that added it.
    const std::vector<std::function<void()>> ready = std::exchange(waiting, {});
    for (const auto& action : ready)
        action();
}

void FirstPaintGate::fail()
{
    if (state != State::Waiting)
        return;
    state = State::Failed;
    waiting.clear();
}

} // namespace GUI
