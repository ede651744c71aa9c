#pragma once

#include <wx/frame.h>

class wxButton;
class wxCommandEvent;
class LumaretWindow;
namespace GUI
{
class UpdateNewsAndOfferWidget;
}

/// The welcome window shown when the program starts without an image: the
/// logo, the version, three buttons (tutorials, the sample photo, open a
/// photo) and, when the update checker exists, the update, news and offer
/// panel. Its buttons reach the main window, its parent. The main window
/// destroys it when an image is opened. GUI thread only.
class LumaretSplashWindow : public wxFrame
{
public:
    LumaretSplashWindow() = default;
    /// `parent` is the main window. False when the toolkit cannot create the
    /// frame (no controls then).
    bool Create(LumaretWindow* parent);
    void createControls();

    wxButton* getGettingStartedButton() const { return gettingStarted; }
    wxButton* getOpenSampleButton() const { return openSample; }
    wxButton* getOpenPhotoButton() const { return openPhoto; }
    GUI::UpdateNewsAndOfferWidget* getUpdateWidget() const { return updateWidget; }

    void onGettingStarted(wxCommandEvent& event);
    void onOpenSamplePhoto(wxCommandEvent& event);
    void onOpenPhoto(wxCommandEvent& event);

private:
    LumaretWindow* mainWindow = nullptr;
    wxButton* gettingStarted = nullptr;
    wxButton* openSample = nullptr;
    wxButton* openPhoto = nullptr;
    GUI::UpdateNewsAndOfferWidget* updateWidget = nullptr;

    wxDECLARE_DYNAMIC_CLASS(LumaretSplashWindow);
};
