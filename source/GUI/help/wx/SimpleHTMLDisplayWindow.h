#pragma once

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

/// A frame that shows one page in an embedded web view (WebKit), with a
/// white cover panel (throbber, heading, detail) while the page loads or
/// when it failed. It keeps the user on its page: links to other pages open
/// in the system browser (web addresses with the tracking query) and the
/// window returns to its page after a short countdown; addresses containing
/// "embed" (players inside the page) load in place. The owner handles
/// closing. GUI thread only.
class SimpleHTMLDisplayWindow : public wxFrame
{
public:
    /// Starts loading `url`; the window is not shown.
    SimpleHTMLDisplayWindow(wxWindow* parent, const std::string& title, const std::string& url, const wxSize& size);
    ~SimpleHTMLDisplayWindow() override;

    /// Identical texts, or two file addresses (or a file address and a path)
    /// naming the same file; a web address is only the same as itself.
    static bool isSameURL(const std::string& a, const std::string& b);
    static bool isEmbeddedContent(const std::string& url);

    void showLoading();
    void showFailed();
    void showPage();
    void showOpeningBrowser();
    void showCountdown(float seconds);

    /// 0 not decided, 1 page shown, 2 failed.
    int getStatus() const { return status; }
    const std::string& getFailureText() const { return failureText; }
    const std::string& getURL() const { return url; }
    wxWebView* getWebView() const { return webView; }
    wxStaticText* getHeadingText() const { return headingText; }
    wxStaticText* getDetailText() const { return detailText; }

    /// WebKit's report of a failed load (called from its signal).
    void nativeLoadFailed(const std::string& uri, const std::string& domain, int code);

protected:
    /// The frame's sizer, for subclasses that add to the bottom.
    wxSizer* getMainSizer() const { return GetSizer(); }

private:
    void onNavigating(wxWebViewEvent& event);
    void onLoaded(wxWebViewEvent& event);
    void onError(wxWebViewEvent& event);
    void onTitleChanged(wxWebViewEvent& event);
    void onTimer(wxTimerEvent& event);
    void fail(const wxString& text);

    std::string url;
    std::string trackingQuery;
    wxString initialTitle;
    wxString currentTitle;
    int status = 0;
    std::string failureText;
    float countdown = 0.0f;
    bool returnToPage = false;
    wxTimer timer;
    wxPanel* coverPanel = nullptr;
    wxAnimationCtrl* throbber = nullptr;
    wxStaticText* headingText = nullptr;
    wxStaticText* detailText = nullptr;
    wxWebView* webView = nullptr;
    std::string nativeFailureUri;
    int nativeFailureKind = 2;
};

} // namespace GUI
