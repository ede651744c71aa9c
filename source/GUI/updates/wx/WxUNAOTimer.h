#pragma once

#include "GUI/updates/UNAOPageLoader.h"

#include <wx/timer.h>

#include <functional>

namespace GUI
{

/// The checker's timers on the toolkit's timer: calls back on the GUI thread.
class WxUNAOTimer : public UNAOTimer, private wxTimer
{
public:
    explicit WxUNAOTimer(std::function<void()> onTick) : tick(std::move(onTick)) {}
    ~WxUNAOTimer() override { wxTimer::Stop(); }

    void start(int milliseconds, bool oneShot) override
    {
        wxTimer::Start(milliseconds, oneShot ? wxTIMER_ONE_SHOT : wxTIMER_CONTINUOUS);
    }
    void stop() override { wxTimer::Stop(); }
    bool isRunning() const override { return wxTimer::IsRunning(); }

private:
    void Notify() override { tick(); }

    std::function<void()> tick;
};

} // namespace GUI
