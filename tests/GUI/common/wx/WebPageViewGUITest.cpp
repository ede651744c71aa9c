// The shared web-page view in a plain frame: its cover's states as a person
// sees them and a real failed load sorted by WebKit's own report.

#include "GUI/common/wx/WebPageView.h"

#include "networking/LocalHTTPServer.h"
#include "support/GUITestHarness.h"

#include <wx/animate.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

constexpr int kLoadWaitMs = 60000;

/// A shown frame holding one view; `address` is loaded at once.
class WebPageViewFixture : public ::testing::Test
{
protected:
    void open(const std::string& address)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Page", wxPoint(100, 100), wxSize(500, 400));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        frame->SetSizer(sizer);
        view = std::make_unique<GUI::WebPageView>(frame, sizer, address);
        ASSERT_TRUE(GUITest::showAndWait(frame));
    }
    void TearDown() override
    {
        view.reset();
        if (frame)
            frame->Destroy();
        GUITest::pumpEvents();
    }
    wxAnimationCtrl* throbber() const
    {
        return dynamic_cast<wxAnimationCtrl*>(view->getHeadingText()->GetParent()->FindWindow("animationctrl"));
    }
    bool coverShown() const { return view->getHeadingText()->GetParent()->IsShown(); }

    wxFrame* frame = nullptr;
    std::unique_ptr<GUI::WebPageView> view;
};

TEST_F(WebPageViewFixture, WebPageView_CoverStatesShowWhatTheyName)
{
    open("");
    ASSERT_NE(throbber(), nullptr);
    // Built hidden behind nothing: the owner picks the first state.
    EXPECT_FALSE(view->getWebView()->IsShown());

    struct Expected
    {
        bool cover;
        bool page;
        bool playing;
        const char* heading;
        const char* detail;
    };
    auto check = [this](const char* step, const Expected& expected) {
        SCOPED_TRACE(step);
        EXPECT_EQ(coverShown(), expected.cover);
        EXPECT_EQ(view->getWebView()->IsShown(), expected.page);
        EXPECT_EQ(throbber()->IsPlaying(), expected.playing);
        EXPECT_EQ(view->getHeadingText()->GetLabel(), expected.heading);
        EXPECT_EQ(view->getDetailText()->GetLabelText(), expected.detail);
    };
    view->showCover("Loading page...", "Please be patient.", false);
    check("loading", {true, false, true, "Loading page...", "Please be patient."});
    // A failure's text is shown as it is, ampersands included.
    view->showCover("Loading page failed.", "Tips & tricks", true);
    check("failed", {true, false, false, "Loading page failed.", "Tips & tricks"});
    view->showPage();
    check("page", {false, true, false, "Loading page failed.", "Tips & tricks"});
    view->showCover("Opening web browser...", "", false);
    check("opening browser", {true, false, true, "Opening web browser...", ""});
    // The cover fills the frame while shown.
    EXPECT_EQ(view->getHeadingText()->GetParent()->GetSize(), frame->GetClientSize());
}

TEST_F(WebPageViewFixture, WebPageView_RefusedConnectionIsToldAsSuch)
{
    // A loopback port nothing listens on any more: WebKit's own report says
    // why the load failed.
    std::string address;
    {
        LocalHTTPServer bound([](const TestHTTPRequest&) { return TestHTTPReply(200, ""); });
        address = bound.url("/page.html");
    }
    std::string failedAddress;
    open(address);
    view->getWebView()->Bind(GUI::WebPageView::errorEvent(),
                             [&](wxWebViewEvent& event) { failedAddress = event.GetURL().utf8_string(); });
    ASSERT_TRUE(GUITest::waitFor(
        [&] { return !failedAddress.empty() && view->failureTextFor(failedAddress) == "Could not connect to server."; },
        kLoadWaitMs));
    EXPECT_EQ(view->failureTextFor(failedAddress + "?other"), "Unknown Error.");
}

TEST(WebPageView, IsSameAddress_FileAddressesByTheirFile)
{
    const struct
    {
        const char* a;
        const char* b;
        bool same;
    } rows[] = {
        {"http://127.0.0.1:1/page.html", "http://127.0.0.1:1/page.html", true},
        {"http://127.0.0.1:1/page.html", "http://127.0.0.1:1/other.html", false},
        // WebKit hands file addresses back percent-encoded.
        {"file:///tmp/manual%20pages/index.html", "file:///tmp/manual pages/index.html", true},
        {"file:///tmp/manual/index.html", "file:///tmp/manual/other.html", false},
        // Only two file addresses are compared by their file.
        {"file:///tmp/index.html", "/tmp/index.html", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " | " + row.b);
        EXPECT_EQ(GUI::WebPageView::isSameAddress(row.a, row.b), row.same);
    }
}

} // namespace
