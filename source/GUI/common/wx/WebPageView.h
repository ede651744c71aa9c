#pragma once

#include "GUI/common/WebPageLoadState.h"

#include <wx/event.h>
#include <wx/string.h>

#include <string>

class wxAnimationCtrl;
class wxPanel;
class wxSizer;
class wxStaticText;
class wxWebView;
class wxWebViewEvent;
class wxWindow;

namespace GUI
{

/// One page in an embedded web view (WebKit) with a white cover in front of
/// it while the page loads or after it failed: the throbber (the failure
/// icon once stopped), a large heading and a detail text. The windows that
/// show a page (the simple page window, the special-offers window) build one
/// each and keep their own rules about links, titles and time-outs; the view
/// keeps the controls, the load state and WebKit's own "load-failed" reports,
/// which it hands to the state.
///
/// Not a window: its controls are children of the host window it is given,
/// added to the host's sizer (cover, then web view), so the host's layout is
/// what it was. It lives no longer than the host (the host holds it).
/// The host binds the web view's events itself, through the event types
/// below. GUI thread only.
///
/// The toolkit's web view library, and WebKit with it, is loaded into the
/// program when the first view is made, not when the program starts: linked
/// in, it brought about a hundred more libraries for the system's loader to
/// bind before the program's first line ran (a tenth of a second of every
/// start, while the photograph named on the command line waited for its
/// decoder), for windows most starts never open.
class WebPageView
{
public:
    /// Builds the cover and the web view (hidden) in `host`, adding both to
    /// `sizer` with proportion 1, and starts loading `address` (none when it
    /// is empty). Throws when the web view's library cannot be loaded.
    WebPageView(wxWindow* host, wxSizer* sizer, const std::string& address);
    ~WebPageView();
    WebPageView(const WebPageView&) = delete;
    WebPageView& operator=(const WebPageView&) = delete;

    /// Shows the cover with `heading` and `detail` (taken literally): with the
    /// throbber running, or stopped on the failure icon when `failed`.
    void showCover(const wxString& heading, const wxString& detail, bool failed);
    /// Takes the cover away and shows the page.
    void showPage();

    WebPageLoadState& getState() { return state; }
    const WebPageLoadState& getState() const { return state; }
    wxWebView* getWebView() const { return webView; }
    wxStaticText* getHeadingText() const { return headingText; }
    wxStaticText* getDetailText() const { return detailText; }

    /// The web view's events. Their types exist once the first view has been
    /// made.
    static wxEventTypeTag<wxWebViewEvent> navigatingEvent();
    static wxEventTypeTag<wxWebViewEvent> loadedEvent();
    static wxEventTypeTag<wxWebViewEvent> errorEvent();
    static wxEventTypeTag<wxWebViewEvent> titleChangedEvent();

    /// Whether two addresses name the same page: equal texts, or two file
    /// addresses of the same file (WebKit hands them back percent-encoded).
    static bool isSameAddress(const std::string& a, const std::string& b);
    /// The cover's detail text for a failed load of `kind`.
    static wxString failureText(WebPageLoadState::FailureKind kind);
    /// The failure text for the error event's address `uri`, sorted by
    /// WebKit's last own report when `sameAddress` finds it about `uri`.
    wxString failureTextFor(const std::string& uri,
                            bool (*sameAddress)(const std::string&, const std::string&) = &isSameAddress) const;

private:
    wxWindow* host;
    WebPageLoadState state;
    wxPanel* coverPanel = nullptr;
    wxAnimationCtrl* throbber = nullptr;
    wxStaticText* headingText = nullptr;
    wxStaticText* detailText = nullptr;
    wxWebView* webView = nullptr;
};

} // namespace GUI
