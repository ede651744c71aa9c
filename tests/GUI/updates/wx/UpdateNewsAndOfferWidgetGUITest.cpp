/*
 * Shows the news panel in a frame and reads back what its labels, links and icon display for a
 * given page or status. The fixture gives the checker no loader and a timer that does nothing, so
 * a test supplies the outcome itself: it hands HTML to finishWith, which has the checker parse it,
 * or calls checkerStatusChanged directly. Several messages are then stepped through by calling
 * rotate. The checker is created before the panel, which registers as its listener, and the frame
 * is torn down before the checker instance is destroyed.
 */
#include "GUI/updates/wx/UpdateNewsAndOfferWidget.h"

#include "GUI/updates/UNAOPageLoader.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "support/GUITestHarness.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

using namespace GUI;

namespace
{

class IdleTimer : public UNAOTimer
{
public:
    void start(int, bool) override {}
    void stop() override {}
    bool isRunning() const override { return false; }
};

std::string widgetPage(const std::string& body)
{
    return "<!DOCTYPE html><html><head><title>Offers</title></head><body>" + body + "</body></html>";
}

std::string product(const char* version)
{
    return "<div itemscope itemtype=\"http://schema.org/Product\"><span itemprop=\"name\">Lumaret</span>"
           "<meta itemprop=\"operatingSystem\" content=\"Linux\"><meta itemprop=\"softwareVersion\" content=\"" +
           std::string(version) + "\"></div>";
}

std::string article(const char* headline)
{
    return "<div itemscope itemtype=\"http://schema.org/BlogPosting\"><h2 itemprop=\"headline\">" +
           std::string(headline) + "</h2><p itemprop=\"description\">Read on.</p></div>";
}

/// A shown frame with the panel in it, and a checker without a window whose
/// page is parsed directly.
class WidgetFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        UNAOCheckerServices services;
        // Without a loader no page can come in over the network; the only HTML the checker sees is
        // what finishWith passes to parsePage.
        services.createLoader = [](UpdateNewsAndOfferChecker&, const std::string&, const std::string&,
                                   const std::string&) -> UNAOPageLoader* { return nullptr; };
        // The callback is dropped here, so the checker's timer can never fire in the middle of a
        // test.
        services.createTimer = [](std::function<void()>) { return std::make_unique<IdleTimer>(); };
        services.cacheFolder = "/nonexistent";
        checker = UpdateNewsAndOfferChecker::createInstance("Offers", services);
        frame = new wxFrame(nullptr, wxID_ANY, "Widget");
        widget = createUpdateNewsAndOfferWidget(frame);
        // If the frame does not show, this fatal assertion skips the test body, but TearDown still
        // runs.
        ASSERT_TRUE(GUITest::showAndWait(frame));
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion. Pumping events afterwards lets the
        // frame and its panel really go while the checker they listen to still exists.
        frame->Destroy();
        GUITest::pumpEvents();
        UpdateNewsAndOfferChecker::destroyInstance();
    }

    std::string title() const { return std::string(widget->getTitleText()->GetLabelText().utf8_str()); }
    std::string text() const { return std::string(widget->getTextText()->GetLabelText().utf8_str()); }

    /// The checker reads the page and tells its listeners, the panel among them.
    void finishWith(const std::string& html)
    {
        checker->parsePage(html, false);
        // As after a load: the checker tells every listener its new flags.
        widget->checkerStatusChanged(checker.get(), checker->getStatusFlags(), "", "", "", checker->getTrackingQuery());
    }

    // This reference keeps the checker object alive past destroyInstance, until the fixture itself
    // is destroyed.
    std::shared_ptr<UpdateNewsAndOfferChecker> checker;
    // Raw pointers, because wx owns its windows: the panel is a child of the frame and is deleted
    // along with it.
    wxFrame* frame = nullptr;
    UpdateNewsAndOfferWidget* widget = nullptr;
};

} // namespace

TEST_F(WidgetFixture, Start_ChecksWithTheCheckingIcon)
{
    EXPECT_EQ(title(), "Checking for Updates and News...");
    EXPECT_EQ(widget->GetName(), "panel");
    EXPECT_EQ(checker->getListenerCount(), 1u);
    // IsSameAs compares the shared bitmap data, not pixels, so getKindBitmap must hand out the
    // same bitmap each time. Two empty bitmaps would match as well, which is why IsOk is checked
    // next.
    EXPECT_TRUE(widget->getIcon()->GetBitmap().IsSameAs(UpdateNewsAndOfferWidget::getKindBitmap(0)));
    EXPECT_TRUE(UpdateNewsAndOfferWidget::getKindBitmap(0).IsOk());
}

TEST_F(WidgetFixture, UpdateAndTwoArticles_RotateOnceAMinuteInOrder)
{
    finishWith(widgetPage(product("1.9.2") + article("First") + article("Second")));
    ASSERT_EQ(widget->getMessages().size(), 3u);
    EXPECT_TRUE(widget->isRotating());
    EXPECT_EQ(title(), "Update Available!");
    EXPECT_EQ(text(), "Version 1.9.2 is now available.");
    EXPECT_EQ(std::string(widget->getLink()->GetLabel().utf8_str()), "Click here to get update.");
    // The link opens the address with the tracking query appended, while the address link shows it
    // without the query.
    EXPECT_EQ(std::string(widget->getLink()->GetURL().utf8_str()),
              "https://www.orvanta.example/Products/Lumaret/download/?utm_source=Lumaret_1.9&utm_medium=app");
    EXPECT_EQ(std::string(widget->getAddressLink()->GetLabel().utf8_str()),
              "https://www.orvanta.example/Products/Lumaret/download/");
    EXPECT_TRUE(widget->getIcon()->GetBitmap().IsSameAs(UpdateNewsAndOfferWidget::getKindBitmap(1)));

    // The update is already on display, so the first rotate moves on to "First" and the third
    // wraps round to the update again. The fourth, after the loop, shows "First" a second time,
    // now checked for its text, icon and link.
    const char* const expected[] = {"First", "Second", "Update Available!"};
    for (const char* headline : expected) {
        widget->rotate();
        EXPECT_EQ(title(), headline);
    }
    EXPECT_TRUE(widget->getIcon()->GetBitmap().IsSameAs(UpdateNewsAndOfferWidget::getKindBitmap(1)));
    widget->rotate();
    EXPECT_EQ(text(), "Read on.");
    EXPECT_TRUE(widget->getIcon()->GetBitmap().IsSameAs(UpdateNewsAndOfferWidget::getKindBitmap(2)));
    EXPECT_EQ(std::string(widget->getLink()->GetURL().utf8_str()),
              "https://www.orvanta.example/blog/?utm_source=Lumaret_1.9&utm_medium=app");
}

TEST_F(WidgetFixture, VersionTexts_OnlyThePartsThePageGave)
{
    struct Row
    {
        const char* version;
        const char* text;
    };
    // Version parts the page left out are not filled in: "2" must not turn into "2.0". Both rows
    // use the same panel, so a size of 1 in the second also shows that new messages replace the
    // old ones.
    const Row rows[] = {{"2.0", "Version 2.0 is now available."}, {"2", "Version 2 is now available."}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        finishWith(widgetPage(product(row.version)));
        ASSERT_EQ(widget->getMessages().size(), 1u);
        EXPECT_FALSE(widget->isRotating());
        EXPECT_EQ(text(), row.text);
    }
}

TEST_F(WidgetFixture, Failure_OneErrorMessageWithTheCriticalIcon)
{
    widget->checkerStatusChanged(checker.get(), UNAO_FAILED, "Checking for updates and news failed.",
                                 "Could not connect to server.", "", checker->getTrackingQuery());
    ASSERT_EQ(widget->getMessages().size(), 1u);
    EXPECT_FALSE(widget->isRotating());
    EXPECT_EQ(title(), "Checking for updates and news failed.");
    EXPECT_EQ(text(), "Could not connect to server.");
    EXPECT_TRUE(widget->getIcon()->GetBitmap().IsSameAs(UpdateNewsAndOfferWidget::getKindBitmap(3)));

    // A finished check with nothing to report says so.
    widget->checkerStatusChanged(checker.get(), 0, "", "", "", "");
    // Flags of 0 replace the error from before, and the icon changes from kind 3 to kind 1, the
    // one an available update uses too.
    EXPECT_EQ(title(), "Lumaret is up to date.");
    EXPECT_EQ(text(), "Version 1.9.1 is the newest version.");
    EXPECT_TRUE(widget->getIcon()->GetBitmap().IsSameAs(UpdateNewsAndOfferWidget::getKindBitmap(1)));
}

TEST_F(WidgetFixture, PageTexts_ShownAsPlainText)
{
    // Neither a mnemonic nor markup: the person reads what the page says.
    widget->checkerStatusChanged(checker.get(), UNAO_FAILED, "Tips & tricks <b>now</b>", "50% &amp; more", "", "");
    // GetLabelText strips mnemonic markers, so the ampersand comes back only if the panel escaped
    // it when setting the label.
    EXPECT_EQ(std::string(widget->getTitleText()->GetLabelText().utf8_str()), "Tips & tricks <b>now</b>");
    EXPECT_EQ(std::string(widget->getTextText()->GetLabelText().utf8_str()), "50% &amp; more");
}
