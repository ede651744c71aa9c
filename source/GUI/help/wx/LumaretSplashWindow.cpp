/*
 * Builds the welcome frame in two steps: `Create` stores the parent and the host and makes the
 * native frame, and only then does `createControls` fill it, so that the frame can be sized to its
 * contents and placed. Clicks arrive in three handlers that each pass one call to the host. The
 * update panel depends on the update checker, so its pointer can stay null for the life of the
 * window.
 */
#include "GUI/help/wx/LumaretSplashWindow.h"

#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/updates/wx/UpdateNewsAndOfferWidget.h"
#include "GUI/help/wx/EmbeddedPNG.h"
#include "GUI/help/HelpHost.h"
#include "GUI/help/wx/MakerSite.h"

#include <wx/commandlinkbutton.h>
#include "GUI/common/wx/WindowHelpers.h"

#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

wxIMPLEMENT_DYNAMIC_CLASS(LumaretSplashWindow, wxFrame);

bool LumaretSplashWindow::Create(wxFrame* parent, GUI::HelpHost* theHost)
{
    // Stored before the frame is made because `createControls` takes no arguments and reads the
    // parent from here.
    mainWindow = parent;
    host = theHost;
    if (!wxFrame::Create(parent, wxID_ANY, _("Welcome To ") + "Lumaret", wxDefaultPosition, wxDefaultSize,
                         wxCAPTION | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT, "frame"))
        return false;
    // The controls come first: `Fit` takes its size from their sizer, and the placement below
    // needs that final size.
    createControls();
    Layout();
    Fit();
    // Centred once its size is known, over the main window's picture and
    // panels rather than over its menus.
    if (parent)
        GUI::moveWhenShown(this, GUI::placeOverContent(parent, GetSize(), GUI::CP_CENTRED));
    else
        Centre(wxBOTH);
    GUI::closeOnEscape(this);
    return true;
}

void LumaretSplashWindow::createControls()
{
    // Without a parent the frame keeps the toolkit's default icon.
    if (mainWindow)
        SetIcons(mainWindow->GetIcons());
    SetBackgroundColour("White");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* logo = new wxStaticBitmap(this, wxID_ANY, bitmapFromEmbeddedPNG(kLogoBannerPNG, kLogoBannerPNGSize));
    logo->SetBackgroundColour(GetBackgroundColour());
    sizer->Add(logo, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxLEFT | wxRIGHT, 20);
    auto* heading = new wxStaticText(this, wxID_ANY, "");
    // The dash and the version are looked up in the catalogue as one text, which comes back
    // unchanged when it has no translation. `SetLabelText` shows an ampersand as itself instead of
    // reading it as a mnemonic mark.
    heading->SetLabelText("Lumaret" + wxGetTranslation(wxString::FromUTF8(" \u2013 ") + MakerSite::kVersionText));
    heading->SetFont(GetFont().Bold());
    // Wrapping measures the text in the current font, so it must follow the change to bold.
    heading->Wrap(FromDIP(300));
    sizer->Add(heading, 0, wxEXPAND | wxBOTTOM | wxLEFT | wxRIGHT, 10);

    auto* panel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    panel->SetBackgroundColour(GetBackgroundColour());
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->AddSpacer(10);
    // GTK has no native command links: bold, larger main labels with the note
    // as tooltip.
    auto makeButton = [&](const wxString& label, const wxString& note) {
        auto* button = new wxCommandLinkButton(panel, wxID_ANY, label, note, wxDefaultPosition, wxDefaultSize, 0,
                                               wxDefaultValidator, "button");
        wxFont font = button->GetFont().Bold();
        // A 10 point font becomes 14.4 points here, and the `<big>` markup below enlarges the
        // label further.
        font.SetFractionalPointSize(font.GetFractionalPointSize() * 1.44);
        button->SetFont(font);
        // The label is parsed as markup here, so the texts passed in, translations included, must
        // be valid markup.
        button->SetLabelMarkup("<big>" + label + "</big>");
        button->SetToolTip(note);
        button->SetBitmapMargins(20, 0);
        // The font, markup and margins changed after construction, so the button's size is
        // computed again.
        button->Fit();
        return button;
    };
    gettingStarted = makeButton(_("Getting Started"), _("Watch video tutorials and get started quickly."));
    openSample = makeButton(_("Open Sample Photo"), _("Try out a sample photo (from the tutorials)."));
    openPhoto = makeButton(_("Open Photo"), _("Open a photo to work on."));
    panelSizer->Add(gettingStarted, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 10);
    panelSizer->Add(openSample, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 10);
    panelSizer->Add(openPhoto, 0, wxEXPAND | wxALL, 10);
    panelSizer->AddSpacer(10);
    // Without a site to check there is nothing to say about updates.
    const auto checker = GUI::UpdateNewsAndOfferChecker::getInstance();
    if (checker && checker->isSiteConfigured()) {
        // This is the one place that sets `updateWidget`; users of its getter must expect null.
        updateWidget = GUI::createUpdateNewsAndOfferWidget(panel);
        panelSizer->Add(updateWidget, 0, wxEXPAND | wxALL, 10);
        panelSizer->AddSpacer(10);
    }
    panelSizer->AddStretchSpacer();
    panel->SetSizer(panelSizer);
    sizer->Add(panel, 0, wxEXPAND | wxLEFT | wxRIGHT, 20);
    auto* copyright = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    copyright->SetLabelText(wxString::FromUTF8(MakerSite::kCopyright));
    sizer->Add(copyright, 0, wxEXPAND | wxTOP | wxLEFT | wxRIGHT, 10);
    SetSizer(sizer);

    // Each handler is bound to its own button, so the shared `wxID_ANY` needs no distinct ids.
    gettingStarted->Bind(wxEVT_BUTTON, &LumaretSplashWindow::onGettingStarted, this);
    openSample->Bind(wxEVT_BUTTON, &LumaretSplashWindow::onOpenSamplePhoto, this);
    openPhoto->Bind(wxEVT_BUTTON, &LumaretSplashWindow::onOpenPhoto, this);
}

void LumaretSplashWindow::onGettingStarted(wxCommandEvent&)
{
    // A window created without a host still shows its buttons; clicking them does nothing.
    if (host)
        host->showVideoTutorials();
}

void LumaretSplashWindow::onOpenSamplePhoto(wxCommandEvent&)
{
    if (host)
        host->openSampleImage();
}

void LumaretSplashWindow::onOpenPhoto(wxCommandEvent&)
{
    if (host)
        host->openPhoto();
}
