/*
 * Checks how WebPageLoadState follows one page load and sorts its errors. A load starts as Loading
 * and ends once, as Shown or Failed, until restart begins the next one. Native error reports are
 * noted with their address, and failureOf later turns the noted one into a kind if the address
 * asked about is the same.
 */
#include "GUI/common/WebPageLoadState.h"

#include <gtest/gtest.h>

#include <string>

using GUI::WebPageLoadState;
using Kind = WebPageLoadState::FailureKind;

namespace
{

// The strictest rule for failureOf, which takes the comparison from its caller: the texts must be
// equal byte for byte.
bool sameText(const std::string& a, const std::string& b)
{
    return a == b;
}

} // namespace

TEST(WebPageLoadState, ClassifyLoadFailure_SortsWebKitErrorsIntoThreeKinds)
{
    // Domains and codes as WebKitGTK, GLib and libsoup report them.
    const struct
    {
        const char* name;
        const char* domain;
        int code;
        Kind kind;
    } rows[] = {
        {"missing file", "WebKitNetworkError", 303, Kind::NotFound},
        {"other WebKit network error", "WebKitNetworkError", 302, Kind::Other},
        {"GIO not found", "g-io-error-quark", 1, Kind::NotFound},
        {"GIO connection refused", "g-io-error-quark", 39, Kind::Connection},
        {"unknown host", "g-resolver-error-quark", 0, Kind::Connection},
        {"soup cannot connect", "soup-http-error-quark", 2, Kind::Connection},
        {"soup cannot connect to proxy", "soup_http_error_quark", 4, Kind::Connection},
        {"soup other status", "soup-http-error-quark", 7, Kind::Other},
        {"policy refusal", "WebKitPolicyError", 102, Kind::Other},
        {"no domain", "", 0, Kind::Other},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WebPageLoadState::classifyLoadFailure(row.domain, row.code), row.kind);
    }
}

TEST(WebPageLoadState, LoadEndsOnceUntilRestarted)
{
    struct Expected
    {
        int status;
        std::string failureText;
    };
    WebPageLoadState state;
    auto check = [&state](const char* step, const Expected& expected) {
        SCOPED_TRACE(step);
        EXPECT_EQ(state.getStatus(), expected.status);
        EXPECT_EQ(state.getFailureText(), expected.failureText);
    };
    check("new", {WebPageLoadState::Loading, ""});
    // pageLoaded returns true only for the call that ends the load, so a caller can tell that one
    // from later ones.
    EXPECT_TRUE(state.pageLoaded());
    check("loaded", {WebPageLoadState::Shown, ""});
    // The page's later loads (frames, links in place) end nothing.
    EXPECT_FALSE(state.pageLoaded());
    check("loaded again", {WebPageLoadState::Shown, ""});

    state.restart();
    check("reloading", {WebPageLoadState::Loading, ""});
    state.fail("Could not connect to server.");
    check("failed", {WebPageLoadState::Failed, "Could not connect to server."});
    // A page that arrives after the failure must not turn Failed into Shown or clear the text.
    EXPECT_FALSE(state.pageLoaded());
    check("late page after the failure", {WebPageLoadState::Failed, "Could not connect to server."});

    // restart sets the status back but keeps the failure text, which goes only when a page has
    // loaded.
    state.restart();
    check("reloading after the failure", {WebPageLoadState::Loading, "Could not connect to server."});
    EXPECT_TRUE(state.pageLoaded());
    check("loaded after the failure", {WebPageLoadState::Shown, ""});
}

TEST(WebPageLoadState, FailureOf_UsesWebKitsReportOnlyForTheSameAddress)
{
    WebPageLoadState state;
    // With no report noted yet, the answer is Other and not an error.
    EXPECT_EQ(state.failureOf("https://a.example/", sameText), Kind::Other);
    state.noteNativeFailure("https://a.example/", "g-resolver-error-quark", 0);
    EXPECT_EQ(state.failureOf("https://a.example/", sameText), Kind::Connection);
    EXPECT_EQ(state.failureOf("https://b.example/", sameText), Kind::Other);
    // The last report counts.
    state.noteNativeFailure("https://a.example/", "WebKitNetworkError", 303);
    EXPECT_EQ(state.failureOf("https://a.example/", sameText), Kind::NotFound);
    // The owner's rule decides what the same address is.
    EXPECT_EQ(state.failureOf("HTTPS://A.EXAMPLE/", [](const std::string&, const std::string&) { return true; }),
              Kind::NotFound);
}
