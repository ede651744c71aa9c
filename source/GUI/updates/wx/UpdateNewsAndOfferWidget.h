#pragma once

#include "GUI/updates/UpdateNewsAndOfferListener.h"
#include "GUI/updates/wx/UNAOWMessage.h"

#include <wx/panel.h>
#include <wx/timer.h>

#include <string>
#include <vector>

class wxHyperlinkCtrl;
class wxStaticBitmap;
class wxStaticText;

namespace GUI
{

/// A panel that other windows embed to show what the update, news and offer
/// checker found: one message at a time with an icon, a bold title, a text
/// and a link, rotating through several messages once a minute. It listens
/// to the checker and detaches itself when destroyed. Owned by its parent
/// window. GUI thread only.
class UpdateNewsAndOfferWidget : public wxPanel, public UpdateNewsAndOfferListener
{
public:
    /// One link of a kind of message: address, tracking query and label.
    struct LinkSet
    {
        std::string address;
        std::string trackingQuery;
        std::string text;
    };

    UpdateNewsAndOfferWidget(wxWindow* parent, const wxString& name);
    ~UpdateNewsAndOfferWidget() override;

    void setUpdateLink(const LinkSet& link) { updateLink = link; }
    void setProductOfferLink(const LinkSet& link) { productOfferLink = link; }
    void setSpecialOffersLink(const LinkSet& link) { specialOffersLink = link; }
    void setNewsLink(const LinkSet& link) { newsLink = link; }
    const LinkSet& getUpdateLink() const { return updateLink; }
    const LinkSet& getSpecialOffersLink() const { return specialOffersLink; }
    const LinkSet& getNewsLink() const { return newsLink; }

    /// Builds the messages of the new state and shows the first; with more
    /// than one the rotation starts. A finished check with nothing to report
    /// shows that this version is up to date. Throws `Exception` "An unknown error
    /// occurred" when the flags tell of an update the checker has no version
    /// for (the checker never sends that).
    void checkerStatusChanged(UpdateNewsAndOfferChecker* checker, int flags, const std::string& title,
                              const std::string& message, const std::string& link,
                              const std::string& trackingQuery) override;

    void showMessage(const UNAOWMessagePtr& message);

    const std::vector<UNAOWMessagePtr>& getMessages() const { return messages; }
    std::size_t getShownIndex() const { return shown; }
    bool isRotating() const { return rotationTimer.IsRunning(); }
    wxStaticText* getTitleText() const { return titleText; }
    wxStaticText* getTextText() const { return textText; }
    wxHyperlinkCtrl* getLink() const { return link; }
    wxHyperlinkCtrl* getAddressLink() const { return addressLink; }
    wxStaticBitmap* getIcon() const { return icon; }
    /// The icon of a message kind (an empty bitmap when its file is missing).
    static const wxBitmap& getKindBitmap(int kind);

    /// One rotation step: the next message, after the last the first.
    void rotate();

    static constexpr int kRotationIntervalMs = 60000;

private:
    void onRotationTimer(wxTimerEvent& event);
    void addMessage(int kind, const std::string& title, const std::string& text, const LinkSet& linkSet);

    wxTimer rotationTimer;
    wxStaticBitmap* icon = nullptr;
    wxStaticText* titleText = nullptr;
    wxStaticText* textText = nullptr;
    wxHyperlinkCtrl* link = nullptr;
    wxHyperlinkCtrl* addressLink = nullptr;
    std::vector<UNAOWMessagePtr> messages;
    std::size_t shown = 0;
    LinkSet updateLink;
    LinkSet productOfferLink;
    LinkSet specialOffersLink;
    LinkSet newsLink;
};

/// The panel in `parent` (name "panel") with the update, special-offers and
/// news links on the maker's site as the per-user settings name it
/// (`UNAOSettings`), registered with the checker when one exists.
UpdateNewsAndOfferWidget* createUpdateNewsAndOfferWidget(wxWindow* parent);

} // namespace GUI
