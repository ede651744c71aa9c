// The Help menu's windows and the questions around start and exit: the
// compatibility-failure dialog, the welcome window, the feedback request and
// the web page window of the tutorials.

#include "GUI/help/wx/CompatibilityCheckFailureDialog.h"
#include "GUI/help/wx/EmbeddedPNG.h"
#include "GUI/help/FeedbackPrompt.h"
#include "GUI/help/wx/FeedbackRequest.h"
#include "GUI/help/wx/LumaretAboutWindow.h"
#include "GUI/help/wx/LumaretSplashWindow.h"
#include "GUI/help/wx/SimpleHTMLDisplayWindow.h"

#include "GUI/common/wx/WebHelpers.h"
#include "GUI/common/MemorySettingsStore.h"
#include "GUI/updates/UNAOPageLoader.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "networking/LocalHTTPServer.h"
#include "support/AnsweringCommonPrompt.h"
#include "support/GUITestHarness.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/hyperlink.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/webview.h>

#include <filesystem>
#include <fstream>

namespace
{

// Upper limit in milliseconds for the waits on page loads, and on the link click that has to reach
// the browser opener.
constexpr int kLoadWaitMs = 60000;

// Walks the window tree depth first and looks for `text` as a case-sensitive part of a label. Only
// wxStaticText controls count, so text on a button or in a hyperlink control is not found.
// IsShownOnScreen also asks the parents, so a label inside a hidden panel counts as absent.
bool showsText(wxWindow* window, const wxString& text)
{
    if (auto* label = dynamic_cast<wxStaticText*>(window)) {
        if (label->IsShownOnScreen() && label->GetLabelText().Find(text) != wxNOT_FOUND)
            return true;
    }
    for (wxWindow* child : window->GetChildren()) {
        if (showsText(child, text))
            return true;
    }
    return false;
}

/// Records browser launches instead of making them.
class BrowserRecorder
{
public:
    // Replaces the program-wide opener and keeps the one it displaced. Answering true tells the
    // caller that the launch worked. The lambda holds `this`, so the recorder must stay at its
    // address while it is installed.
    BrowserRecorder()
    {
        previous = GUI::setBrowserOpener([this](const wxString& url) {
            launched.push_back(std::string(url.utf8_str()));
            return true;
        });
    }
    // Puts the earlier opener back, as the installed lambda would otherwise point to a dead
    // recorder. Nested recorders have to end in reverse order of creation.
    ~BrowserRecorder() { GUI::setBrowserOpener(previous); }
    std::vector<std::string> launched;

private:
    GUI::BrowserOpener previous;
};

} // namespace

TEST(CompatibilityCheckFailureDialog, ErrorsShownOnlyOnRequestAndToggledBack)
{
    // The checks search for words from the second line, so the whole message has to reach the
    // panel, not only its first line.
    const wxString error = "OpenGL error\nCould not compile the colour filter's shader program";
    auto* dialog = new CompatibilityCheckFailureDialog(error, nullptr);
    ASSERT_TRUE(GUITest::showAndWait(dialog));
    // Measured after the dialog is shown and before any click: the expanded height must exceed it,
    // and the collapsed size must equal it exactly.
    const wxSize firstSize = dialog->GetSize();
    EXPECT_FALSE(showsText(dialog, "Could not compile"));
    // The bullet is not ASCII, so it is converted explicitly from UTF-8 instead of through the
    // current locale.
    EXPECT_TRUE(showsText(dialog, wxString::FromUTF8("\u2022 Linux")));
    EXPECT_EQ(dialog->GetTitle(), "Compatibility Check Failure");

    BrowserRecorder browser;
    // The click is made by hand and handed straight to the button's handler, which runs before
    // ProcessEvent returns. The same event object serves for the second click as well.
    wxCommandEvent click(wxEVT_BUTTON, dialog->getToggleButton()->GetId());
    click.SetEventObject(dialog->getToggleButton());
    dialog->getToggleButton()->GetEventHandler()->ProcessEvent(click);
    GUITest::pumpFor(50);
    EXPECT_TRUE(dialog->getErrorPanel()->IsShown());
    EXPECT_EQ(dialog->getToggleButton()->GetLabel(), "Hide error(s)");
    EXPECT_TRUE(showsText(dialog, "Could not compile the colour filter's shader program"));
    EXPECT_GT(dialog->GetSize().GetHeight(), firstSize.GetHeight());

    dialog->getToggleButton()->GetEventHandler()->ProcessEvent(click);
    GUITest::pumpFor(50);
    EXPECT_FALSE(dialog->getErrorPanel()->IsShown());
    EXPECT_EQ(dialog->getToggleButton()->GetLabel(), "Show error(s)");
    EXPECT_EQ(dialog->GetSize(), firstSize);
    EXPECT_TRUE(browser.launched.empty());
    // Destroy on a top-level window only queues the deletion; pumping events afterwards lets it
    // happen before the next test starts.
    dialog->Destroy();
    GUITest::pumpEvents();
}

TEST(EmbeddedPNG, PicturesDecodeAtTheirSizes)
{
    const wxBitmap logo = bitmapFromEmbeddedPNG(kLogoBannerPNG, kLogoBannerPNGSize);
    ASSERT_TRUE(logo.IsOk());
    EXPECT_EQ(logo.GetSize(), wxSize(400, 103));
    const wxBitmap strip = bitmapFromEmbeddedPNG(kAboutStripPNG, kAboutStripPNGSize);
    ASSERT_TRUE(strip.IsOk());
    EXPECT_EQ(strip.GetSize(), wxSize(95, 313));
    // Begins like a PNG but goes wrong after four bytes and is shorter than the eight-byte
    // signature. The decoder must answer with an invalid bitmap.
    const unsigned char broken[] = {0x89, 'P', 'N', 'G', 0, 1, 2};
    EXPECT_FALSE(bitmapFromEmbeddedPNG(broken, sizeof broken).IsOk());
}

TEST(LumaretSplashWindow, UpdatePanelOnlyWithAChecker)
{
    {
        // No checker has been created by this test yet, so the welcome window must come up without
        // an update widget.
        auto* splash = new LumaretSplashWindow;
        ASSERT_TRUE(splash->Create(nullptr));
        EXPECT_EQ(splash->getUpdateWidget(), nullptr);
        EXPECT_EQ(splash->GetTitle(), "Welcome To Lumaret");
        splash->Destroy();
        GUITest::pumpEvents();
    }
    // A timer that does nothing and reports itself as stopped, so no scheduled check can fire
    // during the test.
    class IdleTimer : public GUI::UNAOTimer
    {
    public:
        void start(int, bool) override {}
        void stop() override {}
        bool isRunning() const override { return false; }
    };
    GUI::UNAOCheckerServices services;
    services.createLoader = [](GUI::UpdateNewsAndOfferChecker&, const std::string&, const std::string&,
                               const std::string&) -> GUI::UNAOPageLoader* { return nullptr; };
    services.createTimer = [](std::function<void()>) { return std::make_unique<IdleTimer>(); };
    services.cacheFolder = "/nonexistent";
    {
        // No maker's site to check: the welcome says nothing about updates.
        GUI::UpdateNewsAndOfferChecker::createInstance("Offers", services);
        auto* splash = new LumaretSplashWindow;
        ASSERT_TRUE(splash->Create(nullptr));
        EXPECT_EQ(splash->getUpdateWidget(), nullptr);
        EXPECT_FALSE(showsText(splash, "Checking for"));
        splash->Destroy();
        GUITest::pumpEvents();
    }
    // The same services are used again, now with a site address in the settings. That entry is the
    // only difference from the block above, so it alone decides whether the update widget appears.
    auto settings = std::make_shared<GUI::MemorySettingsStore>();
    settings->write("MakerSiteAddress", "http://127.0.0.1:9");
    services.settings = settings;
    const auto checker = GUI::UpdateNewsAndOfferChecker::createInstance("Offers", services);
    auto* splash = new LumaretSplashWindow;
    ASSERT_TRUE(splash->Create(nullptr));
    ASSERT_TRUE(GUITest::showAndWait(splash));
    ASSERT_NE(splash->getUpdateWidget(), nullptr);
    // The open window is registered as the checker's single listener. The count may only be read
    // as zero further down after events are pumped, because the window's deletion is deferred.
    EXPECT_EQ(checker->getListenerCount(), 1u);
    EXPECT_TRUE(showsText(splash, "Checking for Updates and News..."));
    splash->Destroy();
    GUITest::pumpEvents();
    EXPECT_EQ(checker->getListenerCount(), 0u);
    // The checker is shared by the whole program, so it is removed here to keep later tests from
    // finding an instance.
    GUI::UpdateNewsAndOfferChecker::destroyInstance();
}

TEST(LumaretAboutWindow, ShowsTheProductPageWithTheTrackingQuery)
{
    auto* about = new LumaretAboutWindow;
    ASSERT_TRUE(about->Create(nullptr));
    ASSERT_TRUE(GUITest::showAndWait(about));
    EXPECT_EQ(about->GetTitle(), "About Lumaret");
    EXPECT_TRUE(showsText(about, "Version 1.9 (2014/04/09)"));
    wxHyperlinkCtrl* link = nullptr;
    // The link is found by its type among the direct children only; a link nested in a panel would
    // be missed, and with several the last one would win.
    for (wxWindow* child : about->GetChildren()) {
        if (auto* found = dynamic_cast<wxHyperlinkCtrl*>(child))
            link = found;
    }
    ASSERT_NE(link, nullptr);
    // The visible label stays the plain address, while the target behind it carries the tracking
    // query.
    EXPECT_EQ(link->GetLabel(), "https://www.orvanta.example/Products/Lumaret/");
    EXPECT_EQ(link->GetURL(), "https://www.orvanta.example/Products/Lumaret/?utm_source=Lumaret_1.9&utm_medium=app");
    about->Destroy();
    GUITest::pumpEvents();
}

/// The feedback request answered through `ask` (the toolkit's button
/// identifier) and its notice counted through `tellAnytime`; an error fails.
class ScriptedFeedback : public TestSupport::AnsweringCommonPrompt<GUI::FeedbackPrompt>
{
public:
    ScriptedFeedback() { errorsFail = true; }
    // Both functions must be set before the prompt is used, since calling an empty std::function
    // throws.
    std::function<int()> ask;
    std::function<void()> tellAnytime;

    Answer askYesNoCancelLabelled(const std::string&, const std::string&, const std::string&, const std::string&,
                                  const std::string&) override
    {
        // Translates the toolkit's button into the prompt's answer; any button other than yes or
        // no counts as cancel. The wording passed in is ignored, so these tests say nothing about
        // the texts.
        const int button = ask();
        return button == wxID_YES ? ANSWER_YES : button == wxID_NO ? ANSWER_NO : ANSWER_CANCEL;
    }
    void tell(const std::string&, const std::string&) override { tellAnytime(); }
};

/// The feedback state in a configuration file of its own.
class FeedbackFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/lumaret-feedback-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Set hands back the configuration it replaces. That one is kept for TearDown, so the
        // tests never write to the configuration that was active before.
        previous =
            wxConfigBase::Set(new wxFileConfig("Lumaret", "Orvanta", folder + "/config", "", wxCONFIG_USE_LOCAL_FILE));
        auto scripted = std::make_shared<ScriptedFeedback>();
        // Reads `answer` at the moment of the question, so a test can change it between two
        // requests without installing a new prompt.
        scripted->ask = [this] {
            ++asked;
            return answer;
        };
        scripted->tellAnytime = [this] { ++toldAnytime; };
        setFeedbackPrompt(scripted);
    }
    void TearDown() override
    {
        // The prompt goes first because its functions point into this fixture. Set then returns
        // the test's own configuration, whose deletion may still write its file, so the folder is
        // removed last.
        setFeedbackPrompt(nullptr);
        delete wxConfigBase::Set(previous);
        std::filesystem::remove_all(folder);
    }
    // Gives -1 when nothing is stored, which none of the expected button identifiers equals.
    long state() const { return wxConfigBase::Get()->ReadLong("FeedbackState", -1); }

    std::string folder;
    wxConfigBase* previous = nullptr;
    int answer = wxID_NO;
    int asked = 0;
    int toldAnytime = 0;
    BrowserRecorder browser;
};

TEST_F(FeedbackFixture, AnswersDecideWhetherLaterExitsAsk)
{
    struct Row
    {
        const char* name;
        int answer;
        bool opensSurvey;
        bool asksAgain;
    };
    const Row rows[] = {
        {"remind me later", wxID_NO, false, true},
        {"don't ask again (or closed)", wxID_CANCEL, false, false},
        {"give feedback", wxID_YES, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Forgets the answer of the row before; otherwise a stored "don't ask again" would keep
        // the next row from asking at all.
        wxConfigBase::Get()->DeleteEntry("FeedbackState");
        browser.launched.clear();
        asked = toldAnytime = 0;
        answer = row.answer;
        maybeRequestFeedback();
        EXPECT_EQ(asked, 1);
        // The stored state is the button identifier itself, not a separate code.
        EXPECT_EQ(state(), row.answer);
        EXPECT_EQ(toldAnytime, row.opensSurvey ? 0 : 1);
        // Has to be an ASSERT, as the first launch is read below and would not exist if the survey
        // had not opened.
        ASSERT_EQ(browser.launched.size(), row.opensSurvey ? 1u : 0u);
        if (row.opensSurvey) {
            EXPECT_EQ(browser.launched[0],
                      "https://www.orvanta.example/Products/Lumaret/survey/?utm_source=Lumaret_1.9&utm_medium=app");
        }
        // Stands for the next exit with the stored answer in place. After wxID_NO the counter goes
        // from 1 to 2; after wxID_CANCEL or wxID_YES it stays at 1.
        maybeRequestFeedback();
        EXPECT_EQ(asked, row.asksAgain ? 2 : 1);
    }
}

TEST_F(FeedbackFixture, HelpMenuFeedbackBeforeExitMeansNoQuestion)
{
    wxConfigBase::Get()->Write("FeedbackState", 42L); // no known answer: counts as later
    // Opening the survey directly overwrites the 42 with wxID_YES, the same state as answering yes
    // at exit, so the request that follows returns without asking.
    openFeedbackSurvey();
    EXPECT_EQ(state(), wxID_YES);
    EXPECT_EQ(browser.launched.size(), 1u);
    maybeRequestFeedback();
    EXPECT_EQ(asked, 0);
}

TEST(SimpleHTMLDisplayWindow, SameURLByTheFileItNames)
{
    struct Row
    {
        const char* a;
        const char* b;
        bool same;
    };
    // File addresses are equal once escapes are decoded, so %20 matches a blank and %C3%A9 its two
    // raw bytes, and a bare path matches its file URL. For other schemes a trailing slash or an
    // empty query already makes a difference.
    const Row rows[] = {
        {"http://a.example/x", "http://a.example/x", true},
        {"http://a.example/x", "http://a.example/x/", false},
        {"file:///tmp/a%20b/%C3%A9.html", "file:///tmp/a b/\xC3\xA9.html", true},
        {"/tmp/a b/page.html", "file:///tmp/a%20b/page.html", true},
        {"file:///tmp/a.html", "file:///tmp/b.html", false},
        {"file:///tmp/a.html", "http://tmp/a.html", false},
        {"mailto:a@b.example", "mailto:a@b.example?", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.a) + " vs " + row.b);
        EXPECT_EQ(GUI::SimpleHTMLDisplayWindow::isSameURL(row.a, row.b), row.same);
    }
    EXPECT_TRUE(GUI::SimpleHTMLDisplayWindow::isEmbeddedContent("https://video.example/embed/42"));
    EXPECT_FALSE(GUI::SimpleHTMLDisplayWindow::isEmbeddedContent("https://video.example/watch/42"));
}

TEST(SimpleHTMLDisplayWindow, PageInAnOddFolderShownAndLinksGoToTheBrowser)
{
    char pattern[] = "/tmp/lumaret-pages-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    // The blank and the accented letter force the address through escaping; a page in a plain
    // folder would load even if that were broken.
    const std::string folder = std::string(pattern) + "/manual with blank \xC3\xA9";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/index.html")
        << "<!DOCTYPE html><html><head><title>Tutorials</title></head><body>"
           "<a id=\"web\" href=\"https://www.orvanta.example/blog/?a=1\">web</a>"
           "<a id=\"mail\" href=\"mailto:someone@orvanta.example\">mail</a></body></html>";
    BrowserRecorder browser;
    const wxString url = GUI::makeDocumentationURL(wxString::FromUTF8("file://" + folder + "/index.html"), "");
    auto* window =
        new GUI::SimpleHTMLDisplayWindow(nullptr, "Video Tutorials", std::string(url.utf8_str()), wxSize(620, 768));
    ASSERT_TRUE(GUITest::showAndWait(window));
    // The status is 0 until the load has ended, then 1 for a loaded page or 2 for a failure.
    // Waiting for any change makes a failed load end the wait at once instead of using up the time
    // limit.
    ASSERT_TRUE(GUITest::waitFor([&] { return window->getStatus() != 0; }, kLoadWaitMs));
    EXPECT_EQ(window->getStatus(), 1);
    ASSERT_TRUE(GUITest::waitFor([&] { return window->GetTitle() == "Tutorials"; }, kLoadWaitMs));

    window->getWebView()->RunScript("document.getElementById('mail').click();");
    // That nothing happens cannot be waited for, so the test allows a fixed half second. The mail
    // link comes before the web link because the recorder must still be empty here.
    GUITest::pumpFor(500);
    EXPECT_TRUE(browser.launched.empty());

    window->getWebView()->RunScript("document.getElementById('web').click();");
    ASSERT_TRUE(GUITest::waitFor([&] { return !browser.launched.empty(); }, kLoadWaitMs));
    // The address already has the query a=1, so the tracking part is joined with an ampersand
    // instead of a second question mark.
    EXPECT_EQ(browser.launched[0], "https://www.orvanta.example/blog/?a=1&utm_source=Lumaret_1.9&utm_medium=app");
    EXPECT_EQ(window->getHeadingText()->GetLabel(), "Opening web browser...");
    // The notice counts down and then gives way to the page again, so the label must be caught
    // before waiting for the web view to return.
    ASSERT_TRUE(GUITest::waitFor([&] { return window->getDetailText()->GetLabel() == "Timeout: 1 seconds."; }, 10000));
    ASSERT_TRUE(GUITest::waitFor([&] { return window->getWebView()->IsShown(); }, 10000));
    window->Destroy();
    GUITest::pumpEvents();
    // Removes the temporary root, which includes the oddly named folder inside it.
    std::filesystem::remove_all(pattern);
}

TEST(SimpleHTMLDisplayWindow, UnreachableServerShowsTheFailure)
{
    std::string address;
    {
        // The server lives only for this block. It supplies a real local address, and once it is
        // gone nothing should answer there, so the connection is refused.
        LocalHTTPServer bound([](const TestHTTPRequest&) { return TestHTTPReply(200, ""); });
        address = bound.url("/manual/");
    }
    auto* window = new GUI::SimpleHTMLDisplayWindow(nullptr, "Manual", address, wxSize(400, 300));
    ASSERT_TRUE(GUITest::waitFor([&] { return window->getStatus() != 0; }, kLoadWaitMs));
    EXPECT_EQ(window->getStatus(), 2);
    EXPECT_EQ(window->getFailureText(), "Could not connect to server.");
    EXPECT_EQ(window->getHeadingText()->GetLabel(), "Loading page failed.");
    // No page delivered a title, so the one given to the constructor stays.
    EXPECT_EQ(window->GetTitle(), "Manual");
    window->Destroy();
    GUITest::pumpEvents();
}
