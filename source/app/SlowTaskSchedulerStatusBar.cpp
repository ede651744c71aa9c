/*
 * Links a scheduler's progress reports to a small panel, leaving the choice of what to show to a
 * decision object. Reports go into that object, which acts through the display interface the panel
 * implements: visibility, gauge value and timer. When the timer expires, the event goes back to
 * the same object, so the panel holds no timing rules itself.
 */
#include "app/SlowTaskSchedulerStatusBar.h"

#include "engine/operators/SlowTaskScheduler.h"

#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace GUI
{

SlowTaskSchedulerStatusBar::SlowTaskSchedulerStatusBar(wxWindow* parent, const wxString& name,
                                                       std::shared_ptr<ProcessingEngine::SlowTaskScheduler> scheduler)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, name), decision(this),
      scheduler(scheduler ? std::move(scheduler) : ProcessingEngine::SlowTaskScheduler::getInstance())
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    label = new wxStaticText(this, wxID_ANY, wxGetTranslation("Processing"), wxDefaultPosition, wxDefaultSize, 0,
                             "staticText");
    sizer->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    // The range is 1000, so `setGauge` takes thousandths: 500 is half way.
    gauge = new wxGauge(this, wxID_ANY, 1000, wxDefaultPosition, wxDefaultSize, wxGA_HORIZONTAL, wxDefaultValidator,
                        "gauge");
    sizer->Add(gauge, 1, wxALL | wxALIGN_CENTER_VERTICAL, 2);
    SetSizer(sizer);
    Centre(wxBOTH);
    Hide();

    timer = std::make_unique<wxTimer>(this, wxID_ANY);
    Bind(wxEVT_TIMER, &SlowTaskSchedulerStatusBar::onTimer, this, timer->GetId());
    // Registered last, when the gauge and timer that a report may need exist. The member is named
    // through `this` because the parameter of the same name may have been moved from.
    this->scheduler->addListener(this);
}

SlowTaskSchedulerStatusBar::~SlowTaskSchedulerStatusBar()
{
    timer.reset();
    scheduler->removeListener(this);
}

void SlowTaskSchedulerStatusBar::schedulerProgress(ProcessingEngine::SlowTaskScheduler*, std::uint64_t done,
                                                   std::uint64_t total)
{
    decision.progress(done, total);
}

bool SlowTaskSchedulerStatusBar::isShown() const
{
    return IsShown();
}

void SlowTaskSchedulerStatusBar::setShown(bool shown)
{
    Show(shown);
}

void SlowTaskSchedulerStatusBar::setGauge(int value)
{
    gauge->SetValue(value);
}

void SlowTaskSchedulerStatusBar::startTimer(int milliseconds)
{
    timer->StartOnce(milliseconds);
}

bool SlowTaskSchedulerStatusBar::isTimerRunning() const
{
    return timer->IsRunning();
}

void SlowTaskSchedulerStatusBar::onTimer(wxTimerEvent&)
{
    decision.timerExpired();
}

} // namespace GUI
