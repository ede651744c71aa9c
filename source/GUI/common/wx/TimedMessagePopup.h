#pragma once

#include <wx/minifram.h>
#include <wx/timer.h>

class wxAnimationCtrl;
class wxStaticText;

namespace GUI
{

/// A small caption-less window over its parent that shows a message with a
/// throbber and hides itself 4000 ms after the latest `showMessage`. Close
/// requests only hide it, so one popup serves every message; it is destroyed
/// with its parent, which owns it. Created hidden. GUI thread only.
///
/// The throbber animation ("animations/throbber-105x106.gif" under the data
/// folder) is loaded once for the program by the first popup that finds it;
/// without it the popup shows its text only.
class TimedMessagePopup : public wxMiniFrame
{
public:
    /// How long a message stays.
    static constexpr int kShowMilliseconds = 4000;

    explicit TimedMessagePopup(wxWindow* parent);
    ~TimedMessagePopup() override;

    /// Shows `text` centred over the parent, the throbber playing, and
    /// (re)starts the full 4000 ms.
    void showMessage(const wxString& text);

    /// The parts, for tests.
    wxStaticText* getMessageText() const { return message; }
    wxAnimationCtrl* getThrobber() const { return throbber; }
    bool isTimerRunning() const { return timer.IsRunning(); }

private:
    void onTimer(wxTimerEvent& event);
    void onClose(wxCloseEvent& event);

    wxStaticText* message = nullptr;     // child window
    wxAnimationCtrl* throbber = nullptr; // child window
    wxTimer timer;
};

} // namespace GUI
