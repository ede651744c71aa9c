/*
 * Builds the about window in two steps: a default construction, then Create, which makes the
 * frame, fills it with controls, sizes it and only then places it. The controls form a logo above
 * a row, with a picture on the left and a text column on the right. The order matters because the
 * placement uses the final size, and wrapped texts depend on the font they are measured in.
 */
#include "GUI/help/wx/LumaretAboutWindow.h"

#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/help/wx/EmbeddedPNG.h"
#include "GUI/help/wx/MakerSite.h"

#include "GUI/common/wx/WebHelpers.h"

#include <wx/hyperlink.h>
#include "GUI/common/wx/WindowHelpers.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

// Registers the class with the toolkit's run-time type information, which needs a constructor
// without arguments.
wxIMPLEMENT_DYNAMIC_CLASS(LumaretAboutWindow, wxFrame);

bool LumaretAboutWindow::Create(wxWindow* parent)
{
    if (!wxFrame::Create(parent, wxID_ANY, _("About ") + "Lumaret", wxDefaultPosition, wxDefaultSize,
                         wxCAPTION | wxCLOSE_BOX | wxFRAME_FLOAT_ON_PARENT, "frame"))
        return false;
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

void LumaretAboutWindow::createControls()
{
    // Takes over the parent's icons. A parent that is not a top-level window has none to give, and
    // the cast then yields null.
    if (wxWindow* top = GetParent()) {
        if (auto* frame = dynamic_cast<wxTopLevelWindow*>(top))
            SetIcons(frame->GetIcons());
    }
    // Set before the controls are made, as the logo copies this colour below.
    SetBackgroundColour("White");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* logo = new wxStaticBitmap(this, wxID_ANY, bitmapFromEmbeddedPNG(kLogoBannerPNG, kLogoBannerPNGSize));
    logo->SetBackgroundColour(GetBackgroundColour());
    sizer->Add(logo, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxLEFT | wxRIGHT, 20);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, bitmapFromEmbeddedPNG(kAboutStripPNG, kAboutStripPNGSize)), 0,
             wxALIGN_BOTTOM);
    row->AddStretchSpacer();
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* version = new wxStaticText(this, wxID_ANY, "");
    // Set through SetLabelText so that an ampersand in the text is shown as it is.
    version->SetLabelText(wxString(MakerSite::kVersionText) + "\n\n" + wxString::FromUTF8(MakerSite::kCopyright) +
                          "\n");
    version->SetFont(GetFont().Bold());
    // Wrapping measures with the control's current font, so it has to come after the bold font is
    // set; otherwise the wider letters could overrun the 300.
    version->Wrap(FromDIP(300));
    column->Add(version, 0, wxEXPAND);
    const std::string productPage = MakerSite::page("/Products/Lumaret/");
    // The label is the plain address, while the link followed also carries the tracking query.
    auto* link =
        new wxHyperlinkCtrl(this, wxID_ANY, wxString::FromUTF8(productPage),
                            wxString::FromUTF8(productPage + "?" + GUI::UpdateNewsAndOfferChecker::kTrackingQuery));
    link->SetFont(GetFont().Bold());
    // The address is shown whole: as wide as it is in the bold font.
    const int linkText = link->GetTextExtent(link->GetLabel()).x;
    // Measured with this window's plain font, against the link's bold one above. If the bold text
    // takes 210 and the plain 195, the best width grows by 15; a bold text that is no wider adds
    // nothing.
    const int linkPlain = wxWindow::GetTextExtent(link->GetLabel()).x;
    link->SetMinSize(wxSize(link->GetBestSize().x + std::max(0, linkText - linkPlain), -1));
    column->Add(link, 0, wxEXPAND);
    auto* description = new wxStaticText(
        this, wxID_ANY, _("A photo enhancement tool for easily correcting/adjusting lighting issues."));
    description->Wrap(FromDIP(300));
    column->Add(description, 0, wxEXPAND | wxTOP, 10);
    auto* maker = new wxStaticText(this, wxID_ANY, MakerSite::kMakerName);
    wxFont makerFont = GetFont().Bold();
    // For example, 10 points become 14.4.
    makerFont.SetFractionalPointSize(makerFont.GetFractionalPointSize() * 1.44);
    maker->SetFont(makerFont);
    column->Add(maker, 0, wxEXPAND | wxTOP, 10);
    auto* address = new wxStaticText(this, wxID_ANY, "");
    // The address is looked up in the translations at run time and stays unchanged when there is
    // no entry for it.
    address->SetLabelText(wxGetTranslation(wxString::FromUTF8(MakerSite::siteAddress())));
    address->Wrap(FromDIP(300));
    column->Add(address, 0, wxEXPAND);
    row->Add(column, 0, wxEXPAND | wxLEFT, 10);
    sizer->Add(row, 1, wxEXPAND | wxALL, 20);
    // Only attaches the layout; Create does the sizing afterwards.
    SetSizer(sizer);
}
