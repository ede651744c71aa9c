/*
 * Adds a strip with a picture and a button below the page that the base class shows, and passes
 * the button's click to the help host.
 */
#include "GUI/help/wx/VideoTutorialsWindow.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/help/HelpHost.h"

#include <wx/button.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

VideoTutorialsWindow::VideoTutorialsWindow(wxWindow* parent, GUI::HelpHost* theHost, const std::string& url,
                                           const std::string& title, const wxSize& size)
    : SimpleHTMLDisplayWindow(parent, title, url, size), host(theHost)
{
    auto* strip =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_THEME, "panel");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(strip, wxID_ANY, GUI::loadDataBitmap("images/video-tutorials-try-yourself.png"),
                                wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
             0, wxLEFT | wxTOP | wxBOTTOM, 5);
    openSampleButton = new wxButton(strip, wxID_ANY, _("Open Sample Image"), wxDefaultPosition, wxDefaultSize, 0,
                                    wxDefaultValidator, "button");
    const wxBitmap open = GUI::loadDataBitmap("icons/22x22/fileopen.png");
    // When the icon cannot be loaded the button shows its text alone.
    if (open.IsOk()) {
        openSampleButton->SetBitmap(open);
        openSampleButton->SetBitmapPosition(wxLEFT);
    }
    row->Add(openSampleButton, 0, wxALL, 5);
    strip->SetSizer(row);
    // The base constructor has already filled this sizer, so the strip lands at the bottom;
    // proportion 0 keeps its height when the window grows.
    getMainSizer()->Add(strip, 0, wxEXPAND);
    openSampleButton->Bind(wxEVT_BUTTON, &VideoTutorialsWindow::onOpenSampleImage, this);
    // The frame got its size before the strip existed, so the strip needs a layout of its own.
    Layout();
}

void VideoTutorialsWindow::onOpenSampleImage(wxCommandEvent&)
{
    // Without a host the click does nothing.
    if (host)
        host->openSampleImage();
}
