#pragma once

#include "GUI/common/WebPageLoadState.h"
#include "GUI/updates/UNAOPageLoader.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <memory>
#include <string>

class wxStaticText;
class wxWebView;
class wxWebViewEvent;
class wxTimerEvent;

namespace GUI
{

class UpdateNewsAndOfferChecker;
class WebPageView;

/// The special-offers window: a frame with a web-page view (WebKit) in
/// which the checker loads the maker's offer page while the window stays
/// hidden, and which shows that page at exit with its close button held back
/// for a few seconds. The view's cover (throbber, heading, detail) stands in
/// front of the page while it loads or when it failed.
///
/// Nothing opens a browser without a person's click: while hidden, every
/// navigation away from the page address (a redirect of the page included)
/// is vetoed and the load counts as failed; only a shown window opens links,
/// in the system browser with the tracking query, and then closes itself.
/// Owned by the toolkit (a top-level frame); tells its checker when it goes.
/// GUI thread only.
class UpdateNewsAndOfferDisplay : public wxFrame, public UNAOPageLoader
{
public:
    /// Starts loading `pageAddress` (with `trackingQuery` appended when not
    /// empty) at once; an empty address leaves the blank page loaded. The
    /// frame is not shown. `checker` may be null.
    UpdateNewsAndOfferDisplay(const std::string& trackingQuery, const wxSize& size, const std::string& title,
                              const std::string& pageAddress, UpdateNewsAndOfferChecker* checker);
    ~UpdateNewsAndOfferDisplay() override;

    // UNAOPageLoader
    int getLoadState() const override;
    void reload() override;
    void abandonLoad() override;
    /// Reads the page through WebKit's own asynchronous call: its length
    /// as the server announced it is checked first, then the length of what
    /// arrived, before anything is converted.
    void readPageSource(std::size_t maxBytes, std::function<void(PageSource)> done) override;
    std::string getErrorText() const override;
    void showWithCountdown(float seconds) override;
    void destroy() override;

    void showLoading();
    void showFailed();
    void showPage();
    void showOpeningBrowser();

    const std::string& getPageAddress() const { return pageAddress; }
    void setPageAddress(const std::string& address) { pageAddress = address; }
    void setLoadState(int state);
    const wxString& getCurrentTitle() const { return currentTitle; }
    bool isClosing() const { return closing; }
    float getCountdown() const { return countdown; }
    wxWebView* getWebView() const;
    wxStaticText* getHeadingText() const;
    wxStaticText* getDetailText() const;

private:
    void onLoaded(wxWebViewEvent& event);
    void onError(wxWebViewEvent& event);
    void onNavigating(wxWebViewEvent& event);
    void onTitleChanged(wxWebViewEvent& event);
    void onTimer(wxTimerEvent& event);
    void failLoad(const std::string& text);
    void updateTimeoutTitle();

    UpdateNewsAndOfferChecker* checker;
    std::string pageAddress;
    std::string trackingQuery;
    wxString baseTitle;
    wxString currentTitle;
    float countdown = 0.0f;
    bool closing = false;
    wxTimer timer;
    std::unique_ptr<WebPageView> view;
    /// Expires with the window: a page source arriving later is dropped.
    std::shared_ptr<int> aliveToken = std::make_shared<int>(0);
};

} // namespace GUI
