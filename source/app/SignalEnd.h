#pragma once

#include <wx/modalhook.h>

#include <functional>
#include <vector>

class wxDialog;

/// Ends the program as Quit does when the system asks it to end: SIGTERM (a
/// logout, a shutdown), SIGHUP (its terminal went) and SIGINT (Ctrl+C). The
/// signal handler only wakes the event loop (the toolkit's self-pipe); the
/// end itself runs on the GUI thread: `stop` runs first, from the loop the
/// signal woke (work under way ends there, whatever dialogs are open), then
/// every modal dialog open is answered Cancel, none opens any more (each
/// answers Cancel at once), and once the last has returned, `end` runs.
///
/// No question can wait at a logout, so the end asks none, not even about
/// unsaved changes: what was not saved is given up, and the files on the
/// disk stay as they were last saved.
///
/// One object at a time; made and destroyed on the GUI thread, after the
/// toolkit's application object exists. Destroying it gives the three
/// signals back their default action.
class SignalEnd : private wxModalDialogHook
{
public:
    /// `stop` may be empty.
    explicit SignalEnd(std::function<void()> end, std::function<void()> stop = {});
    ~SignalEnd() override;

    SignalEnd(const SignalEnd&) = delete;
    SignalEnd& operator=(const SignalEnd&) = delete;

    /// True from the first of the signals on.
    static bool isEnding();

private:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;

    static void onSignal(int signal);
    void begin();
    void finishWhenNoDialogIsOpen();

    std::function<void()> end;
    std::function<void()> stop;
    std::vector<wxDialog*> openDialogs;
    bool ending = false;
    bool finished = false;
};
