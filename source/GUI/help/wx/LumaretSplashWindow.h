#pragma once

#include <wx/frame.h>

class wxButton;
class wxCommandEvent;
namespace GUI
{
class HelpHost;
class UpdateNewsAndOfferWidget;
} // namespace GUI

/// The welcome window shown when the program starts without an image: the
/// logo, the version, three buttons (tutorials, the sample photo, open a
/// photo) and, when the update checker exists, the update, news and offer
/// panel. Its buttons reach the main window (its parent) through the help
/// host. The main window
/// destroys it when an image is opened. GUI thread only.
class LumaretSplashWindow : public wxFrame
{
public:
    LumaretSplashWindow() = default;
    /// `parent` is the main window, whose icons it takes; `host` (which may
    /// be null) answers its buttons. False when the toolkit cannot create the
    /// frame (no controls then).
    bool Create(wxFrame* parent, GUI::HelpHost* host = nullptr);
    void createControls();

    wxButton* getGettingStartedButton() const { return gettingStarted; }
    wxButton* getOpenSampleButton() const { return openSample; }
    wxButton* getOpenPhotoButton() const { return openPhoto; }
    GUI::UpdateNewsAndOfferWidget* getUpdateWidget() const { return updateWidget; }

    void onGettingStarted(wxCommandEvent& event);
    void onOpenSamplePhoto(wxCommandEvent& event);
    void onOpenPhoto(wxCommandEvent& event);

private:
    wxFrame* mainWindow = nullptr;
    GUI::HelpHost* host = nullptr;
    wxButton* gettingStarted = nullptr;
    wxButton* openSample = nullptr;
    wxButton* openPhoto = nullptr;
    GUI::UpdateNewsAndOfferWidget* updateWidget = nullptr;

    wxDECLARE_DYNAMIC_CLASS(LumaretSplashWindow);
};
