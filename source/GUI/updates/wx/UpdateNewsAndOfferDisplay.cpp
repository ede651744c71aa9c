#include "GUI/updates/wx/UpdateNewsAndOfferDisplay.h"

#include "GUI/common/wx/DataDirectory.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"

#include <wx/animate.h>
#include <wx/filesys.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include <glib-object.h>

#include <cmath>

namespace GUI
{

namespace
{

// Loaded by the first window that finds them empty; kept until exit.
wxAnimation& throbberAnimation()
{
    static wxAnimation animation;
    return animation;
}

wxBitmap& failureIcon()
{
    static wxBitmap bitmap;
    return bitmap;
}

void loadSharedResources()
{
    if (!throbberAnimation().IsOk())
        throbberAnimation().LoadFile(getDataFilePath("animations/throbber-105x106.gif"));
    if (!failureIcon().IsOk()) {
        wxImage image;
        if (image.LoadFile(getDataFilePath("icons/105x106/messagebox_critical.png")))
            failureIcon() = wxBitmap(image);
    }
}

std::string toUTF8(const wxString& text)
{
    return std::string(text.utf8_str());
}

std::string fileOf(const std::string& address)
{
    return toUTF8(wxFileName(wxFileSystem::URLToFileName(wxString::FromUTF8(address))).GetFullPath());
}

// WebKit's "load-failed" signal: (web view, load event, failing address,
// error, user data).
gboolean onWebKitLoadFailed(GObject*, int, const char* failingUri, GError* error, gpointer display)
{
    if (error && failingUri)
        static_cast<UpdateNewsAndOfferDisplay*>(display)->nativeLoadFailed(failingUri, g_quark_to_string(error->domain),
                                                                           error->code);
    return FALSE;
}

} // namespace

bool UpdateNewsAndOfferDisplay::isSameAddress(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    if (a.compare(0, 5, "file:") != 0 || b.compare(0, 5, "file:") != 0)
        return false;
    return fileOf(a) == fileOf(b);
}

UpdateNewsAndOfferDisplay::FailureKind UpdateNewsAndOfferDisplay::classifyLoadFailure(const std::string& domain,
                                                                                      int code)
{
    // WebKitGTK reports network failures with GLib's and libsoup's own error
    // domains; only a missing file is its own "WebKitNetworkError" 303.
    if (domain == "WebKitNetworkError")
        return code == 303 ? FailureKind::NotFound : FailureKind::Other;
    if (domain == "g-io-error-quark")
        return code == 1 /* G_IO_ERROR_NOT_FOUND */ ? FailureKind::NotFound : FailureKind::Connection;
    if (domain == "g-resolver-error-quark")
        return FailureKind::Connection;
    if (domain == "soup-http-error-quark" || domain == "soup_http_error_quark")
        return (code == 2 || code == 4) ? FailureKind::Connection : FailureKind::Other;
    return FailureKind::Other;
}

UpdateNewsAndOfferDisplay::UpdateNewsAndOfferDisplay(const std::string& query, const wxSize& size,
                                                     const std::string& title, const std::string& address,
                                                     UpdateNewsAndOfferChecker* theChecker)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title), wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE,
              "frame"),
      checker(theChecker), pageAddress(query.empty() ? address : appendTrackingQuery(address, query)),
      trackingQuery(query), baseTitle(wxString::FromUTF8(title)), currentTitle(baseTitle), timer(this)
{
    loadSharedResources();
    SetBackgroundColour("White");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);
    SetSize(size);

    coverPanel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    coverPanel->SetBackgroundColour("White");
    auto* coverSizer = new wxBoxSizer(wxVERTICAL);
    coverPanel->SetSizer(coverSizer);
    coverSizer->AddStretchSpacer();
    throbber = new wxAnimationCtrl(coverPanel, wxID_ANY, throbberAnimation(), wxDefaultPosition, wxDefaultSize,
                                   wxAC_DEFAULT_STYLE, "animationctrl");
    coverSizer->Add(throbber, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    headingText = new wxStaticText(coverPanel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    wxFont headingFont = GetFont().Bold();
    headingFont.SetFractionalPointSize(headingFont.GetFractionalPointSize() * 3.0);
    headingText->SetFont(headingFont);
    coverSizer->Add(headingText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    detailText = new wxStaticText(coverPanel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    wxFont detailFont = GetFont();
    detailFont.SetFractionalPointSize(detailFont.GetFractionalPointSize() * 1.5);
    detailText->SetFont(detailFont);
    coverSizer->Add(detailText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    coverSizer->AddStretchSpacer();
    sizer->Add(coverPanel, 1, wxEXPAND);

    webView = wxWebView::New(this, wxID_ANY, wxString::FromUTF8(pageAddress), wxDefaultPosition, wxDefaultSize,
                             wxWebViewBackendDefault, 0, "wxWebView");
    webView->Hide();
    sizer->Add(webView, 1, wxEXPAND);

    Bind(wxEVT_TIMER, &UpdateNewsAndOfferDisplay::onTimer, this, timer.GetId());
    webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &UpdateNewsAndOfferDisplay::onNavigating, this);
    webView->Bind(wxEVT_WEBVIEW_LOADED, &UpdateNewsAndOfferDisplay::onLoaded, this);
    webView->Bind(wxEVT_WEBVIEW_ERROR, &UpdateNewsAndOfferDisplay::onError, this);
    webView->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &UpdateNewsAndOfferDisplay::onTitleChanged, this);
    // wx 3.2 sorts WebKit's failures by error-domain names WebKit no longer
    // uses, so every failure would read "other": listen to WebKit itself.
    if (void* native = webView->GetNativeBackend())
        g_signal_connect(G_OBJECT(native), "load-failed", G_CALLBACK(onWebKitLoadFailed), this);

    // WebKit is not yet busy right after creation: a window given an address
    // is loading it, or it would count as loaded without telling the checker.
    if (!pageAddress.empty() || webView->IsBusy())
        showLoading();
    else {
        loadState = 1;
        errorText.clear();
        showPage();
    }
}

UpdateNewsAndOfferDisplay::~UpdateNewsAndOfferDisplay()
{
    timer.Stop();
    if (webView) {
        if (void* native = webView->GetNativeBackend())
            g_signal_handlers_disconnect_by_data(G_OBJECT(native), this);
    }
    if (UpdateNewsAndOfferChecker* owner = checker) {
        checker = nullptr;
        owner->loaderDestroyed(this);
    }
}

void UpdateNewsAndOfferDisplay::destroy()
{
    checker = nullptr;
    Destroy();
}

void UpdateNewsAndOfferDisplay::reload()
{
    webView->LoadURL(wxString::FromUTF8(pageAddress));
    loadState = 0;
    showLoading();
}

void UpdateNewsAndOfferDisplay::abandonLoad()
{
    if (loadState != 0)
        return;
    webView->Stop();
    failLoad(toUTF8(_("Could not connect to server.")));
}

std::string UpdateNewsAndOfferDisplay::getPageSource() const
{
    return toUTF8(webView->GetPageSource());
}

void UpdateNewsAndOfferDisplay::showLoading()
{
    Freeze();
    headingText->SetLabel(_("Loading special offers page..."));
    detailText->SetLabel(_("Please be patient."));
    SetTitle(baseTitle);
    throbber->SetAnimation(throbberAnimation());
    throbber->Play();
    coverPanel->Show();
    webView->Hide();
    Thaw();
    Layout();
}

void UpdateNewsAndOfferDisplay::showFailed()
{
    Freeze();
    headingText->SetLabel(_("Loading special offers page failed."));
    detailText->SetLabelText(wxString::FromUTF8(errorText));
    SetTitle(baseTitle);
    throbber->Stop();
    if (failureIcon().IsOk())
        throbber->SetInactiveBitmap(failureIcon());
    coverPanel->Show();
    webView->Hide();
    Thaw();
    Layout();
}

void UpdateNewsAndOfferDisplay::showPage()
{
    Freeze();
    coverPanel->Hide();
    webView->Show();
    Thaw();
    Layout();
}

void UpdateNewsAndOfferDisplay::showOpeningBrowser()
{
    Freeze();
    headingText->SetLabel(_("Opening web browser..."));
    detailText->SetLabel(_("This window will close shortly."));
    throbber->SetAnimation(throbberAnimation());
    throbber->Play();
    coverPanel->Show();
    webView->Hide();
    Thaw();
    Layout();
    countdown = 4.0f;
    closing = true;
    timer.Start(1000, wxTIMER_CONTINUOUS);
}

void UpdateNewsAndOfferDisplay::failLoad(const std::string& text)
{
    errorText = text;
    loadState = 2;
    showFailed();
    if (checker)
        checker->onDisplayEvent(2);
}

void UpdateNewsAndOfferDisplay::onLoaded(wxWebViewEvent& event)
{
    const std::string url = toUTF8(event.GetURL());
    if (loadState != 0)
        return;
    if (isSameAddress(url, pageAddress)) {
        loadState = 1;
        errorText.clear();
        showPage();
        if (checker)
            checker->onDisplayEvent(1);
    } else if (url == "about:blank" && !pageAddress.empty()) {
        // A load WebKit refuses (an address it cannot show) ends here without
        // an error.
        failLoad(toUTF8(_("Unknown Error.")));
    }
}

void UpdateNewsAndOfferDisplay::nativeLoadFailed(const std::string& uri, const std::string& domain, int code)
{
    nativeFailureUri = uri;
    nativeFailureKind = classifyLoadFailure(domain, code);
}

void UpdateNewsAndOfferDisplay::onError(wxWebViewEvent& event)
{
    const std::string url = toUTF8(event.GetURL());
    if (!isSameAddress(url, pageAddress))
        return;
    // WebKit's own report reaches its signal after wx's: read it once both ran.
    CallAfter([this, url] {
        if (loadState != 0)
            return;
        const FailureKind kind = isSameAddress(nativeFailureUri, url) ? nativeFailureKind : FailureKind::Other;
        switch (kind) {
        case FailureKind::Connection:
            failLoad(toUTF8(_("Could not connect to server.")));
            break;
        case FailureKind::NotFound:
            failLoad(toUTF8(_("Resource not found.")));
            break;
        default:
            failLoad(toUTF8(_("Unknown Error.")));
            break;
        }
    });
}

void UpdateNewsAndOfferDisplay::onNavigating(wxWebViewEvent& event)
{
    const std::string target = toUTF8(event.GetURL());
    if (isSameAddress(target, pageAddress))
        return;
    event.Veto();
    if (!IsShown()) {
        // A redirect of the hidden page: nothing opens, the page counts as
        // failed. Frames inside the page (a named target) are only vetoed.
        if (loadState == 0 && event.GetTarget().empty())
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
    const wxString title = webView->GetCurrentTitle();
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
        detailText->SetLabel(_("This window will close in ") + wxString::Format("%ld", std::lround(countdown)) +
                             _(" seconds."));
    else
        updateTimeoutTitle();
}

} // namespace GUI
