/*
 * Runs the print dialog, a book of pages with one action button whose effect depends on the page
 * in view. On a product page it encodes the picture, gives the bytes to the uploader and shows the
 * uploading page. Progress and end come back through the pipe as events, and the end leads to the
 * failed page or, with the design address opened in the browser, to the done page and a timed
 * close. Closing ends or hides the dialog without destroying it and drops the picture, so that it
 * can be used again. `uploadingFile` keeps the bytes alive until the upload's end is reported.
 */
#include "GUI/publish/wx/PIOZazzleWindow.h"

#include "GUI/common/ErrorMessage.h"
#include "GUI/common/wx/IconLoader.h"
#include "GUI/common/wx/TimedMessagePopup.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/display/wx/SimpleImagePreview.h"
#include "GUI/publish/OnlineSettings.h"
#include "GUI/publish/PIOZazzleAddresses.h"
#include "GUI/publish/PIOZazzleCountry.h"
#include "GUI/publish/PublishImageEncoding.h"
#include "foundation/Exception.h"
#include "foundation/InRAMImageFile.h"
#include "networking/OVTUploader.h"
#include "networking/wx/wxCURLConnectionEvent.h"
#include "networking/wx/wxCURLConnectionEventPipe.h"

#include <wx/animate.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/simplebook.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/wupdlock.h>

#include <algorithm>

namespace GUI
{

namespace
{

// Translates at the moment of use, so tables such as the one in getProductName can hold plain
// English literals. A text without a translation comes back unchanged.
wxString tr(const char* text)
{
    return wxGetTranslation(text);
}

/// The pictures every print window shares, loaded by the first one.
struct SharedPictures
{
    bool loaded = false;
    wxBitmap help, forward, upload, cancel, reload, ok, document, critical, emblem;
    wxAnimation throbber;

    void load()
    {
        if (loaded)
            return;
        // Set whatever comes of the loading, so a missing picture is not tried again by the next
        // window. Code that shows one of these bitmaps tests IsOk first.
        loaded = true;
        const auto picture = [](const char* path) { return loadDataBitmap(path); };
        help = picture("icons/22x22/help.png");
        forward = picture("icons/22x22/forward.png");
        upload = picture("icons/22x22/upload.png");
        cancel = picture("icons/22x22/button_cancel.png");
        reload = picture("icons/22x22/reload.png");
        ok = picture("icons/22x22/button_ok.png");
        document = picture("icons/32x32/document.png");
        critical = picture("icons/105x106/messagebox_critical.png");
        emblem = picture("images/printservice-emblem.png");
        throbber = loadDataAnimation("animations/throbber-105x106.gif");
    }
};

SharedPictures& pictures()
{
    // Made on the first call, which comes from a window's constructor, and shared by later
    // windows.
    static SharedPictures shared;
    return shared;
}

// `largerSteps` counts how often the font is enlarged by the toolkit's own step; 0 keeps the
// default size.
wxStaticText* makeText(wxWindow* parent, const wxString& text, int largerSteps, bool bold)
{
    auto* control = new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    wxFont font = control->GetFont();
    for (int i = 0; i < largerSteps; ++i)
        font.MakeLarger();
    if (bold)
        font.MakeBold();
    control->SetFont(font);
    return control;
}

} // namespace

std::string PIOZazzleWindow::getProductName(int kind)
{
    // The kind is an index here and, added to PAGE_PRINTS, the number of a book page, so both must
    // keep the same order.
    static const char* const names[] = {"Order Prints", "Create Cards", "Create Gift/Merchandise"};
    if (kind < 0 || kind > 2)
        throw Exception(ET_INVALID_PARAMETERS, "");
    return tr(names[kind]).utf8_string();
}

std::string PIOZazzleWindow::getProductShortHelp(int kind)
{
    static const char* const helps[] = {"Order prints/canvas/posters", "Create personalised cards",
                                        "Create photo based gifts (mugs, t-shirts, etc.)"};
    if (kind < 0 || kind > 2)
        throw Exception(ET_INVALID_PARAMETERS, "");
    return tr(helps[kind]).utf8_string();
}

std::string PIOZazzleWindow::getProductLongHelp()
{
    return tr("Turn your photo into personalised gifts/merchandise such as mugs, t-shirts, etc.").utf8_string();
}

// The order of the steps matters: the native window must exist before its controls, the pictures
// before the pages that show them, and both uploader and window before the pipe that links them.
// setProductKind and setActionButton come last because they change controls that buildWindow
// makes.
PIOZazzleWindow::PIOZazzleWindow(std::shared_ptr<OnlineSettings> theSettings, const std::string& userAgent,
                                 const std::string&, const std::string& theTrackingQuery, wxWindow* parent)
    : settings(std::move(theSettings)), trackingQuery(theTrackingQuery), closeTimer(this)
{
    if (!settings)
        throw Exception(ET_NULL_POINTER, "");
    // The uploader first: when it cannot be made, no window is made either.
    uploader =
        std::make_shared<Networking::OVTUploader>(settings->getUploadKey(), userAgent, settings->getUploadEndpoint());
    if (!Create(parent, wxID_ANY, tr("Create"), wxDefaultPosition, wxDefaultSize, wxCAPTION | wxCLOSE_BOX, "dialog"))
        throw Exception("An unknown error occurred", "GUI::PIOZazzleWindow::PIOZazzleWindow");
    // Read once here; setImage uses it to decide whether the notice page comes first.
    haveRead = settings->getHaveReadAgreement();
    pictures().load();
    buildWindow();
    messagePopup = new TimedMessagePopup(this);
    pipe = std::make_shared<Networking::wxCURLConnectionEventPipe>(uploader.get(), this);

    Bind(wxEVT_CLOSE_WINDOW, &PIOZazzleWindow::onClose, this);
    Bind(Networking::wxEVT_CURL_CONNECTION_PROGRESS, &PIOZazzleWindow::onUploadProgress, this);
    Bind(Networking::wxEVT_CURL_CONNECTION_FINISHED, &PIOZazzleWindow::onUploadFinished, this);
    // Bound to this timer's id, so that another timer's event reaching the window does not close
    // it.
    Bind(wxEVT_TIMER, &PIOZazzleWindow::onCloseTimer, this, closeTimer.GetId());

    // A starting state only: the handler sets its own kind before it calls publish, which selects
    // page and button anew.
    setProductKind(0);
    setActionButton(AB_CONTINUE);
    Fit();
}

PIOZazzleWindow::~PIOZazzleWindow()
{
    closeTimer.Stop();
    // The uploader goes first: its destructor ends a running upload and
    // reports the end through the pipe (into this window's queue, which is
    // dropped with the window); the pipe then leaves an idle connection.
    if (uploader)
        uploader->cancel();
    uploader.reset();
    pipe.reset();
}

// Stacks header, country row, page book, agreement row, message and action button. The page makers
// called here also fill the member pointers that the other methods use without testing them.
void PIOZazzleWindow::buildWindow()
{
    SharedPictures& shared = pictures();
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    headlineText = makeText(this, wxEmptyString, 2, true);
    wxSize largest;
    // Measures the headlines of all three kinds and reserves the largest size, so the header keeps
    // its room when the kind changes.
    for (int kind = 0; kind <= 2; ++kind) {
        const wxSize extent = headlineText->GetTextExtent(wxString::FromUTF8(getProductShortHelp(kind)));
        largest.x = std::max(largest.x, extent.x);
        largest.y = std::max(largest.y, extent.y);
    }
    headlineText->SetMinSize(largest);
    header->Add(headlineText, 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    header->AddStretchSpacer();
    auto* helpButton = new wxButton(this, wxID_ANY, tr("Help"), wxDefaultPosition, wxDefaultSize,
                                    wxBU_EXACTFIT | wxBU_NOTEXT, wxDefaultValidator, "button");
    if (shared.help.IsOk())
        helpButton->SetBitmap(shared.help);
    helpButton->SetToolTip(tr("Show help for this window"));
    header->Add(helpButton, 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
    sizer->Add(header, 0, wxEXPAND);

    auto* service = new wxBoxSizer(wxHORIZONTAL);
    auto* serviceColumn = new wxBoxSizer(wxVERTICAL);
    serviceColumn->Add(makeText(this, tr("This service is brought to you in\nassociation with Zazzle."), 0, false));
    serviceColumn->AddStretchSpacer();
    auto* countryRow = new wxBoxSizer(wxHORIZONTAL);
    auto* countryLabel = makeText(this, tr("Country:"), 0, false);
    const wxString countryTip = tr("Choose your closest local Zazzle website");
    const wxString countryHelp = tr("Choose the Zazzle website for your country (or the closest one available)");
    countryLabel->SetToolTip(countryTip);
    countryLabel->SetHelpText(countryHelp);
    countryRow->Add(countryLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    countryChoice =
        new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator, "choice");
    // Appended in table order, because selectedCode and selectedLanguage use the selection as an
    // index into the same table.
    for (const PIOZazzleCountry& country : getZazzleCountries())
        countryChoice->Append(wxString::FromUTF8(country.displayName));
    countryChoice->SetToolTip(countryTip);
    countryChoice->SetHelpText(countryHelp);
    countryRow->Add(countryChoice, 0, wxALIGN_CENTER_VERTICAL);
    serviceColumn->Add(countryRow);
    service->Add(serviceColumn, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    // The service's emblem: a neutral picture drawn for the program.
    service->Add(new wxStaticBitmap(this, wxID_ANY, shared.emblem.IsOk() ? shared.emblem : wxBitmap(1, 1),
                                    wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
                 0, wxRIGHT, 10);
    sizer->Add(service, 0, wxEXPAND);

    // The pages must be added in the order of the PAGE_ constants, which are passed to
    // SetSelection as indexes. The three product pages stand together, as goToProductPage reaches
    // them by adding the kind to PAGE_PRINTS.
    book = new wxSimplebook(this, wxID_ANY);
    book->AddPage(buildNoticePage(), tr("Legal Notice"));
    book->AddPage(buildUploadingPage(), tr("Uploading to Server"));
    book->AddPage(buildDonePage(), tr("Uploading to Server"));
    book->AddPage(buildFailedPage(), tr("Uploading to Server"));
    book->AddPage(new wxPanel(book), tr("Order Prints"));
    book->AddPage(new wxPanel(book), tr("Create Cards"));
    book->AddPage(buildCaptionPage(), tr("Create Gift/Merchandise"));
    sizer->Add(book, 1, wxEXPAND | wxALL, 5);

    auto* agreementRow = new wxBoxSizer(wxHORIZONTAL);
    agreementCheckBox = new wxCheckBox(this, wxID_ANY, tr("I have read and accept the"), wxDefaultPosition,
                                       wxDefaultSize, 0, wxDefaultValidator, "check");
    agreementCheckBox->SetValue(settings->getHaveAcceptedAgreement());
    agreementRow->Add(agreementCheckBox, 0, wxALIGN_CENTER_VERTICAL);
    agreementLink = new wxHyperlinkCtrl(this, wxID_ANY, tr("Zazzle User Agreement"), wxString(), wxDefaultPosition,
                                        wxDefaultSize, wxHL_DEFAULT_STYLE, "hyperlink");
    agreementRow->Add(agreementLink, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    sizer->Add(agreementRow, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, 10);

    messageText = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, "staticText");
    messageText->SetForegroundColour(*wxRED);
    // Stays hidden until the action button is pressed without the agreement being ticked.
    messageText->Hide();
    sizer->Add(messageText, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);

    actionButton =
        new wxButton(this, wxID_ANY, tr("Continue"), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "button");
    sizer->Add(actionButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    SetSizer(sizer);

    // The country has to be selected first, since makeAgreementURL reads it from the choice.
    selectDefaultCountry();
    agreementLink->SetURL(wxString::FromUTF8(makeAgreementURL()));

    helpButton->Bind(wxEVT_BUTTON, &PIOZazzleWindow::onHelp, this);
    countryChoice->Bind(wxEVT_CHOICE, &PIOZazzleWindow::onCountryChosen, this);
    actionButton->Bind(wxEVT_BUTTON, &PIOZazzleWindow::onActionButton, this);
    agreementLink->Bind(wxEVT_HYPERLINK, &PIOZazzleWindow::onAgreementLink, this);
}

wxWindow* PIOZazzleWindow::buildNoticePage()
{
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddStretchSpacer();
    sizer->Add(makeText(page, tr("Important:"), 0, true), 0, wxALL, 5);
    noticeText = makeText(page,
                          tr("Your photo will be sent to Zazzle's servers for printing/manufacturing. Therefore, "
                             "you must read and agree with Zazzle's \"User Agreement\" before continuing.\n\n"
                             "In particular, please ensure that:\n"
                             "\u2022 You either own the photo, or have permission from the copyright holder to "
                             "use it\n"
                             "\u2022 The photo does NOT contain offensive/objectionable material"),
                          0, false);
    // FromDIP adapts the width to the display: on Windows at 150 % scaling, 420 becomes 630
    // pixels.
    noticeText->Wrap(FromDIP(420));
    sizer->Add(noticeText, 0, wxALL, 5);
    viewAgreementButton = new wxButton(page, wxID_ANY, tr("View\nAgreement"), wxDefaultPosition, wxDefaultSize,
                                       wxBU_EXACTFIT, wxDefaultValidator, "button");
    if (pictures().document.IsOk()) {
        viewAgreementButton->SetBitmap(pictures().document);
        viewAgreementButton->SetBitmapPosition(wxLEFT);
    }
    viewAgreementButton->SetToolTip(tr("View Zazzle's User Agreement"));
    // While setImage keeps the action button hidden on this page, this button is the way forward:
    // onViewAgreement brings the other one back.
    viewAgreementButton->Bind(wxEVT_BUTTON, &PIOZazzleWindow::onViewAgreement, this);
    sizer->Add(viewAgreementButton, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    sizer->AddStretchSpacer();
    page->SetSizer(sizer);
    return page;
}

wxWindow* PIOZazzleWindow::buildUploadingPage()
{
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(makeText(page, tr("Uploading..."), 1, true), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    uploadStatusText = makeText(page, wxEmptyString, 0, false);
    sizer->Add(uploadStatusText, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // Only made here; startUpload plays it, and the methods that leave the uploading page stop it.
    uploadThrobber = new wxAnimationCtrl(page, wxID_ANY, pictures().throbber);
    sizer->Add(uploadThrobber, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    // The range of 1 is provisional: onUploadProgress sets the real one once the transfer's size
    // is known.
    uploadGauge = new wxGauge(page, wxID_ANY, 1);
    sizer->Add(uploadGauge, 0, wxALL | wxEXPAND, 5);
    page->SetSizer(sizer);
    return page;
}

wxWindow* PIOZazzleWindow::buildDonePage()
{
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(makeText(page, tr("Uploading Complete!"), 1, true), 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    auto* text =
        makeText(page, tr("Now opening your photo/design in a web-browser. This window will close shortly."), 0, false);
    text->Wrap(FromDIP(420));
    sizer->Add(text, 0, wxALL, 5);
    // A control belongs to one page, so this page has its own throbber, played by showDonePage and
    // stopped by onClose.
    doneThrobber = new wxAnimationCtrl(page, wxID_ANY, pictures().throbber);
    sizer->Add(doneThrobber, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    page->SetSizer(sizer);
    return page;
}

wxWindow* PIOZazzleWindow::buildFailedPage()
{
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    failureHeadline = makeText(page, tr("Failed"), 1, true);
    column->Add(failureHeadline, 0, wxALL, 5);
    // Empty until showFailedPage fills it in, along with the headline.
    failureText = makeText(page, wxEmptyString, 0, false);
    column->Add(failureText, 0, wxALL, 5);
    sizer->Add(column, 1, wxEXPAND);
    if (pictures().critical.IsOk())
        sizer->Add(new wxStaticBitmap(page, wxID_ANY, pictures().critical), 0, wxALL, 5);
    page->SetSizer(sizer);
    return page;
}

wxWindow* PIOZazzleWindow::buildCaptionPage()
{
    auto* page = new wxPanel(book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // setImage fills this preview whatever the product kind, and onClose empties it.
    preview = new SimpleImagePreview(page, "preview");
    preview->SetBackgroundColour(*wxWHITE);
    preview->SetMinSize(FromDIP(wxSize(320, 200)));
    sizer->Add(preview, 1, wxEXPAND | wxALL, 5);
    auto* text = makeText(page, tr("Add a caption to your design (optional)."), 0, false);
    text->Wrap(FromDIP(420));
    sizer->Add(text, 0, wxALL, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(makeText(page, tr("Caption"), 0, false), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    captionField =
        new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "text");
    captionField->SetToolTip(tr("Customise your design with a caption (optional)"));
    captionField->SetHelpText(tr("Customise your design with a caption (optional)"));
    row->Add(captionField, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, 5);
    page->SetSizer(sizer);
    return page;
}

int PIOZazzleWindow::getSelectedPage() const
{
    return book->GetSelection();
}

// Hides or shows the action button along with the agreement row. showDonePage hides the row by
// itself instead, because its Close button has to stay.
void PIOZazzleWindow::showAgreementControls(bool show)
{
    actionButton->Show(show);
    agreementCheckBox->Show(show);
    agreementLink->Show(show);
}

void PIOZazzleWindow::setImage(std::shared_ptr<ProcessingEngine::Image> theImage, const std::string& theName)
{
    image = std::move(theImage);
    imageName = theName;
    // The kept encoding belongs to the former picture; without this reset, startUpload would send
    // that one again.
    encodedFile.reset();
    preview->setImage(image);
    preview->Refresh();
    // Until the agreement has been opened once, the notice page takes the place of the product
    // page, without a button to pass it by.
    if (!haveRead) {
        book->SetSelection(PAGE_NOTICE);
        setActionButton(AB_CONTINUE);
        showAgreementControls(false);
        Fit();
    }
}

// ShowModal returns when onClose ends the modal loop with wxID_CANCEL, so a completed upload gives
// that result too. The result does not tell whether anything was sent.
int PIOZazzleWindow::publish(std::shared_ptr<ProcessingEngine::Image> theImage, const std::string& theName)
{
    setImage(std::move(theImage), theName);
    return ShowModal();
}

void PIOZazzleWindow::setProductKind(int kind)
{
    productKind = kind;
    // Holds back repainting until the method returns, so the several changes appear as one.
    wxWindowUpdateLocker noUpdates(this);
    // A kind outside 0 to 2 leaves title and headline as they are, and goToProductPage then keeps
    // the page.
    if (kind >= 0 && kind <= 2) {
        SetTitle(wxString::FromUTF8(getProductName(kind)));
        headlineText->SetLabel(wxString::FromUTF8(getProductShortHelp(kind)));
    }
    showAgreementControls(true);
    // Each publishing starts afresh, without the last one's message.
    messageText->SetLabel(wxEmptyString);
    messageText->Hide();
    Fit();
    goToProductPage();
}

// Kind 2 selects PAGE_PRINTS + 2, the gift page. For a kind out of range it returns false and
// touches neither page nor button.
bool PIOZazzleWindow::goToProductPage()
{
    if (productKind < 0 || productKind > 2)
        return false;
    book->SetSelection(PAGE_PRINTS + productKind);
    setActionButton(AB_UPLOAD);
    return true;
}

void PIOZazzleWindow::setActionButton(ActionMode mode)
{
    SharedPictures& shared = pictures();
    // Indexed by ActionMode, so the rows must follow the order of that enumeration.
    const struct
    {
        const char* label;
        const wxBitmap* bitmap;
        const char* tooltip;
    } modes[] = {
        {"Continue", &shared.forward, "Continue to the next step"},
        {"Upload", &shared.upload, "Upload the photo"},
        {"Cancel", &shared.cancel, "Cancel the upload"},
        {"Close", &shared.ok, "Close this window"},
        {"Retry", &shared.reload, "Retry the upload"},
    };
    const auto& chosen = modes[mode];
    actionMode = mode;
    actionButton->SetLabel(tr(chosen.label));
    if (chosen.bitmap->IsOk()) {
        actionButton->SetBitmap(*chosen.bitmap);
        // The picture is set for each button state, since a state left out could go on showing the
        // former mode's picture.
        actionButton->SetBitmapCurrent(*chosen.bitmap);
        actionButton->SetBitmapPressed(*chosen.bitmap);
        actionButton->SetBitmapFocus(*chosen.bitmap);
        actionButton->SetBitmapDisabled(chosen.bitmap->ConvertToDisabled(255));
        actionButton->SetBitmapPosition(wxLEFT);
    }
    actionButton->SetToolTip(tr(chosen.tooltip));
    // Label and picture change the button's size, so the window is laid out and fitted again.
    Layout();
    Fit();
    Refresh();
}

std::string PIOZazzleWindow::selectedCode() const
{
    const int row = countryChoice->GetSelection();
    const auto& rows = getZazzleCountries();
    // Without a selection the row is wxNOT_FOUND (-1), which gives an empty code.
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row].code : std::string();
}

std::string PIOZazzleWindow::selectedLanguage() const
{
    const int row = countryChoice->GetSelection();
    const auto& rows = getZazzleCountries();
    // Empty without a selection, and also for rows that stand for a site's default language.
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row].language : std::string();
}

bool PIOZazzleWindow::selectDefaultCountry()
{
    std::string localeCountry, localeLanguage;
    getSystemLocaleCountry(&localeCountry, &localeLanguage);
    const int row = selectZazzleCountry(settings->getCountry(), settings->getLanguage(), localeCountry, localeLanguage);
    countryChoice->SetSelection(row);
    return row >= 0;
}

void PIOZazzleWindow::onCountryChosen(wxCommandEvent&)
{
    agreementLink->SetURL(wxString::FromUTF8(makeAgreementURL()));
    // The language saved may be empty, as for "Canada". selectZazzleCountry takes that as no
    // language and finds the first "CA" row again next time.
    const int row = countryChoice->GetSelection();
    if (row >= 0 && row < static_cast<int>(getZazzleCountries().size()))
        settings->setCountryAndLanguage(selectedCode(), selectedLanguage());
    else
        settings->clearCountryAndLanguage();
}

// Reads the choice at each call. The link control holds a copy of the address, which is why
// onCountryChosen has to set it again.
std::string PIOZazzleWindow::makeAgreementURL() const
{
    return makeZazzleAgreementURL(settings->getPrintServiceAddress(selectedCode()), settings->getAssociateId(),
                                  selectedLanguage());
}

std::string PIOZazzleWindow::makeDesignURL() const
{
    // Kinds 0 and 1 have pages but no design address, so they end here.
    if (productKind != 2)
        throw Exception("An unknown error occurred", "Corrupt data; invalid product type");
    // The caption travels as UTF-8, whatever the program's locale.
    const std::string caption = uploader->escape(captionField->GetValue().utf8_string());
    // Escaping both values keeps a "&" or "=" in them from starting a new parameter in the query.
    // The result address exists only after an upload, so onUploadFinished is the place to call
    // this from.
    const std::string fileAddress = uploader->escape(uploader->getResultURL());
    return buildDesignURL(makeZazzleDesignQuery(fileAddress, caption));
}

std::string PIOZazzleWindow::buildDesignURL(const std::string& extraQuery) const
{
    if (productKind != 2)
        throw Exception("An unknown error occurred", "Corrupt data; invalid product type");
    // Site and language follow the country now selected. The continue address and link text are
    // passed on as the settings give them, and ZazzleDesignSettings expects them already
    // URL-encoded.
    ZazzleDesignSettings design;
    design.site = settings->getPrintServiceAddress(selectedCode());
    design.associateId = settings->getAssociateId();
    design.accountId = settings->getAccountId();
    design.storeId = settings->getStoreId();
    design.continueAddress = settings->getContinueAddress();
    design.returnLinkText = settings->getReturnLinkText();
    design.trackingQuery = trackingQuery;
    design.language = selectedLanguage();
    return buildZazzleDesignURL(design, extraQuery);
}

void PIOZazzleWindow::onActionButton(wxCommandEvent&)
{
    const int page = getSelectedPage();
    // The agreement gates sending the photograph (Upload, Retry), never
    // stopping it.
    const bool sends = page >= PAGE_FAILED && page <= PAGE_GIFT;
    // The test is a range, so the failed page and the three product pages must keep consecutive
    // numbers. A hidden check box is not asked for.
    if (sends && agreementCheckBox->IsShown()) {
        if (!agreementCheckBox->GetValue()) {
            messageText->SetLabel(tr("You must accept Zazzle's User Agreement terms to proceed."));
            // Wrapped to the present width, so that the Fit below makes the window taller rather
            // than wider.
            messageText->Wrap(GetClientSize().x);
            messageText->Show();
            Layout();
            Fit();
            return;
        }
        messageText->SetLabel(wxEmptyString);
        messageText->Hide();
        Layout();
    }
    switch (page) {
    case PAGE_UPLOADING:
        // Set before the cancel, because a transfer that has just completed still reports result
        // 0. The product page is shown until the end is reported; onUploadFinished then switches
        // to the failed page.
        cancelRequested = true;
        uploader->cancel();
        uploadThrobber->Stop();
        goToProductPage();
        break;
    case PAGE_DONE:
        // Goes through onClose, as the title bar's close box does.
        Close(false);
        break;
    case PAGE_FAILED:
    case PAGE_PRINTS:
    case PAGE_CARDS:
    case PAGE_GIFT:
        startUpload();
        break;
    default:
        // The notice page, reached here once the agreement has been opened and the Continue button
        // is visible.
        showAgreementControls(true);
        goToProductPage();
        Fit();
        break;
    }
}

void PIOZazzleWindow::startUpload()
{
    // Clears what the last attempt left in the gauge.
    uploadGauge->SetRange(1);
    uploadGauge->SetValue(0);
    book->SetSelection(PAGE_UPLOADING);
    setActionButton(AB_CANCEL);
    uploadThrobber->Play();
    // Checked after the page switch, so a problem shows as a failed page whose Retry starts over
    // from here. An empty text means there is none.
    const std::string problem = settings->getPrintPublishingProblem(selectedCode());
    if (!problem.empty()) {
        uploadThrobber->Stop();
        showFailedPage(tr("Couldn't start upload"), wxString::FromUTF8(problem));
        return;
    }
    try {
        // Kept after a failed upload, so Retry sends the same bytes without encoding again.
        if (!encodedFile) {
            uploadStatusText->SetLabel(tr("Generating image file. Please be patient."));
            // Encoding blocks the event loop, so the new text would not appear before it ends
            // unless it is painted now.
            Update();
            encodedFile = encodeImageForPublishing(kJPEGQuality, image);
        }
        uploadStatusText->SetLabel(tr("Uploading image file. Please be patient."));
        Update();
        const EncodedBytes bytes = getEncodedBytes(*encodedFile);
        const std::string fileName = makePublishFileName(imageName, encodedFile->getExtension());
        // Cleared just before the start, so an earlier cancel does not turn the end of this upload
        // into a failure.
        cancelRequested = false;
        if (!uploader->uploadFile(bytes.data, bytes.length, fileName, encodedFile->getMIMEType())) {
            uploadThrobber->Stop();
            showFailedPage(tr("Couldn't start upload"), wxString::FromUTF8(uploader->getErrorString()));
            return;
        }
        // The worker reads these bytes until the upload's end is reported.
        uploadingFile = encodedFile;
    } catch (const Exception&) {
        // A null picture also arrives here, since encodeImageForPublishing throws for it. The
        // message is read inside the handler because std::current_exception is null outside it.
        uploadThrobber->Stop();
        showFailedPage(tr("Couldn't start upload"),
                       wxString::FromUTF8(ErrorMessage::of(std::current_exception()).message));
    }
}

void PIOZazzleWindow::onUploadProgress(Networking::wxCURLConnectionEvent& event)
{
    // Both directions are added up, so that one bar covers the request and the reply.
    std::int64_t total = event.getDownloadTotal() + event.getUploadTotal();
    std::int64_t done = event.getDownloadDone() + event.getUploadDone();
    // The size is not known yet: the bar shows empty for 0 bytes done and full for any more.
    if (total <= 0) {
        uploadGauge->SetRange(1);
        uploadGauge->SetValue(static_cast<int>(std::clamp<std::int64_t>(done, 0, 1)));
        return;
    }
    // The gauge takes an int, so both numbers are halved until the total fits. A total of
    // 6,000,000,000 with 4,500,000,000 done becomes 1,500,000,000 and 1,125,000,000 after two
    // rounds, still three quarters.
    while (total > 0x7FFFFFFF) {
        total >>= 1;
        done >>= 1;
    }
    uploadGauge->SetRange(static_cast<int>(total));
    uploadGauge->SetValue(static_cast<int>(std::clamp<std::int64_t>(done, 0, total)));
}

void PIOZazzleWindow::onUploadFinished(Networking::wxCURLConnectionEvent& event)
{
    // The end has been reported, so the worker no longer reads these bytes.
    uploadingFile.reset();
    uploadThrobber->Stop();
    // Taken and cleared before the early return below, so a cancel made by closing does not carry
    // over to the next publishing.
    const bool cancelled = cancelRequested;
    cancelRequested = false;
    if (!IsShown())
        return; // closed meanwhile: the end of a cancelled upload
    if (event.getResult() != 0 || cancelled) {
        // A cancel that came too late to stop the transfer still counts.
        wxString text = event.getResult() == 0 ? tr("Upload aborted.") : wxString::FromUTF8(uploader->getErrorString());
        if (text.empty())
            text = tr("An unknown error occurred.");
        showFailedPage(tr("Upload failed"), text);
        return;
    }
    // The address comes from the service's reply: only a web address is
    // opened (inside the design address, where it is one encoded value).
    if (!isBrowsableAddress(uploader->getResultURL())) {
        showFailedPage(tr("Upload failed"), tr("Invalid response from the server."));
        return;
    }
    // The caption is read from its field here, before the timed close that showDonePage sets up
    // runs onClose, which empties the field.
    openInBrowser(wxString::FromUTF8(makeDesignURL()));
    showDonePage();
}

void PIOZazzleWindow::showDonePage()
{
    agreementCheckBox->Hide();
    agreementLink->Hide();
    messageText->Hide();
    Fit();
    book->SetSelection(PAGE_DONE);
    doneThrobber->Play();
    // Fires once. If the person closes the window earlier, onClose stops it, so it cannot close
    // the dialog when it is shown again.
    closeTimer.StartOnce(kCloseDelayMilliseconds);
    setActionButton(AB_CLOSE);
    Fit();
}

void PIOZazzleWindow::showFailedPage(const wxString& headline, const wxString& text)
{
    // Shown again because Retry sends the photograph, and onActionButton asks for the tick only
    // while the box is visible.
    agreementCheckBox->Show();
    agreementLink->Show();
    Fit();
    failureHeadline->SetLabel(headline);
    failureText->SetLabel(text);
    // Wrap puts line breaks into the label just set, so it has to follow SetLabel at each failure.
    failureText->Wrap(GetClientSize().x);
    // The two labels changed their size, so the page places them anew before it comes into view.
    book->GetPage(PAGE_FAILED)->Layout();
    book->SetSelection(PAGE_FAILED);
    setActionButton(AB_RETRY);
}

void PIOZazzleWindow::onViewAgreement(wxCommandEvent&)
{
    openInBrowser(wxString::FromUTF8(makeAgreementURL()));
    messagePopup->showMessage(tr("Opening Zazzle User Agreement\nin browser."));
    // Opening the agreement counts as having read it. The member serves this window and the
    // setting later ones, which then skip the notice page. The page itself stays until Continue is
    // pressed.
    haveRead = true;
    settings->setHaveReadAgreement(true);
    showAgreementControls(true);
    Fit();
}

void PIOZazzleWindow::onAgreementLink(wxHyperlinkEvent&)
{
    // Through the program's opener rather than the control's own launch.
    openInBrowser(wxString::FromUTF8(makeAgreementURL()));
}

void PIOZazzleWindow::onClose(wxCloseEvent& event)
{
    // Closing stops a running upload; its bytes stay until its end arrives.
    if (uploader->isBusy()) {
        cancelRequested = true;
        uploader->cancel();
    }
    // ChangeValue, unlike SetValue, sends no text event.
    captionField->ChangeValue(wxEmptyString);
    image.reset();
    preview->clearImage();
    // Drops only this reference: during an upload, uploadingFile still holds the same file.
    encodedFile.reset();
    closeTimer.Stop();
    uploadThrobber->Stop();
    doneThrobber->Stop();
    // EndModal is valid only while a modal loop runs; a dialog shown without one is hidden
    // instead.
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
    // Tells the caller of Close that the window still exists. The handler shows the same dialog
    // again at the next publishing.
    if (event.CanVeto())
        event.Veto();
}

void PIOZazzleWindow::onCloseTimer(wxTimerEvent&)
{
    // Takes the same way as the Close button, so onClose also clears picture and caption here.
    Close(false);
}

void PIOZazzleWindow::onHelp(wxCommandEvent&)
{
    // The gift kind has a help page of its own; the others share the general one.
    openInBrowser(productKind == 2 ? "CreateGift.html" : "PublishOnline.html");
}

} // namespace GUI
