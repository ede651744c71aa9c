#include "GUI/common/wx/WebPageView.h"

#include "GUI/common/wx/IconLoader.h"

#include <wx/animate.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include <glib-object.h>

namespace GUI
{

namespace
{

// Loaded by the first view that finds them empty; kept until exit.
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
        throbberAnimation() = loadDataAnimation("animations/throbber-105x106.gif");
    if (!failureIcon().IsOk())
        failureIcon() = loadDataBitmap("icons/105x106/messagebox_critical.png");
}

std::string fileOf(const std::string& address)
{
    return std::string(wxFileName(wxFileSystem::URLToFileName(wxString::FromUTF8(address))).GetFullPath().utf8_str());
}

// WebKit's "load-failed" signal: (web view, load event, failing address,
// error, user data).
gboolean onWebKitLoadFailed(GObject*, int, const char* failingUri, GError* error, gpointer state)
{
    if (error && failingUri)
        static_cast<WebPageLoadState*>(state)->noteNativeFailure(failingUri, g_quark_to_string(error->domain),
                                                                 error->code);
    return FALSE;
}

} // namespace

WebPageView::WebPageView(wxWindow* theHost, wxSizer* sizer, const std::string& address) : host(theHost)
{
    loadSharedResources();
    coverPanel =
        new wxPanel(host, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel");
    coverPanel->SetBackgroundColour("White");
    auto* coverSizer = new wxBoxSizer(wxVERTICAL);
    coverPanel->SetSizer(coverSizer);
    coverSizer->AddStretchSpacer();
    throbber = new wxAnimationCtrl(coverPanel, wxID_ANY, throbberAnimation(), wxDefaultPosition, wxDefaultSize,
                                   wxAC_DEFAULT_STYLE, "animationctrl");
    coverSizer->Add(throbber, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    headingText = new wxStaticText(coverPanel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    wxFont headingFont = host->GetFont().Bold();
    headingFont.SetFractionalPointSize(headingFont.GetFractionalPointSize() * 3.0);
    headingText->SetFont(headingFont);
    coverSizer->Add(headingText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    detailText = new wxStaticText(coverPanel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, 0, "staticText");
    wxFont detailFont = host->GetFont();
    detailFont.SetFractionalPointSize(detailFont.GetFractionalPointSize() * 1.5);
    detailText->SetFont(detailFont);
    coverSizer->Add(detailText, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 10);
    coverSizer->AddStretchSpacer();
    sizer->Add(coverPanel, 1, wxEXPAND);

    webView = wxWebView::New(host, wxID_ANY, wxString::FromUTF8(address), wxDefaultPosition, wxDefaultSize,
                             wxWebViewBackendDefault, 0, "wxWebView");
    webView->SetBackgroundColour("White");
    webView->Hide();
    sizer->Add(webView, 1, wxEXPAND);
    // wx 3.2 sorts WebKit's failures by error-domain names WebKit no longer
    // uses, so every failure would read "other": listen to WebKit itself.
    if (void* native = webView->GetNativeBackend())
        g_signal_connect(G_OBJECT(native), "load-failed", G_CALLBACK(onWebKitLoadFailed), &state);
}

WebPageView::~WebPageView()
{
    // The host destroys the web view after this view, with its children.
    if (webView) {
        if (void* native = webView->GetNativeBackend())
            g_signal_handlers_disconnect_by_data(G_OBJECT(native), &state);
    }
}

void WebPageView::showCover(const wxString& heading, const wxString& detail, bool failed)
{
    host->Freeze();
    headingText->SetLabel(heading);
    detailText->SetLabelText(detail);
    if (failed) {
        throbber->Stop();
        if (failureIcon().IsOk())
            throbber->SetInactiveBitmap(failureIcon());
    } else {
        throbber->SetAnimation(throbberAnimation());
        throbber->Play();
    }
    coverPanel->Show();
    webView->Hide();
    host->Thaw();
    host->Layout();
    host->Refresh();
}

void WebPageView::showPage()
{
    host->Freeze();
    coverPanel->Hide();
    webView->Show();
    host->Thaw();
    host->Layout();
}

bool WebPageView::isSameAddress(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    if (a.compare(0, 5, "file:") != 0 || b.compare(0, 5, "file:") != 0)
        return false;
    return fileOf(a) == fileOf(b);
}

wxString WebPageView::failureText(WebPageLoadState::FailureKind kind)
{
    switch (kind) {
    case WebPageLoadState::FailureKind::Connection:
        return _("Could not connect to server.");
    case WebPageLoadState::FailureKind::NotFound:
        return _("Resource not found.");
    default:
        return _("Unknown Error.");
    }
}

wxString WebPageView::failureTextFor(const std::string& uri,
                                     bool (*sameAddress)(const std::string&, const std::string&)) const
{
    return failureText(state.failureOf(uri, sameAddress));
}

} // namespace GUI
