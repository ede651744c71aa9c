#pragma once

#include "GUI/common/wx/FrameSeam.h"

#include <string>

class LumaretAboutWindow;
class LumaretSplashWindow;
class VideoTutorialsWindow;
class wxCloseEvent;
class wxCommandEvent;
class wxFrame;
class wxWindowDestroyEvent;

namespace GUI
{

class HelpHost;

/// The Help menu's commands and the small windows they show: the user
/// manual and tutorials in the browser, the video tutorials window, the
/// sample image, the support forum, feedback, the about window, and the
/// welcome window shown at start. Adds its items to the main frame's Help
/// menu through the seam (ranks 10 to 70, the about item at 200, leaving 100
/// to 199 to others). The windows are children of `frame`, which outlives
/// this object; `host` (the frame) opens images. GUI thread only.
class HelpCommands : public FrameSubsystem
{
public:
    HelpCommands(wxFrame* frame, HelpHost* host);
    /// Lets go of the frame's destroy events of its windows.
    ~HelpCommands() override;

    void contribute(FrameSeam& seam) override;

    /// The sample photograph beside the program's data.
    static std::string getSamplePhotoPath();

    /// Makes and shows the welcome window once; throws `Exception` when the
    /// toolkit cannot make it.
    void showSplashWindow();
    /// Destroys the welcome window, if any.
    void closeSplashWindow();
    LumaretSplashWindow* getSplashWindow() const { return splashWindow; }
    LumaretAboutWindow* getAboutWindow() const { return aboutWindow; }
    VideoTutorialsWindow* getVideoTutorialsWindow() const { return videoTutorialsWindow; }
    /// Shows the video tutorials window (made once, hidden when closed).
    void showVideoTutorials();

    void onUserManual(wxCommandEvent& event);
    void onVideoTutorials(wxCommandEvent& event);
    void onGettingStartedTutorial(wxCommandEvent& event);
    void onExtendedTutorials(wxCommandEvent& event);
    void onOpenSampleImage(wxCommandEvent& event);
    void onSupportForum(wxCommandEvent& event);
    void onGiveFeedback(wxCommandEvent& event);
    void onAbout(wxCommandEvent& event);

private:
    void onVideoTutorialsClose(wxCloseEvent& event);
    void onAboutWindowDestroyed(wxWindowDestroyEvent& event);
    void onSplashWindowDestroyed(wxWindowDestroyEvent& event);

    wxFrame* frame;
    HelpHost* host;
    LumaretAboutWindow* aboutWindow = nullptr;
    LumaretSplashWindow* splashWindow = nullptr;
    VideoTutorialsWindow* videoTutorialsWindow = nullptr;
};

} // namespace GUI
