#pragma once

#include "GUI/progress/SlowTaskProgressDecision.h"
#include "engine/operators/SlowTaskSchedulerListener.h"

#include <wx/panel.h>

#include <memory>

class wxGauge;
class wxStaticText;
class wxTimer;
class wxTimerEvent;

namespace ProcessingEngine
{
class SlowTaskScheduler;
}

namespace GUI
{

/// The "Processing" text and gauge in the middle field of the main frame's
/// status bar, showing how far the background work of a `SlowTaskScheduler`
/// has come. Hidden for work that ends quickly; when to show and hide is
/// decided by its `SlowTaskProgressDecision`, on a one-shot timer of its own.
///
/// A child window of the status bar. It registers with the scheduler it is
/// given (the program-wide one by default), which must outlive it, and
/// unregisters when destroyed. GUI thread only.
class SlowTaskSchedulerStatusBar : public wxPanel,
                                   public ProcessingEngine::SlowTaskSchedulerListener,
                                   private SlowTaskProgressDisplay
{
public:
    /// A null scheduler means `SlowTaskScheduler::getInstance`.
    SlowTaskSchedulerStatusBar(wxWindow* parent, const wxString& name,
                               std::shared_ptr<ProcessingEngine::SlowTaskScheduler> scheduler = nullptr);
    ~SlowTaskSchedulerStatusBar() override;

    void schedulerProgress(ProcessingEngine::SlowTaskScheduler* scheduler, std::uint64_t done,
                           std::uint64_t total) override;

    wxGauge* getGauge() const { return gauge; }
    wxStaticText* getLabel() const { return label; }
    const SlowTaskProgressDecision& getDecision() const { return decision; }

private:
    bool isShown() const override;
    void setShown(bool shown) override;
    void setGauge(int value) override;
    void startTimer(int milliseconds) override;
    bool isTimerRunning() const override;
    void onTimer(wxTimerEvent& event);

    wxStaticText* label = nullptr;
    wxGauge* gauge = nullptr;
    std::unique_ptr<wxTimer> timer;
    SlowTaskProgressDecision decision;
    std::shared_ptr<ProcessingEngine::SlowTaskScheduler> scheduler;
};

} // namespace GUI
