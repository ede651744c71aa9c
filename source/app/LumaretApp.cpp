#include "app/LumaretApp.h"

#include "GUI/common/ErrorMessage.h"
#include "GUI/common/UserFolders.h"
#include "GUI/common/wx/ErrorBox.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/updates/wx/UNAOCheckerServicesWx.h"
#include "GUI/help/wx/FeedbackRequest.h"
#include "app/GUILayoutFiles.h"
#include "app/ImageHandlers.h"
#include "app/LumaretWindow.h"
#include "app/ProgramEnd.h"
#include "app/SignalEnd.h"
#include "app/StartFiles.h"
#include "foundation/Exception.h"
#include "networking/NetworkingText.h"

#include <wx/cmdline.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgout.h>
#include <wx/msgdlg.h>
#include <wx/stdpaths.h>

#include <algorithm>

namespace
{

const wxCmdLineEntryDesc kCommandLine[] = {
    {wxCMD_LINE_PARAM, nullptr, nullptr, "The image file to open", wxCMD_LINE_VAL_STRING, wxCMD_LINE_PARAM_OPTIONAL},
    {wxCMD_LINE_NONE, nullptr, nullptr, nullptr, wxCMD_LINE_VAL_NONE, 0}};

/// Sends the toolkit's assertion reports to its log instead of a dialog: a
/// failed check in the field must never stop the user with a modal window.
void logAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    wxMessageOutputStderr().Printf("Lumaret: assertion %s failed in %s (%s:%d): %s\n", condition, function, file, line,
                                   message);
}

/// The command line's words after the program's name, as passed.
std::vector<std::string>& commandLineBytes()
{
    static std::vector<std::string> words;
    return words;
}

/// The translation lookup of the toolkit-free online code.
std::string translate(const char* text)
{
    return wxGetTranslation(text).utf8_string();
}

} // namespace

void LumaretApp::keepCommandLineBytes(int argc, char** argv)
{
    commandLineBytes().assign(argv + std::min(argc, 1), argv + argc);
}

void LumaretApp::readAheadCommandLinePhoto()
{
    const std::vector<std::string>& words = commandLineBytes();
    std::string photo;
    if (words.size() == 2 && words.front() == "--")
        photo = words.back();
    else if (words.size() == 1 && !words.front().empty() && words.front()[0] != '-')
        photo = words.front();
    // Should the parser see the line otherwise, the open of another name (or
    // none) drops this reading.
    if (!photo.empty())
        LumaretWindow::readAhead(photo);
}

void LumaretApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    parser.SetDesc(kCommandLine);
    parser.SetSwitchChars("-");
}

bool LumaretApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    if (parser.GetParamCount() > 1)
        return false;
    std::vector<std::string> words = commandLineBytes();
    const bool endOfOptions = !words.empty() && words.front() == "--";
    if (endOfOptions)
        words.erase(words.begin());
    if (parser.GetParamCount() == 0) {
        // The toolkit drops, with a warning on the terminal only, a word it
        // cannot decode by the locale: a name in another encoding (Latin-1
        // bytes from an old disk or archive under a UTF-8 locale) names a file
        // all the same, so the kept bytes are opened. A lone word the parser
        // would have taken for an option stays an error.
        if (words.size() != 1)
            return true;
        if (!endOfOptions && words.front().rfind('-', 0) == 0)
            return false;
        fileToOpenBytes = words.front();
        fileToOpen = wxString(fileToOpenBytes.data(), wxConvISO8859_1, fileToOpenBytes.size());
        return true;
    }
    fileToOpen = parser.GetParam(0);
    // The parser took one parameter and no option: it is the one word left
    // after an end-of-options "--". Without the bytes (a program that did not
    // keep them), the text is the best there is.
    fileToOpenBytes = words.size() == 1 ? words.front() : fileToOpen.utf8_string();
    return true;
}

LumaretApp::LumaretApp() : programEnd([this] { ExitMainLoop(); }, [this] { return IsMainLoopRunning(); }) {}

LumaretApp::~LumaretApp() = default;

bool LumaretApp::OnInit()
{
    wxSetAssertHandler(logAssertion);
    if (!wxApp::OnInit())
        return false;
    // From here on a logout's SIGTERM ends the program in order, also while
    // start-up still shows a message.
    signalEnd = std::make_unique<SignalEnd>([this] { programEnd.end(); }, [this] { programEnd.stop(); });
    try {
        SetVendorName(GUI::UserFolders::kMakerName);
        SetVendorDisplayName(GUI::UserFolders::kMakerName);
        SetAppName(GUI::UserFolders::kProductName);
        SetAppDisplayName(GUI::UserFolders::kProductName);
        // Settings and layouts live under $XDG_CONFIG_HOME/Lumaret (the
        // toolkit's own choice for a file config would be ~/.Orvanta/Lumaret).
        wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
        wxStandardPaths::Get().UseAppInfo(wxStandardPaths::AppInfo_VendorName | wxStandardPaths::AppInfo_AppName);
        const wxString settingsFile =
            wxString::FromUTF8(GUI::UserFolders::configFolder()) + wxFILE_SEP_PATH + "Lumaret.conf";
        // What start-up could not do with the settings (a folder it cannot
        // write, a file it set aside) the window says, in the one message
        // that names a set-aside layout file too.
        wxString settingsNote;
        wxConfigBase::Set(StartFiles::openSettings(settingsFile, &settingsNote));
        Networking::setTranslateFunction(translate);

        addImageHandlers();

        // The photograph named on the command line is read while the window
        // is built (main started the reading already; this goes on with it).
        if (!fileToOpenBytes.empty())
            LumaretWindow::readAhead(fileToOpenBytes);
        mainWindow = new LumaretWindow("Lumaret", wxSize(800, 600), nullptr, nullptr, nullptr, settingsNote);
        programEnd.setMainWindow(mainWindow);
        mainWindow->Bind(wxEVT_DESTROY, &LumaretApp::mainWindowDestroyed, this, mainWindow->GetId());
        mainWindow->Show();

        // The checker loads the maker's offer page in a hidden window and
        // answers from its week-long cache when it can.
        const auto checker = GUI::UpdateNewsAndOfferChecker::createInstance(
            std::string(wxGetTranslation("Checking for updates and news... | Lumaret").utf8_str()),
            GUI::createUNAOCheckerServices(mainWindow->GetIcons()));
        checker->addListener(mainWindow);

        if (!fileToOpenBytes.empty()) {
            mainWindow->Update();
            mainWindow->openImageAfterFirstPaint(fileToOpenBytes);
            fileToOpen.clear();
            fileToOpenBytes.clear();
        } else
            mainWindow->showSplashWindow();
        // Making the hidden web view starts WebKit's processes, which takes a
        // few hundred milliseconds of this thread: the first check starts once
        // the first photograph (or the empty display) has been painted. When
        // that paint fails, or the program ends before it, no check starts
        // and the end is one without offers.
        mainWindow->callAfterFirstPaint([] {
            if (const auto checker = GUI::UpdateNewsAndOfferChecker::getInstance())
                checker->check(false);
        });
        return true;
    } catch (...) {
        showCurrentException(mainWindow);
        return false;
    }
}

void LumaretApp::showCurrentException(wxWindow* parent)
{
    const GUI::ErrorMessage told = GUI::ErrorMessage::of(
        std::current_exception(), [](const char* text) { return wxGetTranslation(text).utf8_string(); });
    GUI::ErrorBox box(parent, wxString::FromUTF8(told.message), wxString::FromUTF8(told.caption));
    box.ShowModal();
}

bool LumaretApp::OnExceptionInMainLoop()
{
    try {
        throw;
    } catch (...) {
        showCurrentException(mainWindow);
    }
    return true;
}

void LumaretApp::OnUnhandledException()
{
    const GUI::ErrorMessage told = GUI::ErrorMessage::of(
        std::current_exception(), [](const char* text) { return wxGetTranslation(text).utf8_string(); });
    wxMessageOutputBest().Printf("%s: %s\n", wxString::FromUTF8(told.caption), wxString::FromUTF8(told.message));
}

void LumaretApp::mainWindowDestroyed(wxWindowDestroyEvent& event)
{
    if (event.GetEventObject() != mainWindow)
        return;
    mainWindow = nullptr;
    programEnd.setMainWindow(nullptr);
    if (SignalEnd::isEnding()) {
        // Nothing may hold the end up: no offers window, and whatever other
        // window is left goes with the loop.
        GUI::UpdateNewsAndOfferChecker::destroyInstance();
        programEnd.mainWindowDestroyed();
        return;
    }
    // A fresh check shows the special-offers window, which keeps the program
    // running until it closes; a failed one releases the checker.
    offersWindowShown = GUI::UpdateNewsAndOfferChecker::showOffersAtExit(4.0f);
}

int LumaretApp::OnExit()
{
    GUI::UpdateNewsAndOfferChecker::destroyInstance();
    if (!offersWindowShown && !SignalEnd::isEnding())
        maybeRequestFeedback();
    // While the display still exists.
    GUI::releaseSharedGLContext();
    delete wxConfigBase::Set(nullptr);
    signalEnd.reset();
    return 0;
}
