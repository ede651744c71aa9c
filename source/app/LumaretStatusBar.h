#pragma once

#include <wx/statusbr.h>

#include <memory>

class wxFrame;
class wxSizeEvent;

namespace ProcessingEngine
{
class SlowTaskScheduler;
}

namespace GUI
{
class SlowTaskSchedulerStatusBar;
}

/// The main frame's status bar: three fields of equal width, the menu help
/// texts in the first and the background-task progress panel kept inside the
/// middle one. Owned by its frame; the progress panel is its child.
class LumaretStatusBar : public wxStatusBar
{
public:
    /// A null scheduler means the program-wide one.
    explicit LumaretStatusBar(wxFrame* frame, std::shared_ptr<ProcessingEngine::SlowTaskScheduler> scheduler = nullptr);

    GUI::SlowTaskSchedulerStatusBar* getProgressPanel() const { return progressPanel; }

private:
    void onSize(wxSizeEvent& event);

    GUI::SlowTaskSchedulerStatusBar* progressPanel = nullptr;
};
