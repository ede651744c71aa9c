/*
 * Shows what the checker found as one message at a time, with an icon and two links, and turns
 * through them by timer. Each status change throws the old list away and rebuilds it from the
 * flags and the checker's product, offers and news; `showMessage` then puts the entry at `shown`
 * into the controls. The link sets are templates copied into messages as these are made, so they
 * must be set before the status that uses them. `createUpdateNewsAndOfferWidget` keeps that order:
 * links first, then registration.
 */
#include "GUI/updates/wx/UpdateNewsAndOfferWidget.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/updates/UNAOProduct.h"
#include "GUI/updates/UNAOSettings.h"
#include "GUI/updates/UNAOSpecialOffer.h"
#include "GUI/updates/UNAONewsArticle.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/common/wx/WxConfigSettingsStore.h"
#include "foundation/Exception.h"

#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <array>

namespace GUI
{

namespace
{

std::string tr(const char* text)
{
    return std::string(wxGetTranslation(text).utf8_str());
}

} // namespace

// The bitmaps are shared by every panel and loaded on first use. A kind outside 0 to 3 gets the
// error icon, so 7 is shown as 3; a bitmap that failed to load is not OK and is tried again at the
// next call.
const wxBitmap& UpdateNewsAndOfferWidget::getKindBitmap(int kind)
{
    static std::array<wxBitmap, 4> bitmaps;
    static const char* const files[] = {"icons/32x32/ledoff.png", "icons/32x32/ledgreen.png",
                                        "icons/32x32/messagebox_info.png", "icons/32x32/messagebox_critical.png"};
    if (kind < 0 || kind > 3)
        kind = 3;
    if (!bitmaps[kind].IsOk())
        bitmaps[kind] = loadDataBitmap(files[kind]);
    return bitmaps[kind];
}

UpdateNewsAndOfferWidget::UpdateNewsAndOfferWidget(wxWindow* parent, const wxString& name) : rotationTimer(this)
{
    // Texts for links whose set is not replaced later; `createUpdateNewsAndOfferWidget` also falls
    // back to them.
    updateLink.text = tr("Click here to get update.");
    specialOffersLink.text = tr("Click here for more.");
    newsLink.text = tr("Click here to read more.");
    Bind(wxEVT_TIMER, &UpdateNewsAndOfferWidget::onRotationTimer, this, rotationTimer.GetId());
    if (!Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name))
        return;
    SetBackgroundColour("White");
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    icon = new wxStaticBitmap(this, wxID_ANY, getKindBitmap(0), wxDefaultPosition, wxDefaultSize, 0, "staticBitmap");
    row->Add(icon, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    row->Add(column, 1, wxEXPAND);
    titleText = new wxStaticText(this, wxID_ANY, _("Checking for Updates and News..."), wxDefaultPosition,
                                 wxDefaultSize, 0, "staticText");
    titleText->SetFont(GetFont().Bold());
    textText = new wxStaticText(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    const long linkStyle = wxBORDER_NONE | wxHL_CONTEXTMENU | wxHL_ALIGN_LEFT;
    // The control asserts that its label and address are not both empty on creation, so it starts
    // with a blank that is removed at once.
    link = new wxHyperlinkCtrl(this, wxID_ANY, " ", "", wxDefaultPosition, wxDefaultSize, linkStyle, "hyperlink");
    link->SetLabel("");
    addressLink =
        new wxHyperlinkCtrl(this, wxID_ANY, " ", "", wxDefaultPosition, wxDefaultSize, linkStyle, "hyperlink");
    addressLink->SetLabel("");
    for (wxWindow* control : {static_cast<wxWindow*>(titleText), static_cast<wxWindow*>(textText),
                              static_cast<wxWindow*>(link), static_cast<wxWindow*>(addressLink)})
        column->Add(control, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    SetSizer(row);

    // This first message is shown but not put in `messages`, so it takes no part in the rotation
    // and goes with the first status change.
    auto checking = std::make_shared<UNAOWMessage>();
    checking->title = std::string(titleText->GetLabelText().utf8_str());
    showMessage(checking);
}

UpdateNewsAndOfferWidget::~UpdateNewsAndOfferWidget()
{
    rotationTimer.Stop();
}

void UpdateNewsAndOfferWidget::addMessage(int kind, const std::string& title, const std::string& text,
                                          const LinkSet& linkSet)
{
    auto message = std::make_shared<UNAOWMessage>();
    message->kind = kind;
    message->title = title;
    message->text = text;
    message->linkAddress = linkSet.address;
    message->linkText = linkSet.text;
    message->trackingQuery = linkSet.trackingQuery;
    messages.push_back(message);
}

// Messages are added in the order failure, update, this product's offers, other offers, news, and
// the first one added is shown first: a failure with an update and two articles gives four
// messages, starting with the failure. Without a checker there is no product, so an update flag
// then throws.
void UpdateNewsAndOfferWidget::checkerStatusChanged(UpdateNewsAndOfferChecker* checker, int flags,
                                                    const std::string& title, const std::string& message,
                                                    const std::string& linkAddress, const std::string& trackingQuery)
{
    messages.clear();
    rotationTimer.Stop();
    const LinkSet given{linkAddress, trackingQuery, ""};
    if (flags & UNAO_CHECKING)
        addMessage(0, title, message, given);
    else {
        if (flags & UNAO_FAILED)
            addMessage(3, title, message, given);
        const std::shared_ptr<UNAOProduct> product = checker ? checker->getProduct() : nullptr;
        if (flags & UNAO_UPDATE) {
            int major = -1, minor = -1, patch = -1;
            if (!product || !product->getPlatformVersion(&major, &minor, &patch))
                throw Exception("An unknown error occurred", "INTERNAL ERROR: Conflicting information about update.");
            std::string version = tr("Version ") + std::to_string(major);
            if (minor >= 0)
                version += "." + std::to_string(minor);
            if (patch >= 0)
                version += "." + std::to_string(patch);
            addMessage(1, tr("Update Available!"), version + tr(" is now available."), updateLink);
        }
        if ((flags & UNAO_PRODUCT_OFFER) && product) {
            for (const auto& offer : product->getOffers())
                addMessage(1, offer->getTitle(), offer->getDescription(), productOfferLink);
        }
        if ((flags & UNAO_OFFERS) && checker) {
            for (const auto& offer : checker->getSpecialOffers()) {
                // Offers for this product belong to the branch above and are skipped here. With no
                // product every offer is listed; the `!product` test is needed for offers that
                // name none either, as null equals null.
                if (offer->getProduct() != product || !product)
                    addMessage(1, offer->getTitle(), offer->getDescription(), specialOffersLink);
            }
        }
        if ((flags & UNAO_NEWS) && checker) {
            for (const auto& article : checker->getNewsArticles())
                addMessage(2, article->getHeadline(), article->getDescription(), newsLink);
        }
    }
    // A finished check with nothing to report still ends the "checking"
    // message: this version is the newest.
    if (messages.empty() && !(flags & UNAO_CHECKING)) {
        const std::string version = std::to_string(UpdateNewsAndOfferChecker::kCurrentMajor) + "." +
                                    std::to_string(UpdateNewsAndOfferChecker::kCurrentMinor) + "." +
                                    std::to_string(UpdateNewsAndOfferChecker::kCurrentPatch);
        // The empty link set leaves both links without text.
        addMessage(1, tr("Lumaret is up to date."), tr("Version ") + version + tr(" is the newest version."),
                   LinkSet{});
    }
    // Each path above has added at least one message, so this only guards the access to the first.
    if (messages.empty())
        return;
    shown = 0;
    showMessage(messages[0]);
    if (messages.size() > 1)
        rotationTimer.Start(kRotationIntervalMs, wxTIMER_CONTINUOUS);
}

// A null message leaves the controls as they are. Both links open the same address with the
// tracking query added, while the second one displays the bare address.
void UpdateNewsAndOfferWidget::showMessage(const UNAOWMessagePtr& message)
{
    if (!message)
        return;
    // Page texts are plain labels: no mnemonic, no markup.
    titleText->SetLabelText(wxString::FromUTF8(message->title));
    textText->SetLabelText(wxString::FromUTF8(message->text));
    const wxString fullAddress = wxString::FromUTF8(appendTrackingQuery(message->linkAddress, message->trackingQuery));
    link->SetLabel(wxString::FromUTF8(message->linkText));
    link->SetURL(fullAddress);
    addressLink->SetLabel(wxString::FromUTF8(message->linkAddress));
    addressLink->SetURL(fullAddress);
    icon->SetBitmap(getKindBitmap(message->kind));
    Layout();
}

void UpdateNewsAndOfferWidget::onRotationTimer(wxTimerEvent&)
{
    rotate();
}

void UpdateNewsAndOfferWidget::rotate()
{
    // An empty list would make the modulo below divide by zero.
    if (messages.empty()) {
        rotationTimer.Stop();
        return;
    }
    // Wraps around: with three messages `shown` goes 0, 1, 2, 0.
    shown = (shown + 1) % messages.size();
    showMessage(messages[shown]);
}

UpdateNewsAndOfferWidget* createUpdateNewsAndOfferWidget(wxWindow* parent)
{
    auto* panel = new UpdateNewsAndOfferWidget(parent, "panel");
    // The addresses are read once, here; the panel does not follow later changes of the settings.
    const UNAOSettings settings(std::make_shared<WxConfigSettingsStore>());
    const std::string query = UpdateNewsAndOfferChecker::kTrackingQuery;
    // An empty translation would leave a link with nothing to click, so the panel's present text
    // stays in that case.
    auto linkText = [](const char* text, const std::string& current) {
        const std::string translated = tr(text);
        return translated.empty() ? current : translated;
    };
    panel->setUpdateLink(
        {settings.getDownloadPageAddress(), query, linkText("Click here to get update.", panel->getUpdateLink().text)});
    panel->setSpecialOffersLink({settings.getMakerSiteAddress() + "/Products/", query,
                                 linkText("Click here for more.", panel->getSpecialOffersLink().text)});
    panel->setNewsLink({settings.getMakerSiteAddress() + "/blog/", query,
                        linkText("Click here to read more.", panel->getNewsLink().text)});
    // Without a checker the panel is not registered and keeps its first message.
    if (const auto checker = UpdateNewsAndOfferChecker::getInstance())
        checker->addListener(panel);
    return panel;
}

} // namespace GUI
