#include "GUI/help/wx/SimpleHTMLDisplayWindow.h"

#include "GUI/common/wx/DataDirectory.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/updates/wx/UpdateNewsAndOfferDisplay.h"

#include <wx/animate.h>
#include <wx/filename.h>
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

std::string toUTF8(const wxString& text)
{
    return std::string(text.utf8_str());
}

bool beginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

gboolean onWebKitLoadFailed(GObject*, int, const char* failingUri, GError* error, gpointer window)
{
    if (error && failingUri)
        static_cast<SimpleHTMLDisplayWindow*>(window)->nativeLoadFailed(failingUri, g_quark_to_string(error->domain),
                                                                        error->code);
    return FALSE;
}

} // namespace

bool SimpleHTMLDisplayWindow::isSameURL(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    if (beginsWith(a, "http") || beginsWith(a, "HTTP") || beginsWith(b, "http") || beginsWith(b, "HTTP"))
        return false;
    if (!beginsWith(a, "file://") && !beginsWith(b, "file://"))
        return false;
    auto asFileURL = [](const std::string& text) {
        if (beginsWith(text, "file://"))
            return text;
        return toUTF8(wxFileSystem::FileNameToURL(wxFileName(wxString::FromUTF8(text))));
    };
    return UpdateNewsAndOfferDisplay::isSameAddress(asFileURL(a), asFileURL(b));
}

bool SimpleHTMLDisplayWindow::isEmbeddedContent(const std::string& address)
{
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
    if (!throbberAnimation().IsOk())
        throbberAnimation().LoadFile(getDataFilePath("animations/throbber-105x106.gif"));
    if (!failureIcon().IsOk()) {
        wxImage image;
        if (image.LoadFile(getDataFilePath("icons/105x106/messagebox_critical.png")))
            failureIcon() = wxBitmap(image);
    }
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    coverPanel =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    coverPanel->SetBackgroundColour("White");
    auto* coverSizer = new wxBoxSizer(wxVERTICAL);
    coverSizer->AddStretchSpacer();
    throbber = new wxAnimationCtrl(coverPanel, wxID_ANY, throbberAnimation(), wxDefaultPosition, wxDefaultSize,
                                   wxAC_DEFAULT_STYLE, "animationctrl");
    coverSizer->Add(throbber, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    headingText = new wxStaticText(coverPanel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    wxFont headingFont = GetFont().Bold();
    headingFont.SetPointSize(static_cast<int>(std::lround(headingFont.GetPointSize() * 3.0)));
    headingText->SetFont(headingFont);
    coverSizer->Add(headingText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    detailText = new wxStaticText(coverPanel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    wxFont detailFont = GetFont();
    detailFont.SetPointSize(static_cast<int>(std::lround(detailFont.GetPointSize() * 1.5)));
    detailText->SetFont(detailFont);
    coverSizer->Add(detailText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    coverSizer->AddStretchSpacer();
    coverPanel->SetSizer(coverSizer);
    sizer->Add(coverPanel, 1, wxEXPAND);

    webView = wxWebView::New(this, wxID_ANY, wxString::FromUTF8(url), wxDefaultPosition, wxDefaultSize,
                             wxWebViewBackendDefault, 0, "wxWebView");
    webView->SetBackgroundColour("White");
    webView->Hide();
    sizer->Add(webView, 1, wxEXPAND);
    SetSizer(sizer);

    Bind(wxEVT_TIMER, &SimpleHTMLDisplayWindow::onTimer, this, timer.GetId());
    webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &SimpleHTMLDisplayWindow::onNavigating, this);
    webView->Bind(wxEVT_WEBVIEW_LOADED, &SimpleHTMLDisplayWindow::onLoaded, this);
    webView->Bind(wxEVT_WEBVIEW_ERROR, &SimpleHTMLDisplayWindow::onError, this);
    webView->Bind(wxEVT_WEBVIEW_TITLE_CHANGED, &SimpleHTMLDisplayWindow::onTitleChanged, this);
    // wx 3.2 cannot tell WebKit's failures apart: listen to WebKit itself.
    if (void* native = webView->GetNativeBackend())
        g_signal_connect(G_OBJECT(native), "load-failed", G_CALLBACK(onWebKitLoadFailed), this);
    showLoading();
}

SimpleHTMLDisplayWindow::~SimpleHTMLDisplayWindow()
{
    timer.Stop();
    if (webView) {
        if (void* native = webView->GetNativeBackend())
            g_signal_handlers_disconnect_by_data(G_OBJECT(native), this);
    }
}

void SimpleHTMLDisplayWindow::showLoading()
{
    Freeze();
    headingText->SetLabel(_("Loading page..."));
    detailText->SetLabel(_("Please be patient."));
    SetTitle(initialTitle);
    throbber->Play();
    coverPanel->Show();
    webView->Hide();
    Thaw();
    Layout();
    Refresh();
}

void SimpleHTMLDisplayWindow::showFailed()
{
    Freeze();
    headingText->SetLabel(_("Loading page failed."));
    detailText->SetLabelText(wxString::FromUTF8(failureText));
    SetTitle(initialTitle);
    throbber->Stop();
    if (failureIcon().IsOk())
        throbber->SetInactiveBitmap(failureIcon());
    coverPanel->Show();
    webView->Hide();
    Thaw();
    Layout();
    Refresh();
}

void SimpleHTMLDisplayWindow::showPage()
{
    Freeze();
    coverPanel->Hide();
    webView->Show();
    Thaw();
    Layout();
}

void SimpleHTMLDisplayWindow::showOpeningBrowser()
{
    Freeze();
    headingText->SetLabel(_("Opening web browser..."));
    detailText->SetLabel("");
    throbber->Play();
    coverPanel->Show();
    webView->Hide();
    Thaw();
    Layout();
    Refresh();
    countdown = 4.0f;
    returnToPage = true;
    timer.Start(1000, wxTIMER_CONTINUOUS);
}

void SimpleHTMLDisplayWindow::showCountdown(float seconds)
{
    detailText->SetLabel(_("Timeout: ") + wxString::Format("%ld", std::lround(seconds)) + _(" seconds."));
    Layout();
}

void SimpleHTMLDisplayWindow::fail(const wxString& text)
{
    failureText = toUTF8(text);
    status = 2;
    showFailed();
}

void SimpleHTMLDisplayWindow::onNavigating(wxWebViewEvent& event)
{
    const std::string target = toUTF8(event.GetURL());
    if (isSameURL(target, url) || isEmbeddedContent(target))
        return;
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
    if (status != 0)
        return;
    const std::string loaded = toUTF8(event.GetURL());
    if (isSameURL(loaded, url)) {
        status = 1;
        failureText.clear();
        showPage();
    } else if (loaded == "about:blank" && !url.empty()) {
        // WebKit ends a load it refuses at the blank page, without an error.
        fail(_("Unknown Error."));
    }
}

void SimpleHTMLDisplayWindow::nativeLoadFailed(const std::string& uri, const std::string& domain, int code)
{
    nativeFailureUri = uri;
    nativeFailureKind = static_cast<int>(UpdateNewsAndOfferDisplay::classifyLoadFailure(domain, code));
}

void SimpleHTMLDisplayWindow::onError(wxWebViewEvent& event)
{
    const std::string failed = toUTF8(event.GetURL());
    if (!isSameURL(failed, url))
        return;
    // WebKit's own report reaches its signal after wx's event.
    CallAfter([this, failed] {
        const auto kind = isSameURL(nativeFailureUri, failed)
                              ? static_cast<UpdateNewsAndOfferDisplay::FailureKind>(nativeFailureKind)
                              : UpdateNewsAndOfferDisplay::FailureKind::Other;
        if (kind == UpdateNewsAndOfferDisplay::FailureKind::Connection)
            fail(_("Could not connect to server."));
        else if (kind == UpdateNewsAndOfferDisplay::FailureKind::NotFound)
            fail(_("Resource not found."));
        else
            fail(_("Unknown Error."));
    });
}

void SimpleHTMLDisplayWindow::onTitleChanged(wxWebViewEvent&)
{
    const wxString title = webView->GetCurrentTitle();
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
