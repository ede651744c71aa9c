#include "GUI/wizard/wx/LWPGrabDialog.h"

#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/gestures/GEEventStatus.h"
#include "GUI/wizard/GrabLayerHost.h"
#include "GUI/wizard/LWPGrabGGUIELayer.h"
#include "GUI/wizard/wx/LuminanceWizardPage.h"
#include "GUI/wizard/wx/WizardPageStyle.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <utility>

LWPGrabDialog::LWPGrabDialog(GUI::LuminanceWizardPage* page, std::shared_ptr<GUI::GrabLayerHost> layerHost)
    : wxMiniFrame(page, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                  wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT),
      page(page), layerHost(std::move(layerHost))
{
    topWindow = GUI::getBaseWindow(page);
    layer = GUI::LWPGrabGGUIELayer::create(this);

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    messageCtrl = new wxStaticText(panel, wxID_ANY, wxString());
    messageCtrl->SetFont(GUI::wizardFont(panel));
    sizer->Add(messageCtrl, 1, wxEXPAND | wxALL, 5);
    cancelButton = new wxButton(panel, wxID_CANCEL, _("Cancel"));
    sizer->Add(cancelButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    panel->SetSizer(sizer);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizer(frameSizer);
    width = page->GetClientSize().GetWidth() * 2 / 3;
    messageCtrl->SetMinSize(wxSize(width - 10, -1));
    SetSize(wxSize(width, -1));

    cancelButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        endGrab();
        Destroy();
    });
    Bind(wxEVT_CLOSE_WINDOW, &LWPGrabDialog::onClose, this);
    Bind(wxEVT_MOVE, &LWPGrabDialog::onOwnMove, this);
    if (topWindow) {
        topWindow->Bind(wxEVT_MOVE, &LWPGrabDialog::onTopMove, this);
        topWindow->Bind(wxEVT_SHOW, &LWPGrabDialog::onTopShow, this);
    }
}

LWPGrabDialog::~LWPGrabDialog()
{
    if (topWindow) {
        topWindow->Unbind(wxEVT_MOVE, &LWPGrabDialog::onTopMove, this);
        topWindow->Unbind(wxEVT_SHOW, &LWPGrabDialog::onTopShow, this);
    }
    layer->setListener(nullptr);
    if (layerInstalled && layerHost)
        layerHost->setGrabLayer(layer, false);
    if (page)
        page->forgetGrabDialog(this);
}

void LWPGrabDialog::startGrab(const wxString& message)
{
    const int width = messageCtrl->GetSize().GetWidth();
    messageCtrl->SetLabel(message);
    messageCtrl->Wrap(width);
    messageCtrl->InvalidateBestSize();
    // As tall as the wrapped lines are in the text's own (larger) font; the
    // toolkit's first guess can be a line short.
    wxCoord textWidth = 0;
    wxCoord textHeight = 0;
    {
        wxClientDC dc(messageCtrl);
        dc.SetFont(messageCtrl->GetFont());
        dc.GetMultiLineTextExtent(messageCtrl->GetLabelText(), &textWidth, &textHeight);
    }
    messageCtrl->SetMinSize(wxSize(width, std::max(textHeight, messageCtrl->GetBestSize().GetHeight())));
    // Fitted to the wrapped text and its border: any narrower and the text
    // wraps again into more lines than the window has room for.
    Fit();
    if (page)
        page->Disable();
    if (topWindow) {
        CentreOnParent(wxBOTH);
        offset = GetPosition() - topWindow->GetPosition();
    } else
        offset = wxPoint(0, 0);
    if (layerHost && !layerInstalled) {
        layerHost->setGrabLayer(layer, true);
        layerInstalled = true;
    }
    // wxWidgets 3.2 on GTK has no show effects: a plain show.
    Show();
}

void LWPGrabDialog::endGrab()
{
    if (layerInstalled && layerHost)
        layerHost->setGrabLayer(layer, false);
    layerInstalled = false;
    if (page)
        page->Enable();
    Hide();
}

int LWPGrabDialog::regionGrabbed(double x, double y, double width, double height)
{
    endGrab();
    if (page) {
        GUI::LuminanceWizardPage* target = page;
        target->forgetGrabDialog(this);
        page = nullptr;
        target->regionGrabbed(x, y, width, height);
    }
    Destroy();
    return GUI::GES_TAKEN;
}

void LWPGrabDialog::onClose(wxCloseEvent& event)
{
    endGrab();
    if (page)
        page->forgetGrabDialog(this);
    event.Skip();
}

void LWPGrabDialog::onTopMove(wxMoveEvent& event)
{
    if (topWindow)
        Move(topWindow->GetPosition() + offset);
    event.Skip();
}

void LWPGrabDialog::onOwnMove(wxMoveEvent& event)
{
    if (topWindow)
        offset = GetPosition() - topWindow->GetPosition();
    event.Skip();
}

void LWPGrabDialog::onTopShow(wxShowEvent& event)
{
    if (!event.IsShown() && IsShown())
        Hide();
    event.Skip();
}
