// The main window and the update check: the "Update Available!" question
// and the "Update Check..." dialog of the Help menu, over a checker whose
// page is handed to it by the test.

#include "app/LumaretPrompt.h"
#include "support/AnsweringPrompt.h"
#include "app/LumaretWindow.h"

#include "GUI/common/wx/WebHelpers.h"
#include "GUI/common/MemorySettingsStore.h"
#include "GUI/updates/UNAOPageLoader.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"
#include "support/GUITestHarness.h"
#include "support/StandInPageLoader.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <deque>
#include <filesystem>

namespace
{

/// Answers the questions from a script and records them; an error fails.
class ScriptedPrompt : public TestSupport::AnsweringPrompt
{
public:
    ScriptedPrompt() { errorsFail = true; }
};

// A timer that never fires and never counts as running, so no check starts from it: a test sets
// each one off itself with check() or the menu command.
class IdleTimer : public GUI::UNAOTimer
{
public:
    void start(int, bool) override {}
    void stop() override {}
    bool isRunning() const override { return false; }
};

// Builds the smallest page the tests need: one schema.org Product whose microdata gives the name,
// the operating system and the version. The version goes in as it is, without HTML escaping, so
// pass plain text such as "1.9.2".
std::string offerPage(const char* version)
{
    return std::string("<!DOCTYPE html><html><head><title>Offers</title></head><body>"
                       "<div itemscope itemtype=\"http://schema.org/Product\"><span itemprop=\"name\">Lumaret</span>"
                       "<meta itemprop=\"operatingSystem\" content=\"Linux\">"
                       "<meta itemprop=\"softwareVersion\" content=\"") +
           version + "\"></div></body></html>";
}

// Searches the window and its descendants depth first. Only static texts count, so a dialog's
// title or a button's label is not found. The whole label must equal the text, and a label that is
// hidden, or sits in a hidden parent, does not match.
bool showsText(wxWindow* window, const wxString& text)
{
    if (auto* label = dynamic_cast<wxStaticText*>(window)) {
        if (label->IsShownOnScreen() && label->GetLabelText() == text)
            return true;
    }
    for (wxWindow* child : window->GetChildren()) {
        if (showsText(child, text))
            return true;
    }
    return false;
}

/// The main window (no picture) listening to a checker with a maker's site
/// in its settings; browser launches are recorded.
class UpdatesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X's in place with the name it made.
        char pattern[] = "/tmp/lumaret-updates-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        // Set before the window and the checker exist, so that a configuration folder they look up
        // through this variable is the temporary one.
        wxSetEnv("XDG_CONFIG_HOME", wxString::FromUTF8(folder));
        // The opener captures this fixture, so the previous one is kept and TearDown puts it back
        // before the fixture goes.
        previousOpener = GUI::setBrowserOpener([this](const wxString& url) {
            launched.push_back(std::string(url.utf8_str()));
            return true;
        });
        GUI::UNAOCheckerServices services;
        TestSupport::useStandIns(services, loader, folder);
        services.createTimer = [](std::function<void()>) { return std::make_unique<IdleTimer>(); };
        checker = GUI::UpdateNewsAndOfferChecker::createInstance("Offers", services);
        prompt = std::make_shared<ScriptedPrompt>();
        window = new LumaretWindow("Lumaret", wxSize(900, 700), prompt);
        checker->addListener(window);
        ASSERT_TRUE(GUITest::showAndWait(window));
    }
    void TearDown() override
    {
        // The window is the checker's listener, so it goes first. Destroy() on a top-level window
        // only queues the deletion, and pumping the events lets it happen while the checker still
        // exists.
        window->Destroy();
        GUITest::pumpEvents();
        GUI::UpdateNewsAndOfferChecker::destroyInstance();
        checker.reset();
        GUI::setBrowserOpener(previousOpener);
        std::filesystem::remove_all(folder);
    }

    /// Help > Check for Updates, as the menu sends it.
    void chooseCheckForUpdates()
    {
        const int id = window->GetMenuBar()->FindMenuItem("Help", "Check for Updates");
        // A failed assertion here leaves only this helper; the calling test goes on.
        ASSERT_NE(id, wxNOT_FOUND);
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(command);
    }

    std::string folder;
    TestSupport::StandInPageLoader loader;
    std::shared_ptr<GUI::UpdateNewsAndOfferChecker> checker;
    std::shared_ptr<ScriptedPrompt> prompt;
    // Not owned by a smart pointer: wxWidgets deletes it after Destroy().
    LumaretWindow* window = nullptr;
    std::vector<std::string> launched;
    GUI::BrowserOpener previousOpener;
};

} // namespace

TEST_F(UpdatesFixture, UpdateAvailable_AskedOnceAndYesOpensTheDownloadPage)
{
    struct Row
    {
        const char* name;
        LumaretPrompt::Answer answer;
        bool opens;
    };
    const Row rows[] = {
        {"yes", LumaretPrompt::ANSWER_YES, true},
        {"no", LumaretPrompt::ANSWER_NO, false},
        {"cancel", LumaretPrompt::ANSWER_CANCEL, false},
    };
    // The rounds share one window and checker, so the recorded questions and launches are cleared
    // each time. Every round asks again, whatever the answer before it was.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        prompt->questions.clear();
        launched.clear();
        prompt->answers = {row.answer};
        // The check stays open until finishLoad() hands over the page; the question and any launch
        // have happened by the time that call returns.
        checker->check(true);
        loader.finishLoad(offerPage("1.9.2"));
        ASSERT_EQ(prompt->questions.size(), 1u);
        EXPECT_EQ(prompt->questions[0], "Update Available!: Version 1.9.2 is now available. Download update now?");
        if (row.opens) {
            ASSERT_EQ(launched.size(), 1u);
            EXPECT_EQ(launched[0],
                      "https://www.orvanta.example/Products/Lumaret/download/?utm_source=Lumaret_1.9&utm_medium=app");
        } else
            EXPECT_TRUE(launched.empty());
    }

    // This version, and an update known from the cache: no question.
    prompt->questions.clear();
    checker->check(true);
    loader.finishLoad(offerPage("1.9.1"));
    // A page that arrives without another check() still counts as a fresh load. It brings the
    // single question counted below: none for 1.9.1, one for 1.9.2, none for the cached result.
    loader.finishLoad(offerPage("1.9.2"));
    checker->check(false);
    EXPECT_TRUE(checker->getStatusFlags() & GUI::UNAO_FROM_CACHE);
    EXPECT_EQ(prompt->questions.size(), 1u) << "only the fresh load of 1.9.2 asks";
}

TEST_F(UpdatesFixture, UpdateCheckDialog_ShowsTheCheckAndItsResultWithoutAQuestion)
{
    chooseCheckForUpdates();
    wxDialog* dialog = window->getUpdateCheckDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(GUITest::waitFor([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_EQ(dialog->GetTitle(), "Update Check...");
    EXPECT_TRUE(showsText(dialog, "Checking for Updates and News..."));

    // The result shows in the dialog; the window does not ask besides.
    loader.finishLoad(offerPage("1.9.2"));
    ASSERT_TRUE(GUITest::waitFor([&] { return showsText(dialog, "Update Available!"); }));
    EXPECT_TRUE(showsText(dialog, "Version 1.9.2 is now available."));
    // The window is still a listener here, yet it stays silent because the dialog already shows
    // the result.
    EXPECT_TRUE(prompt->questions.empty());

    // OK hides it; the next command shows it again on a new check.
    auto* ok = wxDynamicCast(dialog->FindWindow(wxID_OK), wxButton);
    ASSERT_NE(ok, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(ok);
    ok->GetEventHandler()->ProcessEvent(click);
    // OK hides the dialog without destroying it, so the pointer stays valid and the next command
    // must return the same one.
    ASSERT_TRUE(GUITest::waitFor([&] { return !dialog->IsShown(); }));

    chooseCheckForUpdates();
    EXPECT_EQ(window->getUpdateCheckDialog(), dialog);
    ASSERT_TRUE(GUITest::waitFor([&] { return dialog->IsShownOnScreen(); }));
    EXPECT_TRUE(showsText(dialog, "Checking for updates and news..."));
    // 1.9.1 is the running version, so an equal version counts as up to date.
    loader.finishLoad(offerPage("1.9.1"));
    ASSERT_TRUE(GUITest::waitFor([&] { return showsText(dialog, "Lumaret is up to date."); }));
    EXPECT_TRUE(showsText(dialog, "Version 1.9.1 is the newest version."));
    EXPECT_TRUE(prompt->questions.empty());
}
