#pragma once

#include <functional>
#include <string>

namespace GUI
{

/// Where the load of one page in a web-page view stands, kept apart from the
/// windows so that its rules are tested without a web engine: loading (the
/// cover shows the throbber), shown (the cover is gone) or failed (the cover
/// shows why). A load that has ended stays ended until `restart`; the page's
/// own late reports then change nothing.
///
/// WebKit reports a failed load twice: first as the toolkit's error event,
/// which cannot tell a refused connection from a missing file, then through
/// its own "load-failed" signal with the error's domain and code. The state
/// keeps the signal's last report (`noteNativeFailure`), and `failureOf` sorts
/// the error event's address by it. GUI thread only.
class WebPageLoadState
{
public:
    enum Status
    {
        Loading = 0,
        Shown = 1,
        Failed = 2
    };

    /// Why a load failed, sorted into the view's three texts.
    enum class FailureKind
    {
        Connection,
        NotFound,
        Other
    };

    /// By the error's domain name and code as WebKit reports them.
    static FailureKind classifyLoadFailure(const std::string& domain, int code);

    int getStatus() const { return status; }
    /// Empty unless failed.
    const std::string& getFailureText() const { return failureText; }

    /// A new load begins.
    void restart();
    /// The page arrived: true when this ended a load (then shown), false when
    /// the load had ended already.
    bool pageLoaded();
    /// The load failed with `text` (whatever the state was).
    void fail(const std::string& text);
    /// Forces a status (tests and owners that set a page up by hand).
    void setStatus(int value) { status = value; }

    /// WebKit's own report of a failed load of `uri`.
    void noteNativeFailure(const std::string& uri, const std::string& domain, int code);
    /// The kind of the failed load of `uri`: the last native report's kind
    /// when it was about the same address (`sameAddress` decides), Other
    /// otherwise.
    FailureKind failureOf(const std::string& uri,
                          const std::function<bool(const std::string&, const std::string&)>& sameAddress) const;

private:
    int status = Loading;
    std::string failureText;
    std::string nativeFailureUri;
    FailureKind nativeFailureKind = FailureKind::Other;
};

} // namespace GUI
