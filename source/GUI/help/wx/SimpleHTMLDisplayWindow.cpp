/*
 * Holds a web view on one page and steers it by the view's events. A load starts under the cover,
 * and `onLoaded` or `onError` settles the load state, which uncovers the page or shows the failure
 * text. Navigation elsewhere is vetoed, passed to the system browser if it is a web or file
 * address, and covered by a countdown that `onTimer` runs down before the page returns.
 * `isSameURL` is the test by which these handlers recognise the window's own page.
 */
#include "GUI/help/wx/SimpleHTMLDisplayWindow.h"

#include "GUI/common/wx/WebHelpers.h"
#include "GUI/common/wx/WebPageView.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include <cmath>

namespace GUI
{

namespace
{

std::string toUTF8(const wxString& text)
{
    return std::string(text.utf8_str());
}

bool beginsWith(const std::string& text, const char* prefix)
{
    // A text shorter than the prefix compares as unequal, so no length check is needed.
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

} // namespace

bool SimpleHTMLDisplayWindow::isSameURL(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    // Web addresses that got past the exact comparison differ somewhere, and even a trailing slash
    // or another letter case makes them different pages.
    if (beginsWith(a, "http") || beginsWith(a, "HTTP") || beginsWith(b, "http") || beginsWith(b, "HTTP"))
        return false;
    // At least one side must be a file address; two differing plain paths are not compared as
    // files.
    if (!beginsWith(a, "file://") && !beginsWith(b, "file://"))
        return false;
    auto asFileURL = [](const std::string& text) {
        if (beginsWith(text, "file://"))
            return text;
        // A plain path is turned into a file address first, so that both sides are escaped alike,
        // for example a space as %20.
        return toUTF8(wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(text))));
    };
    return WebPageView::isSameAddress(asFileURL(a), asFileURL(b));
}

bool SimpleHTMLDisplayWindow::isEmbeddedContent(const std::string& address)
{
    // The word may stand anywhere in the address, its host and query included.
    return address.find("embed") != std::string::npos;
}

SimpleHTMLDisplayWindow::SimpleHTMLDisplayWindow(wxWindow* parent, const std::string& title, const std::string& pageURL,
                                                 const wxSize& size)
    : wxFrame(parent, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, size,
              wxCAPTION | wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN |
                  wxFRAME_FLOAT_ON_PARENT,
              "frame"),
      url(pageURL), trackingQuery(UpdateNewsAndOfferChecker::kTrackingQuery), initialTitle(wxString::FromUTF8(title)),
      currentTitle(initialTitle), timer(this)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    view = std::make_unique<WebPageView>(this, sizer, url);
    wxWebView* webView = view->getWebView();

    // Bound by the timer's id, so that ticks of another timer do not reach the countdown.
    Bind(wxEVT_TIMER, &SimpleHTMLDisplayWindow::onTimer, this, timer.GetId());
    webView->Bind(WebPageView::navigatingEvent(), &SimpleHTMLDisplayWindow::onNavigating, this);
    webView->Bind(WebPageView::loadedEvent(), &SimpleHTMLDisplayWindow::onLoaded, this);
    webView->Bind(WebPageView::errorEvent(), &SimpleHTMLDisplayWindow::onError, this);
    webView->Bind(WebPageView::titleChangedEvent(), &SimpleHTMLDisplayWindow::onTitleChanged, this);
    // Esc asks for the close its close box asks for; the owner decides what
    // closing does.
    closeOnEscape(this);
    showLoading();
}

SimpleHTMLDisplayWindow::~SimpleHTMLDisplayWindow()
{
    // No tick may arrive while the frame is being taken down.
    timer.Stop();
}

int SimpleHTMLDisplayWindow::getStatus() const
{
    return view->getState().getStatus();
}

const std::string& SimpleHTMLDisplayWindow::getFailureText() const
{
    return view->getState().getFailureText();
}

wxWebView* SimpleHTMLDisplayWindow::getWebView() const
{
    return view->getWebView();
}

wxStaticText* SimpleHTMLDisplayWindow::getHeadingText() const
{
    return view->getHeadingText();
}

wxStaticText* SimpleHTMLDisplayWindow::getDetailText() const
{
    return view->getDetailText();
}

void SimpleHTMLDisplayWindow::showLoading()
{
    // The page's own title may have replaced this one, so the cover brings the initial title back.
    SetTitle(initialTitle);
    view->showCover(_("Loading page..."), _("Please be patient."), false);
}

void SimpleHTMLDisplayWindow::showFailed()
{
    SetTitle(initialTitle);
    view->showCover(_("Loading page failed."), wxString::FromUTF8(getFailureText()), true);
}

void SimpleHTMLDisplayWindow::showPage()
{
    view->showPage();
}

void SimpleHTMLDisplayWindow::showOpeningBrowser()
{
    view->showCover(_("Opening web browser..."), "", false);
    // The ticks take 4 to 3, 2 and 1, which are shown, and the fourth tick returns to the page,
    // about four seconds after the click. Another link opened meanwhile starts the count again.
    countdown = 4.0f;
    returnToPage = true;
    timer.Start(1000, wxTIMER_CONTINUOUS);
}

void SimpleHTMLDisplayWindow::showCountdown(float seconds)
{
    view->getDetailText()->SetLabel(_("Timeout: ") + wxString::Format("%ld", std::lround(seconds)) + _(" seconds."));
    // The text changes width with the number, so the cover is laid out again.
    Layout();
}

void SimpleHTMLDisplayWindow::fail(const wxString& text)
{
    // The state takes the text first, because `showFailed` reads it back from there.
    view->getState().fail(toUTF8(text));
    showFailed();
}

void SimpleHTMLDisplayWindow::onNavigating(wxWebViewEvent& event)
{
    const std::string target = toUTF8(event.GetURL());
    // The window's own first load passes through here too and must not be vetoed.
    if (isSameURL(target, url) || isEmbeddedContent(target))
        return;
    // Vetoed whatever the scheme: an address that is neither web nor file, such as a mail link,
    // then opens nothing.
    event.Veto();
    if (beginsWith(target, "http") || beginsWith(target, "HTTP")) {
        openInBrowser(wxString::FromUTF8(appendTrackingQuery(target, trackingQuery)));
        showOpeningBrowser();
    } else if (beginsWith(target, "file://")) {
        openInBrowser(wxString::FromUTF8(target));
        showOpeningBrowser();
    }
}

void SimpleHTMLDisplayWindow::onLoaded(wxWebViewEvent& event)
{
    // The first outcome stands: loads that finish after the page was shown or had failed, such as
    // embedded players, change nothing.
    if (getStatus() != WebPageLoadState::Loading)
        return;
    const std::string loaded = toUTF8(event.GetURL());
    if (isSameURL(loaded, url)) {
        view->getState().pageLoaded();
        showPage();
    } else if (loaded == "about:blank" && !url.empty()) {
        // WebKit ends a load it refuses at the blank page, without an error.
        fail(_("Unknown Error."));
    }
}

void SimpleHTMLDisplayWindow::onError(wxWebViewEvent& event)
{
    const std::string failed = toUTF8(event.GetURL());
    // A failure of something other than the page itself, such as an embedded player, does not
    // cover the page.
    if (!isSameURL(failed, url))
        return;
    // WebKit's own report reaches its signal after wx's event.
    CallAfter([this, failed] { fail(view->failureTextFor(failed, &SimpleHTMLDisplayWindow::isSameURL)); });
}

void SimpleHTMLDisplayWindow::onTitleChanged(wxWebViewEvent&)
{
    const wxString title = view->getWebView()->GetCurrentTitle();
    // A page without a title leaves the previous one standing.
    if (title.empty())
        return;
    currentTitle = title;
    SetTitle(title);
}

void SimpleHTMLDisplayWindow::onTimer(wxTimerEvent&)
{
    countdown -= 1.0f;
    if (countdown <= 0.0f) {
        timer.Stop();
        countdown = 0.0f;
        if (returnToPage)
            showPage();
        return;
    }
    if (returnToPage)
        showCountdown(countdown);
}

} // namespace GUI
