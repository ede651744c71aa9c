// The checker as the program runs it: pages read off the GUI thread and the
// result handed back through the toolkit's event loop, shown in the panel.

#include "GUI/updates/wx/UNAOCheckerServicesWx.h"

#include "GUI/common/MemorySettingsStore.h"
#include "GUI/updates/UNAOPageLoader.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "GUI/updates/wx/UpdateNewsAndOfferWidget.h"
#include "support/GUITestHarness.h"
#include "support/StandInPageLoader.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>

using namespace GUI;

namespace
{

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The processor time this thread has used. The machine running the tests may
// be loaded many times over, so the GUI thread's own work is measured by
// what it used, not by the wall clock (which the report prints besides).
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

std::string page(const std::string& body)
{
    return "<!DOCTYPE html><html><head><title>Offers</title></head><body>" + body + "</body></html>";
}

const std::string kThisVersion = "<div itemscope itemtype=\"http://schema.org/Product\"><span itemprop=\"name\">"
                                 "Lumaret</span><meta itemprop=\"operatingSystem\" content=\"Linux\">"
                                 "<meta itemprop=\"softwareVersion\" content=\"1.9.1\"></div>";

/// A shown frame with the panel, over a checker with the program's timers
/// and hand-back, a maker's site in its settings and a loader that holds
/// the page given to it.
class CheckerInWindowFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/lumaret-unao-gui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        UNAOCheckerServices services = createUNAOCheckerServices(wxIconBundle());
        TestSupport::useStandIns(services, loader, folder);
        // Times the hand-backs' work on the GUI thread.
        auto post = services.postToGUIThread;
        services.postToGUIThread = [this, post](std::function<void()> task) {
            post([this, task = std::move(task)] {
                const double start = threadMilliseconds();
                task();
                longestHandBackMs = std::max(longestHandBackMs, threadMilliseconds() - start);
            });
        };
        checker = UpdateNewsAndOfferChecker::createInstance("Offers", services);
        frame = new wxFrame(nullptr, wxID_ANY, "Checker");
        widget = createUpdateNewsAndOfferWidget(frame);
        ASSERT_TRUE(GUITest::showAndWait(frame));
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
        UpdateNewsAndOfferChecker::destroyInstance();
        checker.reset();
        std::filesystem::remove_all(folder);
    }

    std::string title() const { return std::string(widget->getTitleText()->GetLabelText().utf8_str()); }
    std::string text() const { return std::string(widget->getTextText()->GetLabelText().utf8_str()); }

    std::string folder;
    TestSupport::StandInPageLoader loader;
    std::shared_ptr<UpdateNewsAndOfferChecker> checker;
    wxFrame* frame = nullptr;
    UpdateNewsAndOfferWidget* widget = nullptr;
    double longestHandBackMs = 0.0;
};

} // namespace

TEST_F(CheckerInWindowFixture, EveryFinishedCheckEndsInAShownResult)
{
    struct Row
    {
        const char* name;
        std::string body;
        const char* title;
        const char* text;
    };
    const Row rows[] = {
        {"only this version", kThisVersion, "Lumaret is up to date.", "Version 1.9.1 is the newest version."},
        {"products naming each other as parent",
         "<div itemprop=isVariantOf itemscope itemtype=http://schema.org/Product id=a itemref=b>"
         "<span itemprop=name>Lumaret</span></div>"
         "<div itemprop=isVariantOf itemscope itemtype=http://schema.org/Product id=b itemref=a></div>",
         "Checking for updates and news failed.", "Corrupt HTML structured data detected"},
        {"a product naming itself as parent",
         "<div itemprop=isVariantOf itemscope itemtype=http://schema.org/Product id=a itemref=a>"
         "<span itemprop=name>Lumaret</span><meta itemprop=operatingSystem content=Linux>"
         "<meta itemprop=softwareVersion content=1.9.1></div>",
         "Lumaret is up to date.", "Version 1.9.1 is the newest version."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        checker->check(true);
        ASSERT_TRUE(checker->getStatusFlags() & UNAO_CHECKING);
        ASSERT_EQ(title().rfind("Checking for ", 0), 0u) << title();
        loader.finishLoad(page(row.body));
        EXPECT_TRUE(GUITest::waitFor([&] { return title() == row.title; }, 60000)) << title();
        EXPECT_EQ(text(), row.text);
    }
}

TEST_F(CheckerInWindowFixture, HostilePage_TheGUIThreadAnswersWhileItIsRead)
{
    // Just under the size limit: thousands of products, each naming an
    // element nobody has.
    std::string body = kThisVersion;
    for (int i = 0; body.size() < 1000 * 1000; ++i)
        body += "<p itemprop=isVariantOf itemscope itemtype=http://schema.org/Product id=p" + std::to_string(i) +
                " itemref=x" + std::to_string(i) + "></p>";
    const std::string html = page(body);
    ASSERT_LE(html.size(), 1024u * 1024u);

    checker->check(true);
    const double start = threadMilliseconds();
    loader.finishLoad(html);
    const double arrivalMs = threadMilliseconds() - start;
    EXPECT_LT(arrivalMs, 100.0);
    EXPECT_TRUE(checker->isReadingPage());

    // One question to the event loop after another while the page is read:
    // what the GUI thread works between a question and its answer.
    double slowestAnswerMs = 0.0;
    double slowestWallMs = 0.0;
    int answers = 0;
    const Clock::time_point readingStart = Clock::now();
    while (checker->isReadingPage()) {
        bool answered = false;
        const double asked = threadMilliseconds();
        const Clock::time_point askedAt = Clock::now();
        wxTheApp->CallAfter([&] { answered = true; });
        while (!answered) {
            wxTheApp->Yield(true);
            if (!answered)
                wxMilliSleep(1);
        }
        slowestAnswerMs = std::max(slowestAnswerMs, threadMilliseconds() - asked);
        slowestWallMs = std::max(slowestWallMs, millisecondsSince(askedAt));
        ++answers;
    }
    std::printf("reading took %.0f ms; %d answers, the slowest after %.1f ms of the GUI thread's time (%.0f ms on "
                "the clock); the page arrived in %.1f ms and its result in %.1f ms of it\n",
                millisecondsSince(readingStart), answers, slowestAnswerMs, slowestWallMs, arrivalMs, longestHandBackMs);
    EXPECT_GT(answers, 0);
    EXPECT_LT(slowestAnswerMs, 100.0);
    EXPECT_EQ(title(), "Lumaret is up to date.");
    EXPECT_LT(longestHandBackMs, 100.0);
}
