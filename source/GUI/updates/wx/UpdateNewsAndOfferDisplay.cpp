#include "GUI/updates/wx/UpdateNewsAndOfferDisplay.h"

#include "GUI/common/wx/LoadedSymbol.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/common/wx/WebPageView.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include <cmath>
#include <memory>

#include <gio/gio.h>
#include <webkit2/webkit2.h>

namespace GUI
{

namespace
{

std::string toUTF8(const wxString& text)
{
    return std::string(text.utf8_str());
}

/// WebKitGTK's calls for the page a web view loaded, in the library the
/// toolkit's web view has loaded into the process, typed by WebKit's header.
/// The toolkit's own reading of a page waits for it in a nested event loop
/// and converts all of it to the toolkit's text, on the GUI thread, before
/// anyone can look at its size.
struct WebKitResourceCalls
{
    decltype(&webkit_web_view_get_main_resource) mainResource =
        LUMARET_LOADED_SYMBOL(webkit_web_view_get_main_resource);
    decltype(&webkit_web_resource_get_response) response = LUMARET_LOADED_SYMBOL(webkit_web_resource_get_response);
    decltype(&webkit_uri_response_get_content_length) contentLength =
        LUMARET_LOADED_SYMBOL(webkit_uri_response_get_content_length);
    decltype(&webkit_web_resource_get_data) getData = LUMARET_LOADED_SYMBOL(webkit_web_resource_get_data);
    decltype(&webkit_web_resource_get_data_finish) getDataFinish =
        LUMARET_LOADED_SYMBOL(webkit_web_resource_get_data_finish);

    bool usable() const { return mainResource && response && contentLength && getData && getDataFinish; }

    static const WebKitResourceCalls& get()
    {
        static const WebKitResourceCalls calls;
        return calls;
    }
};

/// One page-source read under way: its window's life, its limit and whom to
/// hand the page.
struct SourceRead
{
    std::weak_ptr<int> alive;
    std::size_t maxBytes;
    std::function<void(UNAOPageLoader::PageSource)> done;
};

/// WebKit's answer, on the GUI thread's main loop.
void sourceArrived(GObject* resource, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<SourceRead> read(static_cast<SourceRead*>(data));
    gsize length = 0;
    GError* error = nullptr;
    // The resource the read was started on (a WebKitWebResource).
    guchar* bytes = WebKitResourceCalls::get().getDataFinish(reinterpret_cast<WebKitWebResource*>(resource), result,
                                                             &length, &error);
    UNAOPageLoader::PageSource page;
    if (bytes && length > read->maxBytes)
        page.tooLarge = true;
    else if (bytes)
        page.bytes.assign(reinterpret_cast<const char*>(bytes), length);
    g_free(bytes);
    if (error)
        g_error_free(error);
    if (!read->alive.expired())
        read->done(std::move(page));
}

} // namespace

UpdateNewsAndOfferDisplay::UpdateNewsAndOfferDisplay(const std::string& query, const wxSize& size,
                                                     const std::string& title, const std::string& address,
                                                     UpdateNewsAndOfferChecker* theChecker)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      checker(theChecker), pageAddress(query.empty() ? address : appendTrackingQuery(address, query)),
      trackingQuery(query), baseTitle(wxString::FromUTF8(title)), currentTitle(baseTitle), timer(this)
{
    SetBackgroundColour("White");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    SetSize(size);
    view = std::make_unique<WebPageView>(this, sizer, pageAddress);
    wxWebView* webView = view->getWebView();

    Bind(wxEVT_TIMER, &UpdateNewsAndOfferDisplay::onTimer, this, timer.GetId());
    webView->Bind(WebPageView::navigatingEvent(), &UpdateNewsAndOfferDisplay::onNavigating, this);
    webView->Bind(WebPageView::loadedEvent(), &UpdateNewsAndOfferDisplay::onLoaded, this);
    webView->Bind(WebPageView::errorEvent(), &UpdateNewsAndOfferDisplay::onError, this);
    webView->Bind(WebPageView::titleChangedEvent(), &UpdateNewsAndOfferDisplay::onTitleChanged, this);
    // WebKit is not yet busy right after creation: a window given an address
    // is loading it, or it would count as loaded without telling the checker.
    if (!pageAddress.empty() || webView->IsBusy())
        showLoading();
    else {
        view->getState().pageLoaded();
        showPage();
    }
}

UpdateNewsAndOfferDisplay::~UpdateNewsAndOfferDisplay()
{
    timer.Stop();
    if (UpdateNewsAndOfferChecker* owner = checker) {
        checker = nullptr;
        owner->loaderDestroyed(this);
    }
}

int UpdateNewsAndOfferDisplay::getLoadState() const
{
    return view->getState().getStatus();
}

std::string UpdateNewsAndOfferDisplay::getErrorText() const
{
    return view->getState().getFailureText();
}

void UpdateNewsAndOfferDisplay::setLoadState(int state)
{
    view->getState().setStatus(state);
}

wxWebView* UpdateNewsAndOfferDisplay::getWebView() const
{
    return view->getWebView();
}

wxStaticText* UpdateNewsAndOfferDisplay::getHeadingText() const
{
    return view->getHeadingText();
}

wxStaticText* UpdateNewsAndOfferDisplay::getDetailText() const
{
    return view->getDetailText();
}

void UpdateNewsAndOfferDisplay::destroy()
{
    checker = nullptr;
    Destroy();
}

void UpdateNewsAndOfferDisplay::reload()
{
    view->getWebView()->LoadURL(wxString::FromUTF8(pageAddress));
    view->getState().restart();
    showLoading();
}

void UpdateNewsAndOfferDisplay::abandonLoad()
{
    if (getLoadState() != WebPageLoadState::Loading)
        return;
    view->getWebView()->Stop();
    failLoad(toUTF8(_("Could not connect to server.")));
}

void UpdateNewsAndOfferDisplay::readPageSource(std::size_t maxBytes, std::function<void(PageSource)> done)
{
    const WebKitResourceCalls& webKit = WebKitResourceCalls::get();
    if (!webKit.usable()) {
        // Another web engine: the toolkit's own reading, which waits for the
        // page and converts it on this thread.
        const std::string source = toUTF8(view->getWebView()->GetPageSource());
        PageSource page;
        if (source.size() > maxBytes)
            page.tooLarge = true;
        else
            page.bytes = source;
        CallAfter([done = std::move(done), page = std::move(page)] { done(page); });
        return;
    }
    // The toolkit's WebKit engine's native view is WebKit's.
    WebKitWebResource* resource =
        webKit.mainResource(static_cast<WebKitWebView*>(view->getWebView()->GetNativeBackend()));
    if (!resource) {
        CallAfter([done = std::move(done)] { done(PageSource()); });
        return;
    }
    // The announced length (0 when the server gave none) refuses a page
    // before it is even fetched from the web process.
    WebKitURIResponse* response = webKit.response(resource);
    if (response && webKit.contentLength(response) > maxBytes) {
        CallAfter([done = std::move(done)] {
            PageSource page;
            page.tooLarge = true;
            done(page);
        });
        return;
    }
    auto read = std::make_unique<SourceRead>(SourceRead{aliveToken, maxBytes, std::move(done)});
    // WebKit hands it back to `sourceArrived`, which owns it from then on.
    webKit.getData(resource, nullptr, &sourceArrived, read.release());
}

void UpdateNewsAndOfferDisplay::showLoading()
{
    SetTitle(baseTitle);
    view->showCover(_("Loading special offers page..."), _("Please be patient."), false);
}

void UpdateNewsAndOfferDisplay::showFailed()
{
    SetTitle(baseTitle);
    view->showCover(_("Loading special offers page failed."), wxString::FromUTF8(getErrorText()), true);
}

void UpdateNewsAndOfferDisplay::showPage()
{
    view->showPage();
}

void UpdateNewsAndOfferDisplay::showOpeningBrowser()
{
    view->showCover(_("Opening web browser..."), _("This window will close shortly."), false);
    countdown = 4.0f;
    closing = true;
    timer.Start(1000, wxTIMER_CONTINUOUS);
}

void UpdateNewsAndOfferDisplay::failLoad(const std::string& text)
{
    view->getState().fail(text);
    showFailed();
    if (checker)
        checker->onDisplayEvent(2);
}

void UpdateNewsAndOfferDisplay::onLoaded(wxWebViewEvent& event)
{
    const std::string url = toUTF8(event.GetURL());
    if (getLoadState() != WebPageLoadState::Loading)
        return;
    if (WebPageView::isSameAddress(url, pageAddress)) {
        view->getState().pageLoaded();
        showPage();
        if (checker)
            checker->onDisplayEvent(1);
    } else if (url == "about:blank" && !pageAddress.empty()) {
        // A load WebKit refuses (an address it cannot show) ends here without
        // an error.
        failLoad(toUTF8(_("Unknown Error.")));
    }
}

void UpdateNewsAndOfferDisplay::onError(wxWebViewEvent& event)
{
    const std::string url = toUTF8(event.GetURL());
    if (!WebPageView::isSameAddress(url, pageAddress))
        return;
    // WebKit's own report reaches its signal after wx's: read it once both ran.
    CallAfter([this, url] {
        if (getLoadState() != WebPageLoadState::Loading)
            return;
        failLoad(toUTF8(view->failureTextFor(url)));
    });
}

void UpdateNewsAndOfferDisplay::onNavigating(wxWebViewEvent& event)
{
    const std::string target = toUTF8(event.GetURL());
    if (WebPageView::isSameAddress(target, pageAddress))
        return;
    event.Veto();
    if (!IsShown()) {
        // A redirect of the hidden page: nothing opens, the page counts as
        // failed. Frames inside the page (a named target) are only vetoed.
        if (getLoadState() == WebPageLoadState::Loading && event.GetTarget().empty())
            failLoad(toUTF8(_("Unknown Error.")));
        return;
    }
    if (target.compare(0, 4, "http") == 0 || target.compare(0, 4, "HTTP") == 0) {
        openInBrowser(wxString::FromUTF8(appendTrackingQuery(target, trackingQuery)));
        showOpeningBrowser();
    }
}

void UpdateNewsAndOfferDisplay::onTitleChanged(wxWebViewEvent&)
{
    const wxString title = view->getWebView()->GetCurrentTitle();
    if (title.empty())
        return;
    currentTitle = title;
    SetTitle(title);
}

void UpdateNewsAndOfferDisplay::showWithCountdown(float seconds)
{
    if (seconds > 0.0f) {
        EnableCloseButton(false);
        countdown = seconds;
        updateTimeoutTitle();
        timer.Start(1000, wxTIMER_CONTINUOUS);
    }
    Layout();
    Centre();
    Show();
}

void UpdateNewsAndOfferDisplay::updateTimeoutTitle()
{
    SetTitle(currentTitle + _(" (timeout: ") + wxString::Format("%ld", std::lround(countdown)) +
             _(" seconds remaining)"));
}

void UpdateNewsAndOfferDisplay::onTimer(wxTimerEvent&)
{
    countdown -= 1.0f;
    if (countdown <= 0.0f) {
        timer.Stop();
        countdown = 0.0f;
        if (closing)
            Close();
        else {
            SetTitle(currentTitle);
            EnableCloseButton(true);
        }
        return;
    }
    if (closing)
        view->getDetailText()->SetLabel(_("This window will close in ") +
                                        wxString::Format("%ld", std::lround(countdown)) + _(" seconds."));
    else
        updateTimeoutTitle();
}

} // namespace GUI
