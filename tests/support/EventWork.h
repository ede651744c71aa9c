#pragma once

#include <wx/event.h>
#include <wx/eventfilter.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>

#include <time.h>

namespace TestSupport
{

/// The processor time the GUI thread spends on each event it dispatches
/// (input, paints, timers, each window's idle event), from the start of one
/// event's handling to the start of the next: what a key press pressed
/// meanwhile waits for at least. Processor time of the thread itself, so a
/// machine whose every core is busy does not inflate it, as it does the time
/// on the clock. An event whose handling dispatches others (a paint asked for
/// at once) counts up to the first of those.
///
/// Counts only the events for which `counted` (may be empty: all) answers
/// true when their handling starts. Registered as a toolkit event filter
/// while it lives; GUI thread only. Header only: the open bench takes it too.
class EventWork : public wxEventFilter
{
public:
    using Duration = std::chrono::nanoseconds;

    explicit EventWork(std::function<bool(const wxEvent&)> counted = {}) : counted(std::move(counted))
    {
        startedAt = threadTime();
        wxEvtHandler::AddFilter(this);
    }
    ~EventWork() override { stop(); }
    EventWork(const EventWork&) = delete;
    EventWork& operator=(const EventWork&) = delete;

    /// Ends the counting (the event under way counts up to now).
    void stop()
    {
        if (!registered)
            return;
        close(threadTime());
        wxEvtHandler::RemoveFilter(this);
        registered = false;
    }

    /// The most processor time one counted event took, its type and how
    /// many events were counted.
    Duration getLongest() const { return longest; }
    wxEventType getLongestType() const { return longestType; }
    std::uint64_t getCounted() const { return countedEvents; }

    int FilterEvent(wxEvent& event) override
    {
        const Duration now = threadTime();
        close(now);
        current = !counted || counted(event);
        currentType = event.GetEventType();
        startedAt = now;
        return Event_Skip;
    }

private:
    static Duration threadTime()
    {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    }

    void close(Duration now)
    {
        if (!current)
            return;
        ++countedEvents;
        if (now - startedAt > longest) {
            longest = now - startedAt;
            longestType = currentType;
        }
        current = false;
    }

    std::function<bool(const wxEvent&)> counted;
    bool registered = true;
    bool current = false;
    wxEventType currentType = wxEVT_NULL;
    Duration startedAt{};
    Duration longest{};
    wxEventType longestType = wxEVT_NULL;
    std::uint64_t countedEvents = 0;
};

} // namespace TestSupport
