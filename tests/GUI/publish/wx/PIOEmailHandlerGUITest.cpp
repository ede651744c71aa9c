// The e-mail handler with a fake "xdg-email" first on PATH: what reaches the
// mail launcher, the resize question and its remembered answer, and the
// failures the user is shown.

#include "GUI/publish/wx/PIOEmailHandler.h"

#include "GUI/publish/FakeMailLauncher.h"
#include "GUI/common/MemorySettingsStore.h"
#include "GUI/publish/OnlineSettings.h"
#include "GUI/publish/PIOMailState.h"
#include "GUI/publish/PublishPrompt.h"
#include "GUI/publish/wx/PublishImageOnline.h"
#include "foundation/ImageCPU.h"
#include "support/AnsweringCommonPrompt.h"
#include "support/GUITestHarness.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

using GUI::PublishPrompt;

namespace
{

/// Answers the resize question from `checkBoxAnswers` (then No, unticked)
/// and records it; errors are kept as the common stand-in keeps them.
class ScriptedPrompt : public TestSupport::AnsweringCommonPrompt<PublishPrompt>
{
public:
    // Pairs of the button pressed and the state of the box, used up from the front, one for each
    // question.
    std::deque<std::pair<int, bool>> checkBoxAnswers;

    int askYesNoCancelLabelled(const std::string& message, const std::string&, const std::string&, const std::string&,
                               const std::string&) override
    {
        // Recorded among the same questions, so an unexpected one of this kind would upset the
        // counts the tests check.
        questions.push_back(message);
        return BUTTON_CANCEL;
    }
    int askYesNoWithCheckBox(const std::string& message, const std::string& caption, const std::string& checkBox,
                             bool* checked) override
    {
        questions.push_back(caption + "|" + message + "|" + checkBox);
        // An empty queue does not fail the test. An unplanned question is answered with No, and it
        // shows in the number of questions.
        if (checkBoxAnswers.empty()) {
            *checked = false;
            return BUTTON_NO;
        }
        const auto answer = checkBoxAnswers.front();
        checkBoxAnswers.pop_front();
        *checked = answer.second;
        return answer.first;
    }
};

std::shared_ptr<ProcessingEngine::ImageCPU> makePicture(unsigned width, unsigned height)
{
    auto image = std::make_shared<ProcessingEngine::ImageCPU>(width, height, ProcessingEngine::PF_RGB,
                                                              ProcessingEngine::PET_UINT8, nullptr);
    // Each row is filled with one grey value. The memset covers width * 3 bytes, the three bytes
    // of each RGB pixel, and the pitch leads to the next row.
    for (unsigned y = 0; y < height; ++y)
        std::memset(image->getPixels() + y * image->getPitch(), static_cast<int>(y % 200), width * 3);
    return image;
}

wxSize decodedSize(const std::string& bytes)
{
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image(stream, wxBITMAP_TYPE_JPEG);
    // Anything that does not decode as JPEG gives the default size, which matches none of the
    // expected ones. The size thus proves the format too.
    return image.IsOk() ? image.GetSize() : wxSize();
}

struct EmailFixture : ::testing::Test
{
    // Stays first: the fake is on PATH before the handler is built, and since members are
    // destroyed in reverse order it goes after the handler.
    FakeMailLauncher launcher;
    std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
    // Kept beside the settings built on it, so that tests can look at the raw entries the handler
    // leaves.
    std::shared_ptr<GUI::MemorySettingsStore> store = std::make_shared<GUI::MemorySettingsStore>();
    std::shared_ptr<GUI::OnlineSettings> settings = std::make_shared<GUI::OnlineSettings>(store);
    GUI::PIOEmailHandler handler{prompt, settings};

    /// Publishes and waits until the launcher has recorded a run.
    void publishAndWait(unsigned width, unsigned height, const std::string& name)
    {
        // 0 means that the launcher was started; its end is awaited in the next line. A failed
        // ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(handler.publishImage(makePicture(width, height), name, nullptr), 0);
        ASSERT_TRUE(GUITest::waitFor([&] { return !handler.getMailState().hasRunningLaunchers(); }, 10000));
    }
};

} // namespace

TEST_F(EmailFixture, Picture_ReachesTheLauncherAsJPEGUnderItsBaseName)
{
    EXPECT_EQ(handler.getName(), "Email");
    EXPECT_EQ(handler.getShortHelp(), "Send photos in emails");
    EXPECT_TRUE(handler.getBitmap().IsOk());

    // The name says .png, but an RGB picture is encoded as JPEG and the attachment's extension
    // follows the encoding.
    publishAndWait(300, 200, "/home/someone/Trips/holiday.photo.png");
    const auto arguments = launcher.arguments();
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], "--attach");
    // rfind keeps the slash in the substring, so the whole file name is compared and not just its
    // end.
    EXPECT_EQ(arguments[1].substr(arguments[1].rfind('/')), "/holiday.photo.jpg");
    EXPECT_EQ(decodedSize(launcher.attachment()), wxSize(300, 200));
    EXPECT_TRUE(prompt->questions.empty()); // 500 wide or less: nothing asked
    EXPECT_TRUE(prompt->errors.empty());
}

TEST_F(EmailFixture, WideImage_NoWithDontAskAgainIsRemembered)
{
    // 640 is above the limit of 500, so the question comes up. No together with a ticked box is
    // the answer to be remembered.
    prompt->checkBoxAnswers.push_back({PublishPrompt::BUTTON_NO, true});
    publishAndWait(640, 100, "wide.png");
    ASSERT_EQ(prompt->questions.size(), 1u);
    EXPECT_EQ(prompt->questions[0], "Resize Image to Suit Email?|Would you like to scale down the image for easy "
                                    "viewing in an email?|Don't ask this again.");
    EXPECT_EQ(store->getEntries().at("EmailResizeChoice"), "5104");
    // No leaves the picture at its full width.
    EXPECT_EQ(decodedSize(launcher.attachment()), wxSize(640, 100));

    // The answer queue is empty by now. A second question would be answered with No and give the
    // same picture, so the unchanged count is what proves that the stored choice was used. The
    // width of 900 shows that the attachment is from this run and not the first.
    publishAndWait(900, 100, "wider.png");
    EXPECT_EQ(prompt->questions.size(), 1u);
    EXPECT_EQ(decodedSize(launcher.attachment()), wxSize(900, 100));
}

TEST_F(EmailFixture, WideImage_AnswerNotRememberedWithoutTheBox)
{
    prompt->checkBoxAnswers.push_back({PublishPrompt::BUTTON_NO, false});
    publishAndWait(640, 100, "wide.png");
    EXPECT_EQ(store->getEntries().count("EmailResizeChoice"), 0u);
    // The queue is empty, so this question gets the prompt's default answer of No. The count of 2
    // shows that it was asked again.
    publishAndWait(640, 100, "wide.png");
    EXPECT_EQ(prompt->questions.size(), 2u);
}

// Esc or the close box of the resize question (the prompt's Cancel): no
// mail, nothing remembered even with the box ticked, and the next wide
// picture is asked about again.
TEST_F(EmailFixture, WideImage_CancelledQuestionSendsNothing)
{
    prompt->checkBoxAnswers.push_back({PublishPrompt::BUTTON_CANCEL, true});
    // 1 tells a cancelled mail apart from a started one, which returns 0. The error list stays
    // empty, as cancelling is no failure.
    EXPECT_EQ(handler.publishImage(makePicture(640, 100), "wide.png", nullptr), 1);
    EXPECT_EQ(prompt->questions.size(), 1u);
    EXPECT_FALSE(handler.getMailState().hasRunningLaunchers());
    EXPECT_EQ(store->getEntries().count("EmailResizeChoice"), 0u);
    EXPECT_TRUE(prompt->errors.empty());

    // After a cancel the same handler must still be able to send, so the picture is published
    // again with a plain No.
    prompt->checkBoxAnswers.push_back({PublishPrompt::BUTTON_NO, false});
    publishAndWait(640, 100, "wide.png");
    EXPECT_EQ(prompt->questions.size(), 2u);
    EXPECT_EQ(decodedSize(launcher.attachment()), wxSize(640, 100));
}

TEST_F(EmailFixture, LauncherFailures_ShownWithTheirCode)
{
    // The two failures arise at different times: a missing launcher is noticed when it is started,
    // an exit status once it has ended. Both must reach the user in the same wording with their
    // own code; status 3 becomes 101.
    const struct
    {
        const char* name;
        bool hide;
        int status;
        const char* shown;
    } rows[] = {
        {"missing launcher", true, 0, "Could not send image in email: Sending the image in an email failed (100)."},
        {"launcher lacks a tool", false, 3,
         "Could not send image in email: Sending the image in an email failed (101)."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Put on PATH in front of the launcher the test class already holds, and removed at the
        // end of the row, which restores that PATH. Hiding it leaves its own empty folder as the
        // whole PATH, so the outer fake is not found either.
        FakeMailLauncher own;
        if (row.hide)
            own.hideLauncher();
        own.setExitStatus(row.status);
        // The prompt serves both rows. Without this the wait below would end at once on the first
        // row's message.
        prompt->errors.clear();
        // The result is not compared, because the second row's failure is not known until the
        // launcher has ended. The message is what both rows share.
        handler.publishImage(makePicture(100, 80), "photo.jpg", nullptr);
        ASSERT_TRUE(GUITest::waitFor([&] { return !prompt->errors.empty(); }, 10000));
        // Goes on for a while after the first message, so that a second message for the same
        // failure would be counted.
        GUITest::pumpFor(300);
        ASSERT_EQ(prompt->errors.size(), 1u);
        EXPECT_EQ(prompt->errors[0], row.shown);
    }
}

TEST(PIOEmailHandlerRegister, AddsOneEmailHandler)
{
    auto list = std::make_shared<GUI::PublishImageOnline>();
    GUI::registerEmailPublishHandler(
        list, std::make_shared<ScriptedPrompt>(),
        std::make_shared<GUI::OnlineSettings>(std::make_shared<GUI::MemorySettingsStore>()));
    // ASSERT, since the next line takes the first element.
    ASSERT_EQ(list->getHandlers().size(), 1u);
    // The cast gives null for a handler of another type, so this checks the kind as well as the
    // presence.
    EXPECT_NE(std::dynamic_pointer_cast<GUI::PIOEmailHandler>(list->getHandlers()[0]), nullptr);
}
