#pragma once

#include "GUI/help/wx/SimpleHTMLDisplayWindow.h"

namespace GUI
{
class HelpHost;
}
class wxButton;
class wxCommandEvent;

/// The video tutorials page of the user manual, with a strip at the bottom
/// that offers the sample image (opened through the help host, the main
/// window). The main window keeps it (hidden when
/// closed) and shows it again on later commands. GUI thread only.
class VideoTutorialsWindow : public GUI::SimpleHTMLDisplayWindow
{
public:
    /// `parent` is the main window; `host` (which may be null) opens the
    /// sample image.
    VideoTutorialsWindow(wxWindow* parent, GUI::HelpHost* host, const std::string& url, const std::string& title,
                         const wxSize& size);

    wxButton* getOpenSampleButton() const { return openSampleButton; }
    void onOpenSampleImage(wxCommandEvent& event);

private:
    GUI::HelpHost* host;
    wxButton* openSampleButton = nullptr;
};
