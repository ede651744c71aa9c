#include "GUI/common/WebPageLoadState.h"

namespace GUI
{

WebPageLoadState::FailureKind WebPageLoadState::classifyLoadFailure(const std::string& domain, int code)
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

void WebPageLoadState::restart()
{
    status = Loading;
}

bool WebPageLoadState::pageLoaded()
{
    if (status != Loading)
        return false;
    status = Shown;
    failureText.clear();
    return true;
}

void WebPageLoadState::fail(const std::string& text)
{
    failureText = text;
    status = Failed;
}

void WebPageLoadState::noteNativeFailure(const std::string& uri, const std::string& domain, int code)
{
    nativeFailureUri = uri;
    nativeFailureKind = classifyLoadFailure(domain, code);
}

WebPageLoadState::FailureKind
WebPageLoadState::failureOf(const std::string& uri,
                            const std::function<bool(const std::string&, const std::string&)>& sameAddress) const
{
    if (!nativeFailureUri.empty() && sameAddress(nativeFailureUri, uri))
        return nativeFailureKind;
    return FailureKind::Other;
}

} // namespace GUI
