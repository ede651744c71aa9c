// The print service's window as a person uses it, uploading over TLS to a
// local upload service (a test certificate authority, a TLS proxy in front
// of the network tests' server): the agreement box, Upload and Cancel, the
// design page recorded instead of opened, failures on the failed page, and
// closing during an upload.

#include "GUI/publish/wx/PIOZazzleWindow.h"

#include "GUI/common/wx/TimedMessagePopup.h"
#include "GUI/common/wx/WebHelpers.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/wx/SimpleImagePreview.h"
#include "GUI/common/MemorySettingsStore.h"
#include "GUI/publish/OnlineSettings.h"
#include "foundation/ImageCPU.h"
#include "networking/LocalHTTPServer.h"
#include "networking/OVTUploader.h"
#include "networking/wx/wxCURLConnectionEvent.h"
#include "support/GUITestHarness.h"
#include "support/LocalTLSProxy.h"
#include "support/TestCertificates.h"

#include <curl/curl.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/hyperlink.h>
#include <wx/simplebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using GUI::PIOZazzleWindow;

namespace
{

// Drives a real window with simulated pointer input while its uploads go through a TLS proxy to an
// HTTP server in the same process. The fixture fills a memory settings store, swaps the browser
// opener for one that records addresses, and shows a parent frame; openWindow then builds the
// window, lets its curl handle accept the test authority and hands it a picture. Tests change the
// settings and the scripted reply first, then click and pump events until the expected page is
// selected. The certificates are shared by the suite, while the servers, settings and recorded
// addresses are made anew for each test.
const char* const kKey = "k3yk3yk3yk3yk3yk3yk3yk3yk3yk3yk3";
const char* const kStored = R"({"files":[{"name":"stored.jpg","url":"https://files.example/stored.jpg"}]})";

// Fills each row with one grey level, from 40 in row 0 to 119 in row 79, so the picture has
// content to encode but is the same on each call.
std::shared_ptr<ProcessingEngine::ImageCPU> makeZazzlePicture()
{
    auto image = std::make_shared<ProcessingEngine::ImageCPU>(120, 80, ProcessingEngine::PF_RGB,
                                                              ProcessingEngine::PET_UINT8, nullptr);
    // Rows are found through the pitch because a row in memory may be longer than its 120 * 3 =
    // 360 bytes of pixels.
    for (unsigned y = 0; y < 80; ++y)
        std::memset(image->getPixels() + y * image->getPitch(), static_cast<int>(40 + y), 120 * 3);
    return image;
}

/// What the upload service answers next; the server thread reads it.
struct ServiceScript
{
    std::mutex mutex;
    TestHTTPReply reply{200, kStored};

    // Locked because the test thread replaces the reply while the server thread may be copying it.
    void set(const TestHTTPReply& next)
    {
        std::lock_guard<std::mutex> lock(mutex);
        reply = next;
    }
    // Returns a copy made under the lock, so a reply being sent is not touched by a later set.
    TestHTTPReply get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reply;
    }
};

int serverPort(const LocalHTTPServer& server)
{
    const std::string url = server.url("");
    return std::atoi(url.substr(url.rfind(':') + 1).c_str());
}

class PrintWindowFixture : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // libcurl takes proxies from these variables, and one set on the machine running the tests
        // would draw the uploads away from the local server.
        for (const char* variable : {"http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(variable);
        certificates = new TestCertificates;
        certificates->makeServerCertificate("localhost", "localhost", true);
    }
    static void TearDownTestSuite()
    {
        delete certificates;
        certificates = nullptr;
    }

    void SetUp() override
    {
        // The opener captures this fixture, so TearDown has to put the previous one back before
        // the fixture is gone. Returning true tells the caller that the page was opened.
        previousOpener = GUI::setBrowserOpener([this](const wxString& url) {
            opened.push_back(url.utf8_string());
            return true;
        });
        frame = new wxFrame(nullptr, wxID_ANY, "Lumaret", wxPoint(20, 20), wxSize(300, 200));
        auto* panel = new GUI::ImageDisplayPanel(frame, nullptr, "imageDisplayPanel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // A fatal failure here skips the test body, but TearDown still runs and finds the frame
        // already made.
        ASSERT_TRUE(GUITest::showAndWait(frame));

        store->write("UploadKey", kKey);
        // The proxy is addressed by the same host name the certificate was made for; a bare IP
        // address would not match it in curl's host check.
        store->write("UploadServiceAddress", proxy.address("localhost"));
        store->write("PrintServiceAddress", "https://www.printservice.example");
        store->write("PrintServiceAssociateId", "238000000000000001");
        store->write("PrintServiceAccountId", "238000000000000002");
        store->write("PrintServiceStoreId", "238000000000000003");
        // With this entry the window opens on the gift page; the test of the notice page removes
        // it before opening.
        store->write("HaveReadZazzleUserAgreement", "1");
        // Germany with an empty language selects the "Deutschland" row and leaves the language
        // parameter out of the addresses.
        store->write("ZazzleCountry", "DE");
        store->write("ZazzleLanguage", "");
    }

    void TearDown() override
    {
        // wxWidgets only marks a top-level window for deletion in Destroy. The pump that follows
        // lets the deletion happen while the fixture's members still exist.
        frame->Destroy();
        GUITest::pumpEvents();
        GUI::setBrowserOpener(previousOpener);
    }

    /// The window on screen with the picture, as a publishing shows it.
    void openWindow()
    {
        // The pointer is simply overwritten, so a test that opens a second window destroys the
        // first one beforehand.
        window = new PIOZazzleWindow(settings, "Lumaret/1.9 (Linux 6.1)", "Lumaret_1.9",
                                     "utm_source=Lumaret_1.9&utm_medium=app", frame);
        // Has to be set before the first upload: the test authority is not among the system's, so
        // without it certificate verification would fail and the upload would end on the failed
        // page.
        curl_easy_setopt(window->getUploader()->getHandle(), CURLOPT_CAINFO, certificates->caFile().c_str());
        window->setProductKind(2);
        // The path has a folder and two dots on purpose: the upload must leave out "Trips" and
        // change only the last extension, giving holiday.photo.jpg.
        window->setImage(makeZazzlePicture(), "/home/someone/Trips/holiday.photo.png");
        ASSERT_TRUE(GUITest::showAndWait(window));
    }

    // Clicks with the real pointer, 6 pixels in from the left edge at half height, which on a
    // check box lands on the box and not on the empty space beside a short label. The first pump
    // lets the move arrive before the press, the second lets the click be handled, so callers can
    // check the result at once. A failed assertion here leaves only this helper, not the calling
    // test.
    void click(wxWindow* button)
    {
        ASSERT_TRUE(button->IsShownOnScreen());
        wxUIActionSimulator input;
        input.MouseMove(button->GetScreenRect().GetPosition() + wxPoint(6, button->GetSize().y / 2));
        GUITest::pumpFor(60);
        input.MouseClick();
        GUITest::pumpFor(100);
    }

    // Keeps the event loop running while it waits, because the end of an upload reaches the window
    // as a queued event. Returns false on a timeout, so callers assert on it.
    bool waitForPage(int page, int timeoutMs = 10000)
    {
        return GUITest::waitFor([&] { return window->getSelectedPage() == page; }, timeoutMs);
    }

    static TestCertificates* certificates;
    ServiceScript script;
    // Captures the fixture and reads script for each request, so script is declared before the
    // server and is destroyed after it.
    LocalHTTPServer server{[this](const TestHTTPRequest&) { return script.get(); }};
    // Built from the server's port and the suite's certificates, so it must stay declared after
    // server, and SetUpTestSuite must have run.
    LocalTLSProxy proxy{certificates->certificateFile("localhost"), certificates->keyFile("localhost"),
                        serverPort(server)};
    std::shared_ptr<GUI::MemorySettingsStore> store = std::make_shared<GUI::MemorySettingsStore>();
    // Wraps the same store the tests write to, so a test can change an entry and look up what the
    // window saved.
    std::shared_ptr<GUI::OnlineSettings> settings = std::make_shared<GUI::OnlineSettings>(store);
    std::vector<std::string> opened;
    GUI::BrowserOpener previousOpener;
    wxFrame* frame = nullptr;
    PIOZazzleWindow* window = nullptr;
};
TestCertificates* PrintWindowFixture::certificates = nullptr;

} // namespace

// Follows one upload from start to finish: refused while the box is unticked, sent once it is
// ticked, then the design address and the request body are taken apart.
TEST_F(PrintWindowFixture, Upload_NeedsTheAgreementThenOpensTheDesignWithCaption)
{
    openWindow();
    EXPECT_EQ(window->GetTitle(), "Create Gift/Merchandise");
    EXPECT_EQ(window->getSelectedPage(), PIOZazzleWindow::PAGE_GIFT);
    EXPECT_EQ(window->getActionButton()->GetLabel(), "Upload");
    EXPECT_EQ(window->getCountryChoice()->GetStringSelection(), "Deutschland");
    EXPECT_EQ(window->getCaptionField()->GetName(), "text");
    // Accents, spaces and an ampersand show that the caption is percent-encoded as UTF-8: "É"
    // becomes %C3%89, a space %20 and "&" %26. A bare "&" would end the parameter early.
    window->getCaptionField()->SetValue(wxString::FromUTF8("Été à Zürich & co"));

    // Unticked: the red message, nothing sent.
    ASSERT_FALSE(window->getAgreementCheckBox()->GetValue());
    click(window->getActionButton());
    EXPECT_TRUE(window->getMessageText()->IsShown());
    EXPECT_EQ(window->getMessageText()->GetLabel(), "You must accept Zazzle's User Agreement terms to proceed.");
    EXPECT_EQ(window->getSelectedPage(), PIOZazzleWindow::PAGE_GIFT);
    // Gives an upload started by mistake time to reach the server before its request list is
    // checked.
    GUITest::pumpFor(200);
    EXPECT_TRUE(server.requests().empty());

    click(window->getAgreementCheckBox());
    ASSERT_TRUE(window->getAgreementCheckBox()->GetValue());
    click(window->getActionButton());
    EXPECT_FALSE(window->getMessageText()->IsShown());
    ASSERT_TRUE(waitForPage(PIOZazzleWindow::PAGE_DONE));

    ASSERT_EQ(opened.size(), 1u);
    const std::string& design = opened[0];
    // rfind with position 0 can match only at the start, so this is a prefix test. The associate
    // id appears twice, in the path and as rf.
    EXPECT_EQ(design.rfind("https://www.printservice.example/api/create/at-238000000000000001?rf=238000000000000001"
                           "&ax=DesignBlast&cg=238000000000000002&sr=238000000000000003&ed=true",
                           0),
              0u)
        << design;
    // The image address is the one from the server's reply, encoded whole so that its colon and
    // slashes stay inside the parameter.
    EXPECT_NE(design.find("&t_image0_iid=https%3A%2F%2Ffiles.example%2Fstored.jpg&t_text0_txt="
                          "%C3%89t%C3%A9%20%C3%A0%20Z%C3%BCrich%20%26%20co&utm_source=Lumaret_1.9&utm_medium=app"),
              std::string::npos)
        << design;
    EXPECT_EQ(design.find("lang="), std::string::npos);
    // The upload key belongs in the request to the upload service only and must not turn up in an
    // address given to the browser.
    EXPECT_EQ(design.find(kKey), std::string::npos);

    // The photograph went out under its base name, as JPEG, with the key.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests[0].body.find("filename=\"holiday.photo.jpg\"\r\nContent-Type: image/jpeg"), std::string::npos);
    EXPECT_EQ(requests[0].body.find("Trips"), std::string::npos);
    EXPECT_NE(requests[0].body.find(kKey), std::string::npos);

    EXPECT_EQ(window->getActionButton()->GetLabel(), "Close");
    EXPECT_TRUE(window->isCloseTimerRunning());
    EXPECT_FALSE(window->getAgreementCheckBox()->IsShown());
    // Once the end of the upload has been handled, the window no longer holds the file it was
    // sending.
    EXPECT_EQ(window->getUploadingFile(), nullptr);
}

// Opened again for the next publishing, the window no longer shows the red
// line the last one ended with.
TEST_F(PrintWindowFixture, OpenedAgain_ShowsNoOldAgreementMessage)
{
    openWindow();
    ASSERT_FALSE(window->getAgreementCheckBox()->GetValue());
    click(window->getActionButton());
    ASSERT_TRUE(window->getMessageText()->IsShown());
    EXPECT_EQ(window->getMessageText()->GetLabel(), "You must accept Zazzle's User Agreement terms to proceed.");

    // Hidden, not destroyed: the same window object is used again, so the old message would stay
    // unless the window cleared it.
    window->Hide();
    GUITest::pumpEvents();
    window->setProductKind(2);
    window->setImage(makeZazzlePicture(), "/home/someone/Trips/second.png");
    ASSERT_TRUE(GUITest::showAndWait(window));
    EXPECT_FALSE(window->getMessageText()->IsShown());
    EXPECT_TRUE(window->getMessageText()->GetLabel().empty());
}

// The action button changes its meaning with the page. While uploading it is Cancel, and the
// agreement check that guards Upload must not block it.
TEST_F(PrintWindowFixture, CancelWithTheBoxUnticked_CancelsAndOpensNothing)
{
    // The upload must still be running when Cancel is clicked, although the clicks before it keep
    // pumping events.
    script.set(TestHTTPReply{200, kStored, 4000});
    openWindow();
    click(window->getAgreementCheckBox());
    click(window->getActionButton());
    ASSERT_EQ(window->getSelectedPage(), PIOZazzleWindow::PAGE_UPLOADING);
    EXPECT_EQ(window->getActionButton()->GetLabel(), "Cancel");
    ASSERT_NE(window->getUploadingFile(), nullptr);

    // Unticks the box during the upload, so a Cancel that went through the agreement check would
    // show the red message and leave the upload running.
    click(window->getAgreementCheckBox());
    ASSERT_FALSE(window->getAgreementCheckBox()->GetValue());
    click(window->getActionButton());
    EXPECT_FALSE(window->getMessageText()->IsShown());
    // The cancelled upload's end arrives as a failure.
    ASSERT_TRUE(waitForPage(PIOZazzleWindow::PAGE_FAILED));
    EXPECT_EQ(window->getFailureHeadline()->GetLabel(), "Upload failed");
    EXPECT_EQ(window->getActionButton()->GetLabel(), "Retry");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(window->getUploadingFile(), nullptr);
}

/// Notes, on the uploader's worker, that the end of an upload has been
/// reported; registered after the window's pipe, so the window's event for
/// that end is queued by then.
struct EndReported : Networking::CURLConnectionListener
{
    // Atomic because the uploader's worker sets it while the test thread polls it.
    std::atomic<bool> reported{false};
    void connectionFinished(Networking::CURLConnection*, int) override { reported = true; }
};

// The person presses Cancel just as the last reply arrives: the upload has
// succeeded on the wire, but its end has not been handled yet. The window
// honours the cancel: the failed page, and no design page in the browser.
TEST_F(PrintWindowFixture, CancelAcceptedAsTheUploadEnds_NeverOpensTheDesignPage)
{
    openWindow();
    click(window->getAgreementCheckBox());
    EndReported end;
    window->getUploader()->addListener(&end);
    // Pressed without running the event loop, so the end stays queued.
    wxCommandEvent press(wxEVT_BUTTON, window->getActionButton()->GetId());
    // Calling the handlers directly runs them before ProcessWindowEvent returns. The same event
    // serves twice: the first press starts the upload, the second cancels it.
    press.SetEventObject(window->getActionButton());
    window->getActionButton()->ProcessWindowEvent(press);
    ASSERT_EQ(window->getSelectedPage(), PIOZazzleWindow::PAGE_UPLOADING);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Sleeps and does not pump: running the event loop here would deliver the queued end, and
    // there would be nothing left to cancel.
    while (!end.reported && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(end.reported);
    // Zero is CURLE_OK, so the transfer itself succeeded and the failure shown below can come only
    // from the cancel.
    EXPECT_EQ(window->getUploader()->getResultCode(), 0);
    window->getActionButton()->ProcessWindowEvent(press); // Cancel
    // The cancel returns to the gift page at once; the failed page follows only when the queued
    // end is handled.
    EXPECT_EQ(window->getSelectedPage(), PIOZazzleWindow::PAGE_GIFT);

    ASSERT_TRUE(waitForPage(PIOZazzleWindow::PAGE_FAILED));
    EXPECT_EQ(window->getFailureHeadline()->GetLabel(), "Upload failed");
    EXPECT_EQ(window->getFailureText()->GetLabel(), "Upload aborted.");
    EXPECT_EQ(window->getActionButton()->GetLabel(), "Retry");
    GUITest::pumpFor(200);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(window->getUploadingFile(), nullptr);
    // Taken off while end is still alive, since the uploader was given a pointer to a local
    // object.
    window->getUploader()->removeListener(&end);
}

// Each row opens a fresh window, makes one upload fail and checks the headline, the text, and that
// the key shows up neither in the text nor in the log.
TEST_F(PrintWindowFixture, Failures_ShownOnTheFailedPageWithoutTheKey)
{
    const struct
    {
        const char* name;
        int status;
        const char* body;
        const char* key; // the upload key setting, empty: as configured
        const char* headline;
        const char* text;
    } rows[] = {
        {"service refuses", 500, R"({"error":"The service is busy"})", nullptr, "Upload failed", "The service is busy"},
        {"reply address a file", 200, R"({"files":[{"name":"a.jpg","url":"file:///etc/passwd"}]})", nullptr,
         "Upload failed", "Invalid response from the server."},
        {"reply address a script", 200, R"x({"files":[{"name":"a.jpg","url":"javascript:alert(1)"}]})x", nullptr,
         "Upload failed", "Invalid response from the server."},
        {"no key set", 200, kStored, "", "Couldn't start upload", "not configured"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        GUITest::LogCapture log;
        // A null key leaves the fixture's key in place, while an empty string overwrites it, as in
        // the last row.
        if (row.key)
            store->write("UploadKey", row.key);
        script.set(TestHTTPReply{row.status, row.body});
        // The server's list grows over the rows, so the count is compared with its value before
        // this row.
        const std::size_t before = server.requests().size();
        openWindow();
        click(window->getAgreementCheckBox());
        click(window->getActionButton());
        ASSERT_TRUE(waitForPage(PIOZazzleWindow::PAGE_FAILED));
        EXPECT_EQ(window->getFailureHeadline()->GetLabel(), row.headline);
        const std::string text = window->getFailureText()->GetLabel().utf8_string();
        // Looks for a part of the text only, so a longer message passes too; the headline has to
        // match exactly.
        EXPECT_NE(text.find(row.text), std::string::npos) << text;
        EXPECT_EQ(text.find(kKey), std::string::npos);
        for (const std::string& message : log.messages()) {
            EXPECT_EQ(message.find(kKey), std::string::npos) << message;
        }
        EXPECT_TRUE(opened.empty());
        // Without a key the upload has to fail before anything is sent. The other rows do reach
        // the server.
        if (row.key) {
            EXPECT_EQ(server.requests().size(), before);
        }
        // Restores the key for the next row and removes this window before openWindow overwrites
        // the pointer.
        store->write("UploadKey", kKey);
        window->Destroy();
        GUITest::pumpEvents();
    }
}

TEST_F(PrintWindowFixture, ClosingDuringAnUpload_CancelsItAndKeepsItsBytesUntilItsEnd)
{
    script.set(TestHTTPReply{200, kStored, 4000});
    openWindow();
    click(window->getAgreementCheckBox());
    click(window->getActionButton());
    ASSERT_EQ(window->getSelectedPage(), PIOZazzleWindow::PAGE_UPLOADING);
    // Close(false) allows the window to refuse destruction. It only hides here, which is why the
    // pointer can still be used below.
    window->Close(false);
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(window->getEncodedFile(), nullptr);
    // The uploader works on its own thread and may still be reading the file after the window is
    // hidden. Once it is idle, the pump below lets the window handle the queued end and let go of
    // the file.
    ASSERT_TRUE(GUITest::waitFor([&] { return !window->getUploader()->isBusy(); }, 10000));
    GUITest::pumpFor(200);
    EXPECT_EQ(window->getUploadingFile(), nullptr);
    EXPECT_TRUE(opened.empty());

    // Publishing again: the product page, an empty caption, the new picture.
    window->getCaptionField()->SetValue("old");
    window->Close(false);
    auto next = makeZazzlePicture();
    window->setProductKind(2); // as the handler does on each publishing
    window->setImage(next, "next.png");
    EXPECT_EQ(window->getCaptionField()->GetValue(), "");
    // Compares pointers: the preview has to hold the very image passed in, not the one from the
    // cancelled publishing.
    EXPECT_EQ(window->getPreview()->getImage(), next);
    EXPECT_EQ(window->getSelectedPage(), PIOZazzleWindow::PAGE_GIFT);
}

TEST_F(PrintWindowFixture, AgreementNotViewed_OpensOnTheNoticeUntilItIsViewed)
{
    // Removed before the window is opened, because the window opens on the notice when the entry
    // is missing.
    store->remove("HaveReadZazzleUserAgreement");
    openWindow();
    EXPECT_EQ(window->getSelectedPage(), PIOZazzleWindow::PAGE_NOTICE);
    EXPECT_FALSE(window->getActionButton()->IsShown());
    click(window->getViewAgreementButton());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://www.printservice.example/mk/policy/user_agreement?rf=238000000000000001");
    // Viewing the agreement is what writes the entry, so a later window can start on the gift
    // page.
    EXPECT_EQ(store->getEntries().at("HaveReadZazzleUserAgreement"), "1");
    EXPECT_TRUE(window->getActionButton()->IsShown());
    EXPECT_TRUE(window->getAgreementCheckBox()->IsShown());
    EXPECT_TRUE(window->getMessagePopup()->IsShown());
    // The box has not been ticked in this test, yet the button moves on: on the notice page it
    // leads to the gift page and uploads nothing.
    click(window->getActionButton());
    EXPECT_EQ(window->getSelectedPage(), PIOZazzleWindow::PAGE_GIFT);
}

TEST_F(PrintWindowFixture, CountryChosen_RememberedAndTheAgreementFollows)
{
    // An address entry with the country's suffix takes the place of the general one once that
    // country is chosen, as the link below shows.
    store->write("PrintServiceAddress_US", "https://us.printservice.example");
    openWindow();
    wxChoice* choice = window->getCountryChoice();
    ASSERT_EQ(choice->GetCount(), 25u);
    // SetSelection sends no event in wxWidgets, so the choice event a person would cause is built
    // by hand. Row 24 is the last of the 25 and stands for US with Spanish.
    choice->SetSelection(24);
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetInt(24);
    choice->ProcessWindowEvent(chosen);
    EXPECT_EQ(store->getEntries().at("ZazzleCountry"), "US");
    EXPECT_EQ(store->getEntries().at("ZazzleLanguage"), "es");
    EXPECT_EQ(window->getAgreementLink()->GetURL(),
              "https://us.printservice.example/mk/policy/user_agreement?rf=238000000000000001&lang=es");

    // The next window (the next program run) selects the same row.
    window->Destroy();
    GUITest::pumpEvents();
    openWindow();
    EXPECT_EQ(window->getCountryChoice()->GetSelection(), 24);
}

// The valid kinds are 0 to 2; -1 and 3 lie just outside each end and must throw instead of
// returning a text.
TEST_F(PrintWindowFixture, ProductTexts_OnlyThreeKinds)
{
    EXPECT_EQ(PIOZazzleWindow::getProductName(0), "Order Prints");
    EXPECT_EQ(PIOZazzleWindow::getProductShortHelp(1), "Create personalised cards");
    EXPECT_EQ(PIOZazzleWindow::getProductShortHelp(2), "Create photo based gifts (mugs, t-shirts, etc.)");
    for (int kind : {-1, 3}) {
        SCOPED_TRACE(kind);
        EXPECT_THROW(PIOZazzleWindow::getProductName(kind), Exception);
        EXPECT_THROW(PIOZazzleWindow::getProductShortHelp(kind), Exception);
    }
}

TEST_F(PrintWindowFixture, Retry_SendsTheSameEncodedPictureAgain)
{
    script.set(TestHTTPReply{500, R"({"error":"Try again later"})"});
    openWindow();
    click(window->getAgreementCheckBox());
    click(window->getActionButton());
    ASSERT_TRUE(waitForPage(PIOZazzleWindow::PAGE_FAILED));
    // Holding this pointer keeps the first encoding alive, so a new encoding could not get the
    // same address and pass the comparison below by chance.
    const auto encoded = window->getEncodedFile();
    ASSERT_NE(encoded, nullptr);

    // The reply has to change before Retry is clicked, or the second attempt could fail like the
    // first.
    script.set(TestHTTPReply{200, kStored});
    ASSERT_EQ(window->getActionButton()->GetLabel(), "Retry");
    click(window->getActionButton());
    ASSERT_TRUE(waitForPage(PIOZazzleWindow::PAGE_DONE));
    EXPECT_EQ(window->getEncodedFile(), encoded);
    EXPECT_EQ(opened.size(), 1u);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The same file part both times (the form boundaries differ).
    const auto filePart = [](const std::string& body) {
        // Cuts from the file name to the last line break followed by two dashes, which drops the
        // closing boundary. This relies on the file being the last part, as a boundary inside the
        // slice would differ between the requests.
        const std::size_t begin = body.find("filename=");
        return body.substr(begin, body.rfind("\r\n--") - begin);
    };
    EXPECT_EQ(filePart(requests[0].body), filePart(requests[1].body));
    // Two nearly empty slices would be equal as well, so this makes sure that real picture data
    // was compared.
    EXPECT_GT(filePart(requests[0].body).size(), 500u);
}

TEST_F(PrintWindowFixture, DonePage_ClosesAfterSixSecondsOrAtOnceWithClose)
{
    openWindow();
    click(window->getAgreementCheckBox());
    click(window->getActionButton());
    ASSERT_TRUE(waitForPage(PIOZazzleWindow::PAGE_DONE));
    // Taken when the test notices the page, slightly after the timer started. The lower bound
    // below is therefore 5500 ms and not the full 6000.
    const auto shownAt = std::chrono::steady_clock::now();
    // Never before its six seconds; late only as far as the machine's load makes it.
    ASSERT_TRUE(GUITest::waitFor([&] { return !window->IsShown(); }, 9000));
    EXPECT_GE(std::chrono::steady_clock::now() - shownAt, std::chrono::milliseconds(5500));

    window->setProductKind(2);
    window->setImage(makeZazzlePicture(), "again.png");
    ASSERT_TRUE(GUITest::showAndWait(window));
    // One click is enough this time: the box ticked in the first round is still ticked when the
    // window is shown again.
    click(window->getActionButton());
    ASSERT_TRUE(waitForPage(PIOZazzleWindow::PAGE_DONE));
    click(window->getActionButton());
    EXPECT_FALSE(window->IsShown());
    // The timer has to stop with the early close, or it would still be running for a window that
    // is already hidden.
    EXPECT_FALSE(window->isCloseTimerRunning());
}

// Sends made-up progress events, with no upload running, to check how 64-bit byte counts are
// fitted into the gauge's int range.
TEST_F(PrintWindowFixture, HugeProgressTotals_KeepTheGaugeInRange)
{
    openWindow();
    const struct
    {
        // The expected range is the sum of both totals and the value the sum of both done counts:
        // 100 + 900 = 1000 and 50 + 450 = 500. Sums too big for an int are halved together until
        // they fit: 2^41 of 2^40 done becomes 2^30 and 2^29, which keeps the proportion. With no
        // totals the range is 1, not 0.
        std::int64_t downloadTotal, downloadDone, uploadTotal, uploadDone;
        int range, value;
    } rows[] = {
        {0, 0, 0, 0, 1, 0},
        {100, 50, 900, 450, 1000, 500},
        {0x7FFFFFFFLL, 0x40000000LL, 0x7FFFFFFFLL, 0x40000000LL, 0x7FFFFFFF, 0x40000000},
        {1LL << 40, 1LL << 39, 1LL << 40, 1LL << 39, 1 << 30, 1 << 29},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.uploadTotal);
        Networking::wxCURLConnectionEvent event(Networking::wxEVT_CURL_CONNECTION_PROGRESS, 0, window->getUploader(),
                                                row.downloadTotal, row.downloadDone, row.uploadTotal, row.uploadDone);
        window->ProcessWindowEvent(event);
        EXPECT_EQ(window->getGauge()->GetRange(), row.range);
        EXPECT_EQ(window->getGauge()->GetValue(), row.value);
    }
}
