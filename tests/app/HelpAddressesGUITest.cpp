// Every manual page and web address that the Help menu and the windows' help
// buttons open: each manual page exists in the data folder, each web address
// is the maker's page with the tracking query, and the manual's own links
// lead to files that exist.

#include "app/LumaretWindow.h"

#include "GUI/common/wx/DataDirectory.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/common/MemorySettingsStore.h"
#include "GUI/publish/OnlineSettings.h"
#include "GUI/publish/PublishPrompt.h"
#include "GUI/publish/wx/PIOZazzleHandler.h"
#include "GUI/publish/wx/PIOZazzleWindow.h"
#include "GUI/publish/wx/PublishImageOnline.h"
#include "GUI/project/ImageProject.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/wizard/wx/LumaretImageWizard.h"
#include "support/AnsweringPrompt.h"
#include "GUI/help/wx/MakerSite.h"
#include "GUI/help/wx/VideoTutorialsWindow.h"
#include "support/GUITestHarness.h"

#include <wx/bmpbuttn.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/menu.h>
#include <wx/statbmp.h>
#include <wx/tooltip.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Written out as a literal rather than taken from the application, because the addresses below are
// compared in full: any change to the query the application sends fails the test until this text
// is changed too.
const char* const kTracking = "utm_source=Lumaret_1.9&utm_medium=app";

// Answers the publishing questions without showing a dialog, which would block the test: labelled
// questions get Cancel and those with a check box get No. The check box's bool is left untouched,
// so the caller keeps the value it passed in.
class QuietPublishPrompt : public TestSupport::AnsweringCommonPrompt<GUI::PublishPrompt>
{
public:
    QuietPublishPrompt() { errorsFail = true; }
    int askYesNoCancelLabelled(const std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string&) override
    {
        return BUTTON_CANCEL;
    }
    int askYesNoWithCheckBox(const std::string&, const std::string&, const std::string&, bool*) override
    {
        return BUTTON_NO;
    }
};

/// The file a manual page's address names, or "" when it is no file address.
std::string fileOf(const std::string& url)
{
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (url.rfind("file://", 0) != 0)
        return std::string();
    return wxFileSystem::URLToFileName(wxString::FromUTF8(url)).GetFullPath().utf8_string();
}

/// Sends a button's click as the toolkit does.
void press(wxWindow* button)
{
    // ProcessEvent runs the handlers before it returns, so whatever the click opens is already
    // recorded when press ends. No mouse position or focus is involved, which also allows pressing
    // buttons on pages that are not in view.
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// Walks all descendants depth first, each child before its own children; the parent itself is not
// visited. The visitor must not add or remove windows, since the child list is being iterated.
void collect(wxWindow* parent, const std::function<void(wxWindow*)>& visit)
{
    for (wxWindow* child : parent->GetChildren()) {
        visit(child);
        collect(child, visit);
    }
}

// Runs a real main window with the browser replaced by a recorder: each address the application
// would open is appended to opened, and the tests check that list. Prompts answer by themselves,
// and settings live in memory or in a temporary configuration folder.
class HelpAddressesFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        configFolder = wxFileName::CreateTempFileName("lumaret-config");
        // The temporary name comes with an empty file, which must be removed before a folder can
        // be made there.
        wxRemoveFile(configFolder);
        wxFileName::Mkdir(configFolder);
        wxSetEnv("XDG_CONFIG_HOME", configFolder);
        // Returning true reports a successful launch to the caller. The lambda holds a pointer to
        // this fixture, so it must not stay installed after the test; the opener it replaces is
        // kept for TearDown.
        previousOpener = GUI::setBrowserOpener([this](const wxString& url) {
            opened.push_back(url.utf8_string());
            return true;
        });
        // Stored before the window is built on the same store, so the agreement already counts as
        // read when the window starts.
        store->write("HaveReadZazzleUserAgreement", "1");
        window = new LumaretWindow("Lumaret", wxSize(900, 700), prompt, std::make_shared<QuietPublishPrompt>(),
                                   std::make_shared<GUI::OnlineSettings>(store));
        ASSERT_TRUE(GUITest::showAndWait(window));
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stops early, in which case there may be no window yet.
        if (window)
            window->Destroy();
        // Destroy defers the deletion, so events are pumped while the recorder is still installed
        // and only then is the real opener put back.
        GUITest::pumpEvents();
        GUI::setBrowserOpener(previousOpener);
        wxFileName::Rmdir(configFolder, wxPATH_RMDIR_RECURSIVE);
        // The undo stack is global and outlives the window; it is emptied until nothing is left to
        // discard, so no action carries over to the next test.
        while (GUI::globalUndoStack.discardLastAction()) {
        }
    }

    /// What one Help menu item opens in the browser.
    std::vector<std::string> openedBy(const wxString& label)
    {
        // Cleared first, so the result holds only what this item opened. It is returned by value
        // and therefore survives the next clear.
        opened.clear();
        const int id = window->getHelpMenu()->FindItem(label);
        EXPECT_NE(id, wxNOT_FOUND) << label;
        // The expectation above does not stop the function, so this check keeps wxNOT_FOUND from
        // being sent as a command id.
        if (id != wxNOT_FOUND) {
            EXPECT_TRUE(window->ProcessCommand(id)) << label;
        }
        return opened;
    }

    // Checks that the address is a file address, that its file exists, and that it is the expected
    // page below the documentation folder. SameAs compares normalised paths, so a different
    // spelling of the same path still passes.
    static void expectManualPage(const std::string& url, const std::string& page)
    {
        const std::string file = fileOf(url);
        EXPECT_FALSE(file.empty()) << url;
        EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(file))) << url;
        const wxFileName expected(GUI::getDataFilePath("documentation") + "/" + wxString::FromUTF8(page));
        EXPECT_TRUE(wxFileName(wxString::FromUTF8(file)).SameAs(expected)) << url;
    }

    wxString configFolder;
    std::shared_ptr<GUI::MemorySettingsStore> store = std::make_shared<GUI::MemorySettingsStore>();
    /// Questions are answered No, no error is expected, and every dialog is
    /// cancelled.
    std::shared_ptr<TestSupport::AnsweringPrompt> prompt = [] {
        auto made = std::make_shared<TestSupport::AnsweringPrompt>();
        made->unscripted = GUI::ImageProjectPrompt::ANSWER_NO;
        made->errorsFail = true;
        return made;
    }();
    std::vector<std::string> opened;
    GUI::BrowserOpener previousOpener;
    // Not deleted by the fixture: a top-level window is released through Destroy.
    LumaretWindow* window = nullptr;
};

} // namespace

TEST_F(HelpAddressesFixture, HelpMenu_OpensExistingManualPagesAndTheMakersPages)
{
    const std::string site = MakerSite::siteAddress();
    // A row with a page is checked as a file in the manual; a null page means that the address is
    // compared instead.
    const struct
    {
        const char* item;
        const char* page;    // a manual page, or
        std::string address; // a web address
    } rows[] = {
        {"User Manual", "index.html", ""},
        {"Getting Started Tutorial", "lumaret-user-manual/getting-started/index.html", ""},
        {"Extended Tutorials", "lumaret-user-manual/extended-tutorials/index.html", ""},
        {"Support Forum", nullptr, site + "/support/forums/lumaret-support/?" + kTracking},
        {"Give Feedback", nullptr, site + "/Products/Lumaret/survey/?" + kTracking},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.item);
        const std::vector<std::string> urls = openedBy(row.item);
        // Fatal on purpose, since urls[0] is read next.
        ASSERT_EQ(urls.size(), 1u);
        if (row.page)
            expectManualPage(urls[0], row.page);
        else
            EXPECT_EQ(urls[0], row.address);
    }

    // The video tutorials open in a window of their own, on a manual page.
    EXPECT_TRUE(openedBy("Video Tutorials").empty());
    ASSERT_NE(window->getVideoTutorialsWindow(), nullptr);
    // This address comes from the window itself, because nothing went to the browser opener.
    expectManualPage(window->getVideoTutorialsWindow()->getURL(),
                     "lumaret-user-manual/video-tutorials-tiny/index.html");
    window->getVideoTutorialsWindow()->Hide();

    // The sample photograph is offered in the open dialog, and exists.
    EXPECT_TRUE(openedBy("Open Sample Image").empty());
    ASSERT_EQ(prompt->openDialogStarts.size(), 1u);
    EXPECT_TRUE(wxFileName::FileExists(wxString::FromUTF8(prompt->openDialogStarts[0]))) << prompt->openDialogStarts[0];
}

TEST_F(HelpAddressesFixture, HelpButtons_OpenExistingManualPages)
{
    // The print window's.
    std::shared_ptr<GUI::PIOZazzleHandler> printHandler;
    // The cast gives null for every other kind of handler, so only the print handler is kept.
    for (const auto& handler : window->getPublishOnline()->getHandlers())
        if (auto print = std::dynamic_pointer_cast<GUI::PIOZazzleHandler>(handler))
            printHandler = print;
    ASSERT_NE(printHandler, nullptr);
    GUI::PIOZazzleWindow* printWindow = printHandler->getWindow();
    printWindow->setProductKind(2);
    wxWindow* printHelp = nullptr;
    // The button is found by its tooltip text, so rewording that tooltip means changing it here as
    // well.
    collect(printWindow, [&](wxWindow* child) {
        if (child->GetToolTipText() == "Show help for this window")
            printHelp = child;
    });
    ASSERT_NE(printHelp, nullptr);
    opened.clear();
    press(printHelp);
    ASSERT_EQ(opened.size(), 1u);
    expectManualPage(opened[0], "CreateGift.html");

    // The image wizard's, one on each of its pages.
    const wxString photo = wxFileName::CreateTempFileName("lumaret-help") + ".png";
    ASSERT_TRUE(wxImage(64, 48).SaveFile(photo, wxBITMAP_TYPE_PNG));
    window->openImageAfterFirstPaint(photo.utf8_string());
    // The wizard does not exist as soon as the call above returns; events must run first, so the
    // test waits up to ten seconds for it.
    ASSERT_TRUE(GUITest::waitFor([this] { return window->getImageWizard() != nullptr; }, 10000));
    std::vector<wxWindow*> wizardHelp;
    std::vector<wxString> exampleTips;
    collect(window->getImageWizard(), [&](wxWindow* child) {
        // Both conditions are needed: the type leaves out other controls whose tooltips mention
        // help, and the text leaves out the wizard's other bitmap buttons. Lower makes the match
        // independent of case.
        if (dynamic_cast<wxBitmapButton*>(child) && child->GetToolTipText().Lower().Contains("help"))
            wizardHelp.push_back(child);
        if (dynamic_cast<wxStaticBitmap*>(child))
            exampleTips.push_back(child->GetToolTipText());
    });
    std::vector<std::string> pages;
    for (wxWindow* button : wizardHelp) {
        opened.clear();
        press(button);
        ASSERT_EQ(opened.size(), 1u);
        // The name is taken from the opened address itself, so the next check proves only that the
        // page exists directly in the documentation folder. Which pages they are is settled by the
        // list below.
        pages.push_back(wxFileName(wxString::FromUTF8(fileOf(opened[0]))).GetFullName().utf8_string());
        expectManualPage(opened[0], pages.back());
    }
    // Sorting makes the comparison independent of the order of the child windows. Duplicates stay
    // in, so exactly four buttons with four different pages can pass.
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<std::string>{"ColourCorrectionWizard.html", "LuminanceWizard.html",
                                               "SaturationWizard.html", "WizardExtraHelp.html"}));

    // The problem page's example of a faded picture says what its text says.
    EXPECT_NE(std::find(exampleTips.begin(), exampleTips.end(),
                        "An example image of a faded image. Faded images may be caused by things such as taking "
                        "photos of distant objects through hazy/misty air."),
              exampleTips.end());
    wxRemoveFile(photo);
}

// The manual's pages link to one another and to pictures: every such link
// leads to a file that exists.
TEST(ManualPages, LocalLinksLeadToExistingFiles)
{
    const wxString folder = GUI::getDataFilePath("documentation");
    wxArrayString pages;
    // The search includes subfolders. The minimum keeps the test from passing when the folder is
    // missing or nearly empty.
    ASSERT_GT(wxDir::GetAllFiles(folder, &pages, "*.html"), 5u);
    // The raw string needs its own delimiter because the pattern contains )" itself, which would
    // end a plain one. The group captures the quoted value, so href="a.html" gives a.html; a value
    // containing # does not match.
    const std::regex link(R"re((?:href|src)="([^"#]*)")re");
    int links = 0;
    for (const wxString& page : pages) {
        SCOPED_TRACE(page.utf8_string());
        std::ifstream in(page.utf8_string());
        std::stringstream text;
        text << in.rdbuf();
        // The iterator points into this string, so it must be a named variable that outlives the
        // loop.
        const std::string html = text.str();
        for (std::sregex_iterator it(html.begin(), html.end(), link), end; it != end; ++it) {
            const std::string target = (*it)[1];
            // Empty values, full addresses with a scheme and mail links name no file in the
            // manual.
            if (target.empty() || target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0)
                continue;
            wxFileName file(wxString::FromUTF8(target));
            // Links are relative to the page they stand on, not to the manual's root: "../a.png"
            // in documentation/x/index.html leads to documentation/a.png.
            file.MakeAbsolute(wxFileName(page).GetPath());
            EXPECT_TRUE(file.FileExists()) << target;
            ++links;
        }
    }
    // Without a minimum, a pattern that matched nothing would let the test pass unnoticed.
    EXPECT_GT(links, 10);
}
