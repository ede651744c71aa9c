#include "GUI/common/wx/WebPageView.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/common/wx/LoadedSymbol.h"
#include "foundation/Exception.h"

#include <wx/animate.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include <dlfcn.h>
#include <glib-object.h>

#ifndef LUMARET_WEBVIEW_LIBRARY
#error "LUMARET_WEBVIEW_LIBRARY names the toolkit's web view library (its soname)"
#endif

namespace GUI
{

namespace
{

/// The toolkit's web view library, loaded by the first view and kept until
/// exit, and what the views take from it.
struct WebViewLibrary
{
    /// The class of the toolkit's default web engine: the toolkit names each
    /// engine by its class, which derives from `wxWebView`.
    const wxClassInfo* engine = nullptr;
    wxEventType navigating = wxEVT_NULL;
    wxEventType loaded = wxEVT_NULL;
    wxEventType error = wxEVT_NULL;
    wxEventType titleChanged = wxEVT_NULL;
    std::string failure;

    static const WebViewLibrary& get()
    {
        static const WebViewLibrary library = load();
        return library;
    }

private:
    static WebViewLibrary load()
    {
        WebViewLibrary found;
        // Global: what the windows call of WebKit itself is looked up by name.
        void* handle = ::dlopen(LUMARET_WEBVIEW_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
        if (!handle) {
            const char* why = ::dlerror();
            found.failure = why ? why : LUMARET_WEBVIEW_LIBRARY;
            return found;
        }
        // Looked up as the program's own code would bind them: a program that
        // names an event type itself (a test) holds the copy of it that the
        // library numbers when it is loaded.
        const auto eventType = [](const wxEventTypeTag<wxWebViewEvent>* tag) {
            return tag ? static_cast<wxEventType>(*tag) : wxEVT_NULL;
        };
        found.navigating = eventType(LUMARET_LOADED_SYMBOL(wxEVT_WEBVIEW_NAVIGATING));
        found.loaded = eventType(LUMARET_LOADED_SYMBOL(wxEVT_WEBVIEW_LOADED));
        found.error = eventType(LUMARET_LOADED_SYMBOL(wxEVT_WEBVIEW_ERROR));
        found.titleChanged = eventType(LUMARET_LOADED_SYMBOL(wxEVT_WEBVIEW_TITLE_CHANGED));
        // The library registered its classes with the toolkit as it was
        // loaded: the view is made through that registration, by the
        // engine's class name, and set up through `wxWebView::Create`, which
        // its header declares.
        if (const auto* backend = LUMARET_LOADED_SYMBOL(wxWebViewBackendDefault)) {
            const wxClassInfo* engine = wxClassInfo::FindClass(wxString::FromAscii(*backend));
            const wxClassInfo* webView = wxClassInfo::FindClass("wxWebView");
            if (engine && webView && engine->IsDynamic() && engine->IsKindOf(webView))
                found.engine = engine;
        }
        if (!found.engine || found.navigating == wxEVT_NULL || found.loaded == wxEVT_NULL ||
            found.error == wxEVT_NULL || found.titleChanged == wxEVT_NULL)
            found.failure = std::string(LUMARET_WEBVIEW_LIBRARY) + " lacks the web view's engine or events";
        return found;
    }
};

/// The library, loaded; throws when it cannot be.
const WebViewLibrary& webViewLibrary()
{
    const WebViewLibrary& library = WebViewLibrary::get();
    if (!library.failure.empty())
        throw Exception("Lumaret could not load its web page view", library.failure);
    return library;
}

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

    webView = static_cast<wxWebView*>(webViewLibrary().engine->CreateObject());
    if (!webView || !webView->Create(host, wxID_ANY, wxString::FromUTF8(address), wxDefaultPosition, wxDefaultSize, 0,
                                     "wxWebView")) {
        delete webView;
        webView = nullptr;
        throw Exception("Lumaret could not load its web page view", "The toolkit has no web view.");
    }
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

wxEventTypeTag<wxWebViewEvent> WebPageView::navigatingEvent()
{
    return webViewLibrary().navigating;
}

wxEventTypeTag<wxWebViewEvent> WebPageView::loadedEvent()
{
    return webViewLibrary().loaded;
}

wxEventTypeTag<wxWebViewEvent> WebPageView::errorEvent()
{
    return webViewLibrary().error;
}

wxEventTypeTag<wxWebViewEvent> WebPageView::titleChangedEvent()
{
    return webViewLibrary().titleChanged;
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
