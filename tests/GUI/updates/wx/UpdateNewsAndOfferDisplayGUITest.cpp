#include "GUI/updates/wx/UpdateNewsAndOfferDisplay.h"

#include "GUI/common/wx/WebHelpers.h"
#include "GUI/common/wx/WebPageView.h"
#include "GUI/common/MemorySettingsStore.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/updates/wx/UNAOCheckerServicesWx.h"
#include "networking/LocalHTTPServer.h"
#include "support/GUITestHarness.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <stdexcept>

#include <wx/stattext.h>
#include <wx/webview.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace GUI;

namespace
{

// WebKit starts its web process on the first load; a loaded machine is slow.
constexpr int kLoadWaitMs = 60000;

const char* const kOfferPage =
    "<!DOCTYPE html><html><head><title>Lumaret offers</title></head><body>"
    "<div itemscope itemtype=\"http://schema.org/Product\"><span itemprop=\"name\">Lumaret</span>"
    "<meta itemprop=\"operatingSystem\" content=\"Linux\"><meta itemprop=\"softwareVersion\" content=\"1.9.2\"></div>"
    "<div itemscope itemtype=\"http://schema.org/BlogPosting\"><h2 itemprop=\"headline\">Winter news</h2></div>"
    "<p><a id=\"more\" href=\"https://www.orvanta.example/blog/\">More</a></p>"
    "</body></html>";

TestHTTPReply html(const std::string& body, int status = 200)
{
    TestHTTPReply reply(status, body);
    reply.contentType = "text/html; charset=utf-8";
    return reply;
}

/// A checker on the program's own services (the special-offers window,
/// toolkit timers) with the maker's site on a local address, settings in
/// memory and the configuration in a fresh temporary folder; browser
/// launches are recorded instead of made.
class OffersWindowFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/lumaret-offers-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        previousOpener = setBrowserOpener([this](const wxString& url) {
            launched.push_back(std::string(url.utf8_str()));
            return true;
        });
    }
    void TearDown() override
    {
        UpdateNewsAndOfferChecker::destroyInstance();
        GUITest::pumpFor(100);
        setBrowserOpener(previousOpener);
        std::filesystem::remove_all(folder);
    }

    // The program gives a page 30 seconds; WebKit's first start on a loaded
    // machine alone can take longer, so a test that waits for a page to load
    // gives it ten minutes (a wait for kLoadWaitMs stretches further still).
    UpdateNewsAndOfferChecker& makeChecker(const std::string& site, const char* timeoutSeconds = "600")
    {
        UNAOCheckerServices services = createUNAOCheckerServices(wxIconBundle());
        settings->write("MakerSiteAddress", site);
        if (timeoutSeconds)
            settings->write("UNAOLoadTimeout", timeoutSeconds);
        services.settings = settings;
        services.cacheFolder = folder;
        return *UpdateNewsAndOfferChecker::createInstance("Offers | Lumaret", services);
    }

    static bool finished(const UpdateNewsAndOfferChecker& checker)
    {
        return (checker.getStatusFlags() & UNAO_CHECKING) == 0;
    }

    UpdateNewsAndOfferDisplay* window(const UpdateNewsAndOfferChecker& checker)
    {
        return dynamic_cast<UpdateNewsAndOfferDisplay*>(checker.getOffersWindow());
    }

    std::string folder;
    std::shared_ptr<MemorySettingsStore> settings = std::make_shared<MemorySettingsStore>();
    std::vector<std::string> launched;
    BrowserOpener previousOpener;
};

} // namespace

TEST_F(OffersWindowFixture, MicrodataPage_ReadAndCached)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return html(kOfferPage); });
    UpdateNewsAndOfferChecker& checker = makeChecker(server.url(""));
    checker.check(false);
    ASSERT_TRUE(GUITest::waitFor([&] { return finished(checker); }, kLoadWaitMs));
    EXPECT_EQ(checker.getStatusFlags(), UNAO_UPDATE | UNAO_NEWS);
    ASSERT_TRUE(std::filesystem::exists(folder + "/UNAOCache"));
    EXPECT_TRUE(checker.isCacheFresh());
    ASSERT_FALSE(server.requests().empty());
    EXPECT_EQ(server.requests()[0].path, "/Products/Lumaret/offer/?utm_source=Lumaret_1.9&utm_medium=app");
    ASSERT_NE(window(checker), nullptr);
    EXPECT_FALSE(window(checker)->IsShown());
    EXPECT_TRUE(launched.empty());
}

TEST_F(OffersWindowFixture, NotFound_InvalidDataWithoutRetry)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return html("<html><body>Not here</body></html>", 404); });
    UpdateNewsAndOfferChecker& checker = makeChecker(server.url(""));
    checker.check(false);
    ASSERT_TRUE(GUITest::waitFor([&] { return finished(checker); }, kLoadWaitMs));
    EXPECT_EQ(checker.getStatusFlags(), UNAO_FAILED);
    EXPECT_EQ(checker.getErrorText(), "Invalid data received.");
    EXPECT_EQ(checker.getRetriesLeft(), 4);
    EXPECT_FALSE(std::filesystem::exists(folder + "/UNAOCache"));
}

TEST_F(OffersWindowFixture, ClosedPort_CouldNotConnectAndACountdown)
{
    std::string site;
    {
        LocalHTTPServer bound([](const TestHTTPRequest&) { return html(""); });
        site = bound.url("");
    }
    UpdateNewsAndOfferChecker& checker = makeChecker(site);
    checker.check(false);
    ASSERT_TRUE(GUITest::waitFor([&] { return finished(checker); }, kLoadWaitMs));
    EXPECT_EQ(checker.getStatusFlags(), UNAO_FAILED);
    ASSERT_NE(window(checker), nullptr);
    EXPECT_EQ(window(checker)->getErrorText(), "Could not connect to server.");
    EXPECT_EQ(window(checker)->getDetailText()->GetLabel(), "Could not connect to server.");
    EXPECT_EQ(checker.getRetriesLeft(), 3);
    EXPECT_GT(checker.getRetryCountdown(), 50.0f);
}

TEST_F(OffersWindowFixture, RedirectAndSilentServer_FailWithoutLaunchingAnything)
{
    {
        LocalHTTPServer elsewhere([](const TestHTTPRequest&) { return html(kOfferPage); });
        LocalHTTPServer server([&](const TestHTTPRequest&) {
            TestHTTPReply reply(302, "");
            reply.location = elsewhere.url("/landing");
            return reply;
        });
        UpdateNewsAndOfferChecker& checker = makeChecker(server.url(""));
        checker.check(false);
        ASSERT_TRUE(GUITest::waitFor([&] { return finished(checker); }, kLoadWaitMs));
        EXPECT_EQ(checker.getStatusFlags(), UNAO_FAILED);
        EXPECT_TRUE(elsewhere.requests().empty());
        EXPECT_TRUE(launched.empty());
        UpdateNewsAndOfferChecker::destroyInstance();
        GUITest::pumpFor(100);
    }
    LocalHTTPServer silent([](const TestHTTPRequest&) { return TestHTTPReply(200, "", 120000); });
    UpdateNewsAndOfferChecker& checker = makeChecker(silent.url(""), "1");
    checker.check(false);
    ASSERT_TRUE(GUITest::waitFor([&] { return finished(checker); }, kLoadWaitMs));
    EXPECT_EQ(checker.getStatusFlags(), UNAO_FAILED);
    EXPECT_EQ(checker.getRetriesLeft(), 3);
    EXPECT_TRUE(launched.empty());
}

namespace
{

// The processor time this thread has used: what the GUI thread works, which
// a loaded machine does not stretch as it stretches the clock.
double guiThreadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

/// Notes the GUI thread's time when the checker reports an end.
struct EndOfCheck : UpdateNewsAndOfferListener
{
    double endedAtMs = -1.0;
    void checkerStatusChanged(UpdateNewsAndOfferChecker*, int flags, const std::string&, const std::string&,
                              const std::string&, const std::string&) override
    {
        if (!(flags & UNAO_CHECKING) && endedAtMs < 0.0)
            endedAtMs = guiThreadMilliseconds();
    }
};

} // namespace

TEST_F(OffersWindowFixture, PagesTooLargeToRead_RefusedBeforeTheGUIThreadWorksOnThem)
{
    // The offer page with a 20 MB comment, where a real one is a few
    // kilobytes.
    std::string huge = kOfferPage;
    huge.insert(huge.find("</body>"), "<!--" + std::string(20u << 20, 'x') + "-->");
    LocalHTTPServer server([&](const TestHTTPRequest&) { return html(huge); });
    UpdateNewsAndOfferChecker& checker = makeChecker(server.url(""));
    EndOfCheck end;
    checker.addListener(&end);
    checker.check(true);
    ASSERT_NE(window(checker), nullptr);
    // Runs before the window's own handler of the same event, which was
    // bound first.
    double loadedAtMs = -1.0;
    window(checker)->getWebView()->Bind(GUI::WebPageView::loadedEvent(), [&](wxWebViewEvent& event) {
        if (loadedAtMs < 0.0)
            loadedAtMs = guiThreadMilliseconds();
        event.Skip();
    });
    ASSERT_TRUE(GUITest::waitFor([&] { return finished(checker); }, kLoadWaitMs));
    EXPECT_EQ(checker.getStatusFlags(), UNAO_FAILED);
    EXPECT_EQ(checker.getErrorText(), "Invalid data received.");
    EXPECT_FALSE(std::filesystem::exists(folder + "/UNAOCache"));
    ASSERT_GE(loadedAtMs, 0.0);
    ASSERT_GE(end.endedAtMs, loadedAtMs);
    // Copying and converting the page took a quarter of a second of it.
    const double spentMs = end.endedAtMs - loadedAtMs;
    std::printf("from the loaded page to its refusal: %.1f ms of the GUI thread's time\n", spentMs);
    EXPECT_LT(spentMs, 50.0);
}

// A page's size is known before it is fetched from the web process only when
// the server announces it; one sent without a Content-Length is measured as
// it arrives, and one over the limit is refused there: the GUI thread never
// makes a copy of it for the reader.
TEST_F(OffersWindowFixture, PageSource_OverTheLimitIsRefusedWhetherOrNotTheServerAnnouncedItsLength)
{
    const std::size_t limit = 1 << 20;
    std::string large = kOfferPage;
    large.insert(large.find("</body>"), "<!--" + std::string(2 * limit, 'x') + "-->");
    struct Row
    {
        const char* name;
        const std::string* page;
        bool announced;
        bool tooLarge;
    };
    const std::string small = kOfferPage;
    const Row rows[] = {
        {"a large page with its length", &large, true, true},
        {"a large page without its length", &large, false, true},
        {"a small page without its length", &small, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LocalHTTPServer server([&](const TestHTTPRequest&) {
            TestHTTPReply reply = html(*row.page);
            reply.lengthUnannounced = !row.announced;
            return reply;
        });
        auto* display = new UpdateNewsAndOfferDisplay("", wxSize(640, 480), "Offers", server.url("/page"), nullptr);
        ASSERT_TRUE(GUITest::waitFor([&] { return display->getLoadState() != 0; }, kLoadWaitMs));
        ASSERT_EQ(display->getLoadState(), 1) << display->getErrorText();
        bool read = false;
        UNAOPageLoader::PageSource source;
        display->readPageSource(limit, [&](UNAOPageLoader::PageSource page) {
            source = std::move(page);
            read = true;
        });
        ASSERT_TRUE(GUITest::waitFor([&] { return read; }, kLoadWaitMs));
        EXPECT_EQ(source.tooLarge, row.tooLarge);
        EXPECT_EQ(source.bytes, row.tooLarge ? std::string() : *row.page);
        display->destroy();
        GUITest::pumpFor(50);
    }
}

TEST_F(OffersWindowFixture, ShownWindow_LinkOpensTheBrowserAndTheWindowCloses)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return html(kOfferPage); });
    UpdateNewsAndOfferChecker& checker = makeChecker(server.url(""));
    checker.check(true);
    ASSERT_TRUE(GUITest::waitFor([&] { return finished(checker); }, kLoadWaitMs));
    ASSERT_TRUE(UpdateNewsAndOfferChecker::showOffersAtExit(4.0f));
    UpdateNewsAndOfferDisplay* shown = window(checker);
    ASSERT_NE(shown, nullptr);
    // The countdown starts at the full time as the window is shown; read before
    // any event runs, since a loaded machine may take a second or more to
    // show it and the countdown goes on meanwhile.
    EXPECT_EQ(shown->GetTitle(), "Lumaret offers (timeout: 4 seconds remaining)");
    ASSERT_TRUE(GUITest::waitFor([&] { return shown->IsShown(); }));

    shown->getWebView()->RunScript("document.getElementById('more').click();");
    ASSERT_TRUE(GUITest::waitFor([&] { return !launched.empty(); }, kLoadWaitMs));
    EXPECT_EQ(launched[0], "https://www.orvanta.example/blog/?utm_source=Lumaret_1.9&utm_medium=app");
    EXPECT_EQ(shown->getHeadingText()->GetLabel(), "Opening web browser...");
    EXPECT_TRUE(shown->isClosing());
    ASSERT_TRUE(GUITest::waitFor([&] { return checker.getOffersWindow() == nullptr; }, 10000));
}

TEST_F(OffersWindowFixture, FilePages_FoundInAnOddFolderAndMissingOnesReported)
{
    const std::string odd = folder + "/a folder é";
    std::filesystem::create_directories(odd);
    std::ofstream(odd + "/page.html") << kOfferPage;
    struct Row
    {
        const char* name;
        std::string address;
        int state;
        const char* error;
    };
    const Row rows[] = {
        {"a page in a folder with a blank and an accent", "file://" + odd + "/page.html", 1, ""},
        {"a missing file", "file://" + odd + "/missing.html", 2, "Resource not found."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto* display = new UpdateNewsAndOfferDisplay("", wxSize(640, 480), "Offers", row.address, nullptr);
        EXPECT_EQ(display->getLoadState(), 0);
        ASSERT_TRUE(GUITest::waitFor([&] { return display->getLoadState() != 0; }, kLoadWaitMs));
        EXPECT_EQ(display->getLoadState(), row.state);
        EXPECT_EQ(display->getErrorText(), row.error);
        if (row.state == 1) {
            EXPECT_TRUE(display->getWebView()->IsShown());
            bool read = false;
            UNAOPageLoader::PageSource source;
            display->readPageSource(1 << 20, [&](UNAOPageLoader::PageSource page) {
                source = std::move(page);
                read = true;
            });
            ASSERT_TRUE(GUITest::waitFor([&] { return read; }, kLoadWaitMs));
            EXPECT_EQ(source.bytes, kOfferPage);
            EXPECT_FALSE(source.tooLarge);
        }
        display->destroy();
        GUITest::pumpFor(50);
    }
}

namespace
{

// Whether the window manager may offer the frame's close button: the
// functions the frame allows in its X window's Motif hints, read as a window
// manager reads them. The native calls are looked up in the process (the
// tests are not built against the native toolkit's headers).
template <typename Function>
Function native(const char* name)
{
    auto function = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
    if (!function)
        throw std::runtime_error(std::string("not in the process: ") + name);
    return function;
}

bool closeButtonOffered(wxTopLevelWindow* frame)
{
    using Pointer = void* (*)(void*);
    using XID = unsigned long (*)(void*);
    using InternAtom = unsigned long (*)(void*, const char*, int);
    using GetProperty = int (*)(void*, unsigned long, unsigned long, long, long, int, unsigned long, unsigned long*,
                                int*, unsigned long*, unsigned long*, unsigned char**);
    using Sync = int (*)(void*, int);
    using Free = int (*)(void*);
    void* gdkWindow = native<Pointer>("gtk_widget_get_window")(frame->GetHandle());
    if (!gdkWindow)
        throw std::runtime_error("the frame has no native window yet");
    void* display =
        native<Pointer>("gdk_x11_display_get_xdisplay")(native<Pointer>("gdk_window_get_display")(gdkWindow));
    const unsigned long window = native<XID>("gdk_x11_window_get_xid")(gdkWindow);
    native<Sync>("XSync")(display, 0);
    const unsigned long hintsAtom = native<InternAtom>("XInternAtom")(display, "_MOTIF_WM_HINTS", 0);
    unsigned long type = 0, count = 0, after = 0;
    int format = 0;
    unsigned char* data = nullptr;
    if (native<GetProperty>("XGetWindowProperty")(display, window, hintsAtom, 0, 5, 0, 0 /* any type */, &type, &format,
                                                  &count, &after, &data) != 0)
        throw std::runtime_error("the frame's hints cannot be read");
    bool offered = true;
    if (data && format == 32 && count >= 2) {
        // flags, functions, ... as longs; bit 0 of flags: functions given.
        const auto* hints = reinterpret_cast<const unsigned long*>(data);
        constexpr unsigned long kFunctionsGiven = 1, kAll = 1, kClose = 1 << 5;
        if (hints[0] & kFunctionsGiven)
            offered = (hints[1] & kAll) ? !(hints[1] & kClose) : (hints[1] & kClose) != 0;
    }
    if (data)
        native<Free>("XFree")(data);
    return offered;
}

} // namespace

TEST_F(OffersWindowFixture, ShownAtExit_CloseButtonHeldBackUntilTheCountdownEnds)
{
    LocalHTTPServer server([](const TestHTTPRequest&) { return html(kOfferPage); });
    UpdateNewsAndOfferChecker& checker = makeChecker(server.url(""));
    checker.check(true);
    ASSERT_TRUE(GUITest::waitFor([&] { return finished(checker); }, kLoadWaitMs));
    ASSERT_NE(window(checker), nullptr);

    ASSERT_TRUE(UpdateNewsAndOfferChecker::showOffersAtExit(2.0f));
    UpdateNewsAndOfferDisplay* shown = window(checker);
    // The countdown's timer ticks from the event loop: before any event is
    // handled the title shows the whole time.
    EXPECT_EQ(shown->GetTitle(), "Lumaret offers (timeout: 2 seconds remaining)");
    // The titles of the countdown in their order. A loaded machine may hold
    // this thread past a tick or two (the window may even come on screen
    // after the end), so each title is looked for in order, none required
    // but the last; the close button is held back while a countdown title
    // shows (both change in the same tick, and no event is handled between
    // reading the title and the button).
    const std::vector<wxString> titles = {"Lumaret offers (timeout: 2 seconds remaining)",
                                          "Lumaret offers (timeout: 1 seconds remaining)", "Lumaret offers"};
    std::size_t reached = 0;
    int heldBackSeen = 0;
    const auto follow = [&] {
        if (!shown->IsShownOnScreen())
            return false;
        const std::size_t at = std::find(titles.begin(), titles.end(), shown->GetTitle()) - titles.begin();
        EXPECT_LT(at, titles.size()) << shown->GetTitle();
        EXPECT_GE(at, reached) << "the countdown went back to " << shown->GetTitle();
        reached = std::max(reached, at);
        if (at + 1 < titles.size()) {
            const bool offered = closeButtonOffered(shown);
            if (shown->GetTitle() == titles[at]) {
                EXPECT_FALSE(offered) << shown->GetTitle();
                ++heldBackSeen;
            }
        }
        return at + 1 == titles.size();
    };
    // The countdown's end gives the close button back and the page's title.
    ASSERT_TRUE(GUITest::waitFor(follow, 10000)) << shown->GetTitle();
    RecordProperty("countdownTitlesCheckedForAHeldBackButton", heldBackSeen);
    EXPECT_TRUE(closeButtonOffered(shown));
    EXPECT_TRUE(shown->IsShown());
}
