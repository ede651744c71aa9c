#pragma once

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

class WebPageView;

/// A frame that shows one page in a web-page view (WebKit, with a white
/// cover of throbber, heading and detail while the page loads or when it
/// failed). It keeps the user on its page: links to other pages open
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
    int getStatus() const;
    const std::string& getFailureText() const;
    const std::string& getURL() const { return url; }
    wxWebView* getWebView() const;
    wxStaticText* getHeadingText() const;
    wxStaticText* getDetailText() const;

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
    float countdown = 0.0f;
    bool returnToPage = false;
    wxTimer timer;
    std::unique_ptr<WebPageView> view;
};

} // namespace GUI
