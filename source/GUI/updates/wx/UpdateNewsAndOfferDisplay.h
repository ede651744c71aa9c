#pragma once

#include "GUI/updates/UNAOPageLoader.h"

#include <wx/frame.h>
#include <wx/timer.h>

#include <string>

class wxAnimationCtrl;
class wxPanel;
class wxStaticText;
class wxWebView;
class wxWebViewEvent;
class wxTimerEvent;

namespace GUI
{

class UpdateNewsAndOfferChecker;

/// The special-offers window: a frame with an embedded web view (WebKit) in
/// which the checker loads the maker's offer page while the window stays
/// hidden, and which shows that page at exit with its close button held back
/// for a few seconds. A cover panel with the throbber, a heading and a
/// detail text stands in front of the web view while the page loads or when
/// it failed.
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
    int getLoadState() const override { return loadState; }
    void reload() override;
    void abandonLoad() override;
    std::string getPageSource() const override;
    std::string getErrorText() const override { return errorText; }
    void showWithCountdown(float seconds) override;
    void destroy() override;

    void showLoading();
    void showFailed();
    void showPage();
    void showOpeningBrowser();

    const std::string& getPageAddress() const { return pageAddress; }
    void setPageAddress(const std::string& address) { pageAddress = address; }
    void setLoadState(int state) { loadState = state; }
    const wxString& getCurrentTitle() const { return currentTitle; }
    bool isClosing() const { return closing; }
    float getCountdown() const { return countdown; }
    wxWebView* getWebView() const { return webView; }
    wxStaticText* getHeadingText() const { return headingText; }
    wxStaticText* getDetailText() const { return detailText; }

    /// Whether two addresses name the same page: equal texts, or two file
    /// addresses of the same file (WebKit hands them back percent-encoded).
    static bool isSameAddress(const std::string& a, const std::string& b);

    /// Why WebKit gave up a load, sorted into the window's three texts.
    enum class FailureKind
    {
        Connection,
        NotFound,
        Other
    };
    /// By the error's domain name and code as WebKit reports them.
    static FailureKind classifyLoadFailure(const std::string& domain, int code);

    /// WebKit's report of a failed load (called from its signal).
    void nativeLoadFailed(const std::string& uri, const std::string& domain, int code);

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
    int loadState = 0;
    std::string errorText;
    float countdown = 0.0f;
    bool closing = false;
    wxTimer timer;
    wxPanel* coverPanel = nullptr;
    wxAnimationCtrl* throbber = nullptr;
    wxStaticText* headingText = nullptr;
    wxStaticText* detailText = nullptr;
    wxWebView* webView = nullptr;
    // WebKit's last load failure: the address and the kind.
    std::string nativeFailureUri;
    FailureKind nativeFailureKind = FailureKind::Other;
};

} // namespace GUI
