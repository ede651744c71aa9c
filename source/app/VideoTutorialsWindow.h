#pragma once

#include "app/SimpleHTMLDisplayWindow.h"

class LumaretWindow;
class wxButton;
class wxCommandEvent;

/// The video tutorials page of the user manual, with a strip at the bottom
/// that offers the sample image. The main window keeps it (hidden when
/// closed) and shows it again on later commands. GUI thread only.
class VideoTutorialsWindow : public GUI::SimpleHTMLDisplayWindow
{
public:
    VideoTutorialsWindow(LumaretWindow* mainWindow, const std::string& url, const std::string& title,
                         const wxSize& size);

    wxButton* getOpenSampleButton() const { return openSampleButton; }
    void onOpenSampleImage(wxCommandEvent& event);

private:
    LumaretWindow* mainWindow;
    wxButton* openSampleButton = nullptr;
};
