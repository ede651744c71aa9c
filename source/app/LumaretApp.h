#pragma once

#include "app/ProgramEnd.h"

#include <wx/app.h>
#include <wx/string.h>

#include <memory>
#include <string>
#include <vector>

class LumaretWindow;
class SignalEnd;
class wxCmdLineParser;
class wxWindowDestroyEvent;

/// The program's toolkit application: reads the command line (one optional
/// image file), names the vendor and the program for the settings and
/// standard folders, creates and shows the main window and opens the image
/// named on the command line once the window has been painted. Exceptions
/// that escape an event handler are shown and the program goes on. SIGTERM,
/// SIGHUP and SIGINT end it as Quit does, without asking anything and
/// without the special-offers window or the feedback question (`SignalEnd`).
/// GUI thread only.
class LumaretApp : public wxApp
{
public:
    LumaretApp();
    ~LumaretApp() override;

    bool OnInit() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;
    bool OnExceptionInMainLoop() override;
    /// An exception that ended the event loop (one thrown while an earlier
    /// one was being shown, or outside any event handler): its message goes
    /// where the toolkit puts its own last words, a box or the terminal.
    void OnUnhandledException() override;

    /// The main window's destroy event.
    virtual void mainWindowDestroyed(wxWindowDestroyEvent& event);

    /// Shows the message of the exception being handled (inside a catch
    /// block or with one pending), as `GUI::ErrorMessage` tells it.
    static void showCurrentException(wxWindow* parent);

    const wxString& getFileToOpen() const { return fileToOpen; }
    /// The image file named on the command line as the bytes it was given
    /// in (UTF-8 on every system Lumaret runs on), empty when none.
    const std::string& getFileToOpenBytes() const { return fileToOpenBytes; }

    /// Keeps the command line's words as the bytes the system passed, before
    /// the toolkit turns them into text: it decodes them by the locale, which
    /// in the "C" locale makes "café.jpg" a name no file has. Call from
    /// main before the toolkit starts.
    static void keepCommandLineBytes(int argc, char** argv);
    /// Starts reading the photograph the kept command line names (one word,
    /// no option, as the toolkit's parser will take it), so that its
    /// decoding runs while the toolkit starts and the window is built; the
    /// open of that name after the first paint takes what was read. Call
    /// from main after `keepCommandLineBytes`.
    static void readAheadCommandLinePhoto();

private:
    /// The end a signal asks for, in its order.
    ProgramEnd programEnd;
    std::unique_ptr<SignalEnd> signalEnd;
    LumaretWindow* mainWindow = nullptr;
    wxString fileToOpen;
    std::string fileToOpenBytes;
    /// The special-offers window was shown at the end; no feedback question.
    bool offersWindowShown = false;
};

wxDECLARE_APP(LumaretApp);
