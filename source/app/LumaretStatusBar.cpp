#include "app/LumaretStatusBar.h"

#include "app/SlowTaskSchedulerStatusBar.h"

#include <wx/frame.h>

LumaretStatusBar::LumaretStatusBar(wxFrame* frame, std::shared_ptr<ProcessingEngine::SlowTaskScheduler> scheduler)
    : wxStatusBar(frame, wxID_ANY, wxSTB_SIZEGRIP | wxBORDER_NONE, "statusBar")
{
    const int widths[] = {-1, -1, -1};
    SetFieldsCount(3, widths);
    progressPanel = new GUI::SlowTaskSchedulerStatusBar(this, wxEmptyString, std::move(scheduler));
    SetMinHeight(progressPanel->GetBestSize().GetHeight());
    Bind(wxEVT_SIZE, &LumaretStatusBar::onSize, this);
}

void LumaretStatusBar::onSize(wxSizeEvent& event)
{
    // A bar narrower than its fields' borders (for a moment while a window
    // manager maximizes the frame) has no middle field to speak of: the
    // panel stays where it is rather than be asked a negative size.
    wxRect rect;
    if (GetFieldRect(1, rect) && rect.width > 0 && rect.height > 0)
        progressPanel->SetSize(rect);
    event.Skip();
}
