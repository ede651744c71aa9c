#pragma once

#include "GUI/wizard/LWPGrabGGUIELayerListener.h"

#include <wx/minifram.h>

#include <memory>

class wxButton;
class wxMoveEvent;
class wxShowEvent;
class wxStaticText;

namespace GUI
{
class GrabLayerHost;
class LWPGrabGGUIELayer;
class LuminanceWizardPage;
} // namespace GUI

/// The small floating window of a grab: it asks the user to select a region
/// of the image in the main window, installs the grab layer through its host
/// while it is shown, and hands the selected rectangle to the exposure page.
/// It keeps its offset to the wizard when the wizard moves and hides with
/// it. A top-level child of the page; it takes its layer off through the
/// host (which outlives it) when it goes. GUI thread only.
class LWPGrabDialog : public wxMiniFrame, public GUI::LWPGrabGGUIELayerListener
{
public:
    LWPGrabDialog(GUI::LuminanceWizardPage* page, std::shared_ptr<GUI::GrabLayerHost> layerHost);
    ~LWPGrabDialog() override;

    /// Shows `message`, disables the page, centres the window over it and
    /// installs the grab layer.
    void startGrab(const wxString& message);
    /// Removes the layer, enables the page and hides the window.
    void endGrab();
    /// The page goes first: the window no longer reports to it.
    void detachFromPage() { page = nullptr; }

    /// Ends the grab, hands the rectangle to the page and destroys the
    /// window; `GES_TAKEN`.
    int regionGrabbed(double x, double y, double width, double height) override;

    bool isLayerInstalled() const { return layerInstalled; }
    std::shared_ptr<GUI::LWPGrabGGUIELayer> getLayer() const { return layer; }
    wxButton* getCancelButton() const { return cancelButton; }
    wxStaticText* getMessage() const { return messageCtrl; }

private:
    void onClose(wxCloseEvent& event);
    void onTopMove(wxMoveEvent& event);
    void onOwnMove(wxMoveEvent& event);
    void onTopShow(wxShowEvent& event);

    wxStaticText* messageCtrl = nullptr;
    wxButton* cancelButton = nullptr;
    GUI::LuminanceWizardPage* page;
    wxWindow* topWindow = nullptr;
    wxPoint offset;
    /// Two thirds of the page's client width.
    int width = 0;
    std::shared_ptr<GUI::GrabLayerHost> layerHost;
    std::shared_ptr<GUI::LWPGrabGGUIELayer> layer;
    bool layerInstalled = false;
};
