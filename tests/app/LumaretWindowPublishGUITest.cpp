// Publishing from the main window: the share submenu and tool follow the
// open image, and a publish request renders the picture at the scale the
// user settles on and hands its bytes to the handler.

#include "app/LumaretWindow.h"

#include "GUI/publish/FakeMailLauncher.h"
#include "GUI/common/MemorySettingsStore.h"
#include "GUI/publish/OnlineSettings.h"
#include "GUI/publish/PublishImageEncoding.h"
#include "GUI/publish/PublishPrompt.h"
#include "GUI/display/wx/SimpleImagePreview.h"
#include "GUI/publish/wx/PIOZazzleWindow.h"
#include "GUI/publish/wx/PublishImageOnline.h"
#include "GUI/publish/wx/PublishImageOnlineHandler.h"
#include "GUI/project/ImageProject.h"
#include "GUI/undo/BaseUndoStack.h"
#include "app/LumaretPrompt.h"
#include "app/SignalEnd.h"
#include "support/AnsweringCommonPrompt.h"
#include "foundation/Image.h"
#include "foundation/InRAMImageFile.h"
#include "support/GUITestHarness.h"
#include "support/MainWindowFixture.h"

#include <wx/aui/auibar.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/mstream.h>
#include <wx/testing.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Steers the publishing questions with preset answers and keeps each message, so a test can choose
// what the user replies and check what was asked and how often. The two kinds of question have
// separate answers but share the questions list, so its size counts both together.
class ScriptedPublishPrompt : public TestSupport::AnsweringCommonPrompt<GUI::PublishPrompt>
{
public:
    ScriptedPublishPrompt() { errorsFail = true; }
    // Cancel is the starting value because it publishes nothing: a test that needs a picture to go
    // out past this question has to set another answer.
    int answer = BUTTON_CANCEL;

    int askYesNoCancelLabelled(const std::string& message, const std::string&, const std::string&, const std::string&,
                               const std::string&) override
    {
        questions.push_back(message);
        return answer;
    }
    int resizeAnswer = BUTTON_NO;
    // The check box pointer is left unnamed and is never written through, so the caller's value
    // stays as it was.
    int askYesNoWithCheckBox(const std::string& message, const std::string&, const std::string&, bool*) override
    {
        questions.push_back(message);
        return resizeAnswer;
    }
};

/// Encodes what it is given, as a handler would send it.
class RecordingHandler : public GUI::PublishImageOnlineHandler
{
public:
    RecordingHandler() : PublishImageOnlineHandler("Record", "Record", "Record") {}
    // Encodes the image and decodes the result again, so that tests look at the picture a receiver
    // would get and not at the one in memory. Each call adds one entry to each of the four
    // vectors, so the same index in them belongs to the same call.
    int publishImage(const std::shared_ptr<ProcessingEngine::Image>& image, const std::string& name,
                     wxWindow* parent) override
    {
        const auto file = GUI::encodeImageForPublishing(90, image);
        const GUI::EncodedBytes bytes = GUI::getEncodedBytes(*file);
        wxMemoryInputStream stream(bytes.data, bytes.length);
        // The stream reads the encoded bytes in place, so file has to stay alive until the image
        // is decoded here. The format is detected from the bytes themselves. Bytes that cannot be
        // decoded still add an entry, which is why a test checks IsOk as well as the count.
        decoded.emplace_back(stream, wxBITMAP_TYPE_ANY);
        mimeTypes.push_back(file->getMIMEType());
        names.push_back(name);
        parents.push_back(parent);
        return 0;
    }
    std::vector<wxImage> decoded;
    std::vector<std::string> mimeTypes;
    std::vector<std::string> names;
    std::vector<wxWindow*> parents;
};

/// A picture (160 x 120 unless told): a gradient with a red patch in the
/// middle.
wxString writePublishPhoto(int width = 160, int height = 120)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // At 160 x 120 the patch covers x 60 to 99 and y 40 to 79, so the centre (80, 60) is
            // inside it. Outside it, red runs from 40 to 159 and starts again every 120 pixels, so
            // a red above 170 can only come from the patch, with room for JPEG's losses.
            const bool patch = x >= width * 3 / 8 && x < width * 5 / 8 && y >= height / 3 && y < height * 2 / 3;
            image.SetRGB(x, y, patch ? 200 : 40 + x % 120, patch ? 30 : 60 + y % 120, 100);
        }
    const wxString path = wxFileName::CreateTempFileName("lumaret-publish") + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

/// Expects the print window shown modally; runs `check` on it and closes it
/// with Cancel.
class ExpectPrintWindow : public wxExpectModalBase<GUI::PIOZazzleWindow, ExpectPrintWindow>
{
public:
    explicit ExpectPrintWindow(std::function<void(GUI::PIOZazzleWindow*)> theCheck) : check(std::move(theCheck)) {}

protected:
    // Runs in place of the modal loop, while the dialog still exists, so the check may use the
    // dialog and the caller's local variables by reference. The returned id becomes the result of
    // the dialog's ShowModal.
    int OnInvoked(GUI::PIOZazzleWindow* dialog) const override
    {
        check(dialog);
        return wxID_CANCEL;
    }

private:
    std::function<void(GUI::PIOZazzleWindow*)> check;
};

// Starts each test with a window that has no picture in it, so that the state before an open can
// be tested too. The photo is already on disk by then, and a test loads it with openPhoto or
// through the File menu.
class PublishWindowFixture : public TestSupport::MainWindowFixture
{
protected:
    void SetUp() override
    {
        TestSupport::MainWindowFixture::SetUp();
        // Questions are answered No; no error is expected.
        prompt->unscripted = GUI::ImageProjectPrompt::ANSWER_NO;
        prompt->errorsFail = true;
        photo = writePublishPhoto();
        openWindow();
    }

    // The window shares the fixture's own publishPrompt, so a test can change the answers after
    // the window exists. The settings live in memory and start empty, so nothing stored by an
    // earlier run can change which page or question comes up.
    LumaretWindow* makeWindow(const wxSize& size) override
    {
        return new LumaretWindow("Lumaret", size, prompt, publishPrompt,
                                 std::make_shared<GUI::OnlineSettings>(std::make_shared<GUI::MemorySettingsStore>()));
    }

    void openPhoto()
    {
        // This call only starts the open, so both conditions are awaited below: the project can
        // report an open image while the window is still finishing the open.
        window->openImageAfterFirstPaint(photo.utf8_string());
        // Until the open's last idle turn the picture is not ready to go out.
        ASSERT_TRUE(GUITest::waitFor(
            [this] { return window->getProject()->isImageOpen() && !window->isOpeningImage(); }, 10000));
    }

    std::shared_ptr<ScriptedPublishPrompt> publishPrompt = std::make_shared<ScriptedPublishPrompt>();
};

} // namespace

TEST_F(PublishWindowFixture, PublishingSubmenusAndToolsFollowTheOpenImage)
{
    // The item and tool pointers are taken once, before any picture is open, and used again after
    // the open and after the close. The window therefore has to enable and disable these same
    // objects and not build new ones.
    const struct
    {
        const char* name;
        wxMenuItem* item;
        wxAuiToolBarItem* tool;
        const char* label;
        const char* help;
        const char* handler;
    } rows[] = {
        {"share", window->getShareMenuItem(), window->getShareTool(), "Share Online", "Upload images to social media",
         "Email"},
        {"publish", window->getPublishMenuItem(), window->getPublishTool(), "Publish/Make Online",
         "Create cards, gifts/merchandise with your photo", "Create Gift/Merchandise"},
    };
    // Between the separators after Close, share first.
    wxMenu* file = window->getFileMenu();
    // Positions count from zero and include separators, so an entry added higher up in the File
    // menu shifts these three numbers.
    EXPECT_EQ(file->FindItemByPosition(5), window->getShareMenuItem());
    EXPECT_EQ(file->FindItemByPosition(6), window->getPublishMenuItem());
    EXPECT_TRUE(file->FindItemByPosition(7)->IsSeparator());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.item, nullptr);
        EXPECT_EQ(row.item->GetItemLabelText(), row.label);
        EXPECT_EQ(row.item->GetHelp(), row.help);
        ASSERT_NE(row.item->GetSubMenu(), nullptr);
        ASSERT_EQ(row.item->GetSubMenu()->GetMenuItemCount(), 1u);
        EXPECT_EQ(row.item->GetSubMenu()->FindItemByPosition(0)->GetItemLabelText(), row.handler);
        ASSERT_NE(row.tool, nullptr);
        // The tool carries the name of the single handler in the submenu, not the label of the
        // submenu itself.
        EXPECT_EQ(row.tool->GetLabel(), row.handler);
        EXPECT_TRUE(row.tool->GetBitmapBundle().IsOk());
        EXPECT_FALSE(row.item->IsEnabled());
        EXPECT_FALSE(window->getFileToolBar()->GetToolEnabled(row.tool->GetId()));
    }
    openPhoto();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(row.item->IsEnabled());
        EXPECT_TRUE(window->getFileToolBar()->GetToolEnabled(row.tool->GetId()));
    }
    // The project is closed directly and not by a window command, so the window is told to refresh
    // its menus and tools afterwards.
    ASSERT_TRUE(window->getProject()->close(true));
    window->updateMenuState();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(row.item->IsEnabled());
        EXPECT_FALSE(window->getFileToolBar()->GetToolEnabled(row.tool->GetId()));
    }
}

TEST_F(PublishWindowFixture, EmailItem_SendsTheCorrectedPictureScaledTo500Wide)
{
    FakeMailLauncher launcher;
    const wxString wide = writePublishPhoto(2000, 1500);
    ASSERT_TRUE(GUITest::waitFor([this] { return window->isProcessingReady(); }, 10000));
    ASSERT_TRUE(openFromFileMenu(*window, *prompt, wide.utf8_string()));
    // The email question goes through askYesNoWithCheckBox, so resizeAnswer decides here and
    // answer plays no part.
    publishPrompt->resizeAnswer = GUI::PublishPrompt::BUTTON_YES;
    // The Email item, picked as the toolkit reports a menu activation.
    const int emailId = window->getShareMenuItem()->GetSubMenu()->FindItemByPosition(0)->GetId();
    ASSERT_TRUE(window->ProcessCommand(emailId));
    ASSERT_EQ(publishPrompt->questions.size(), 1u);
    EXPECT_EQ(publishPrompt->questions[0], "Would you like to scale down the image for easy viewing in an email?");
    // The attachment can arrive after the command has returned; an empty one means that it has not
    // come yet. It is read again after some more event handling, so the bytes checked are the
    // settled ones.
    ASSERT_TRUE(GUITest::waitFor([&] { return !launcher.attachment().empty(); }, 10000));
    GUITest::pumpFor(300);
    const std::string bytes = launcher.attachment();
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    const wxImage sent(stream, wxBITMAP_TYPE_JPEG);
    ASSERT_TRUE(sent.IsOk());
    // 2000 wide becomes 500, a quarter, so the height is 1500 / 4 = 375. The patch, x 750 to 1249
    // and y 500 to 999 in the source, shrinks to about x 188 to 312 and y 125 to 249, around the
    // point (250, 187) read below.
    EXPECT_EQ(sent.GetSize(), wxSize(500, 375));
    EXPECT_GT(sent.GetRed(250, 187), 170); // the red patch in the middle
    EXPECT_LT(sent.GetGreen(250, 187), 70);
    wxRemoveFile(wide);
}

// A logout's SIGTERM while the mail client still has the attachment and the
// picture has unsaved changes: the window closes without a question (as the
// program does at the signal), and the attachment's private folder goes with
// it.
TEST_F(PublishWindowFixture, ASignalsEndAsksNothingAndTakesTheMailAttachmentWithIt)
{
    FakeMailLauncher launcher;
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/lumaret-signal-tmp-XXXXXX";
    const std::string temporary = ::mkdtemp(pattern);
    const char* previousTemporary = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer that getenv returned. After
    // that the pointer only tells whether the variable was set at all.
    const std::string keptTemporary = previousTemporary ? previousTemporary : "";
    ::setenv("TMPDIR", temporary.c_str(), 1);
    // The photo was written in SetUp, before TMPDIR was redirected, so it is not among the entries
    // counted below.
    openPhoto();
    window->getProject()->setRotation(true, true, 0.3); // an unsaved change
    const int emailId = window->getShareMenuItem()->GetSubMenu()->FindItemByPosition(0)->GetId();
    ASSERT_TRUE(window->ProcessCommand(emailId));
    ASSERT_TRUE(GUITest::waitFor([&] { return !launcher.attachment().empty(); }, 10000));
    // Reads the disk anew on each call and goes into subfolders, so a folder with one file in it
    // counts as two entries.
    const auto entries = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(temporary))
            names.push_back(entry.path().string());
        return names;
    };
    ASSERT_EQ(entries().size(), 2u) << "the attachment's private folder and the attachment";
    // Only questions asked from here on, by the closing window, are to count.
    prompt->questions.clear();

    bool destroyed = false;
    // Destroy events of child windows travel up to their parent, so the handler compares the
    // object to tell the window's own end from that of a child. Once true, the flag stays true.
    window->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& event) {
        destroyed = destroyed || event.GetEventObject() == window;
        event.Skip();
    });
    {
        // As the program does at the end a signal asks for.
        SignalEnd end([this] { window->Close(true); });
        ::raise(SIGTERM);
        // A closed top-level window is deleted later, from the event loop, so events have to be
        // pumped until it is gone. The fixture's pointer is then cleared because it would point to
        // a deleted object.
        ASSERT_TRUE(GUITest::waitFor([&] { return destroyed; }));
        window = nullptr;
    }
    // The streamed message is evaluated only if the expectation fails, so front is never called on
    // an empty list.
    EXPECT_TRUE(prompt->questions.empty()) << prompt->questions.front();
    EXPECT_TRUE(entries().empty()) << entries().front();
    if (previousTemporary)
        ::setenv("TMPDIR", keptTemporary.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    std::filesystem::remove_all(temporary);
}

// Yes publishes at full size and No at the project's scale. The unscaled row is given the answer
// Cancel on purpose: if the question were asked there after all, nothing would be published and
// the row would fail.
TEST_F(PublishWindowFixture, ScaleQuestion_YesNoCancelRenderAtFullAtTheScaleOrNothing)
{
    openPhoto();
    const struct
    {
        const char* name;
        double scale;
        int answer;
        bool asked;
        wxSize published; // 0 x 0: nothing published
    } rows[] = {
        {"unscaled", 1.0, GUI::PublishPrompt::BUTTON_CANCEL, false, wxSize(160, 120)},
        {"Yes", 0.5, GUI::PublishPrompt::BUTTON_YES, true, wxSize(160, 120)},
        {"No", 0.5, GUI::PublishPrompt::BUTTON_NO, true, wxSize(80, 60)},
        {"Cancel", 0.5, GUI::PublishPrompt::BUTTON_CANCEL, true, wxSize(0, 0)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window->getProject()->setScale(false, true, row.scale);
        // Questions pile up in the shared prompt, so they are cleared for each row; a new handler
        // likewise starts each row with no pictures.
        publishPrompt->questions.clear();
        publishPrompt->answer = row.answer;
        auto handler = std::make_shared<RecordingHandler>();
        window->publishImageRequested(window->getShareOnline(), handler);
        EXPECT_EQ(publishPrompt->questions.size(), row.asked ? 1u : 0u);
        if (row.published == wxSize(0, 0)) {
            EXPECT_TRUE(handler->decoded.empty());
            continue;
        }
        ASSERT_EQ(handler->decoded.size(), 1u);
        EXPECT_EQ(handler->mimeTypes[0], "image/jpeg");
        ASSERT_TRUE(handler->decoded[0].IsOk());
        EXPECT_EQ(handler->decoded[0].GetSize(), row.published);
        // Opened without the open dialog and never saved: no name of its own.
        EXPECT_EQ(handler->names[0], "image.jpg");
        EXPECT_EQ(handler->parents[0], window);
        // The picture itself: the red patch in the middle, the gradient's
        // dark corner at the left.
        const wxImage& picture = handler->decoded[0];
        // The centre is taken from the published size, so the same check works at both scales: at
        // 80 x 60 the patch covers about x 30 to 49 and y 20 to 39, around (40, 30).
        const int cx = picture.GetWidth() / 2, cy = picture.GetHeight() / 2;
        EXPECT_GT(picture.GetRed(cx, cy), 170);
        EXPECT_LT(picture.GetGreen(cx, cy), 70);
        EXPECT_LT(picture.GetRed(1, 1), 80);
        // The project keeps its scale whatever was published.
        EXPECT_EQ(window->getProject()->getScale(), row.scale);
    }
}

TEST_F(PublishWindowFixture, PublishItem_ShowsThePrintWindowWithTheRenderedPicture)
{
    openPhoto();
    const int giftId = window->getPublishMenuItem()->GetSubMenu()->FindItemByPosition(0)->GetId();
    bool shown = false;
    // ProcessCommand returns only after the dialog has ended, so the lambda has run by the time
    // shown is checked.
    wxTEST_DIALOG(window->ProcessCommand(giftId), ExpectPrintWindow([&](GUI::PIOZazzleWindow* dialog) {
                      shown = true;
                      EXPECT_EQ(dialog->GetTitle(), "Create Gift/Merchandise");
                      EXPECT_EQ(dialog->GetParent(), window);
                      // The agreement was never viewed: the notice comes first.
                      EXPECT_EQ(dialog->getSelectedPage(), GUI::PIOZazzleWindow::PAGE_NOTICE);
                      // Guards the two lines below, which use the pointer. A failed assertion
                      // leaves only the lambda, and as shown is set first, the test then still
                      // reports that the window appeared.
                      ASSERT_NE(dialog->getPreview()->getImage(), nullptr);
                      EXPECT_EQ(dialog->getPreview()->getImage()->getWidth(), 160u);
                      EXPECT_EQ(dialog->getPreview()->getImage()->getHeight(), 120u);
                  }));
    EXPECT_TRUE(shown);
}

TEST_F(PublishWindowFixture, PublishedName_TheLastSavedNameThenTheOpenedOne)
{
    ASSERT_TRUE(GUITest::waitFor([this] { return window->isProcessingReady(); }, 10000));
    // Publishes once and gives back the name the handler received. The placeholder turns a publish
    // that never reached the handler into a readable mismatch instead of an access past the end of
    // an empty vector.
    const auto publishedName = [this] {
        auto handler = std::make_shared<RecordingHandler>();
        window->publishImageRequested(window->getShareOnline(), handler);
        return handler->names.empty() ? std::string("(nothing)") : handler->names[0];
    };
    // Chosen in the open dialog (File > Open).
    prompt->openPath = photo.utf8_string();
    ASSERT_TRUE(window->ProcessCommand(wxID_OPEN));
    // The open ends in idle turns after the picture is in the project; a
    // person publishes once it has.
    ASSERT_TRUE(
        GUITest::waitFor([this] { return window->getProject()->isImageOpen() && !window->isOpeningImage(); }, 10000));
    // Keeps what follows the last slash. Without a slash, rfind gives npos, which plus one wraps
    // to 0 and keeps the whole string.
    const std::string openedName = prompt->openPath.substr(prompt->openPath.rfind('/') + 1);
    EXPECT_EQ(publishedName(), openedName);

    // After File > Save As the saved name goes out.
    prompt->savePath = configFolder.utf8_string() + "/saved as.png";
    prompt->saveFilter = 8;
    ASSERT_TRUE(window->ProcessCommand(wxID_SAVEAS));
    ASSERT_TRUE(wxFileName::FileExists(configFolder + "/saved as.png"));
    EXPECT_EQ(window->getProject()->getSavedFileName(), "saved as.png") << window->getProject()->getPath();
    EXPECT_EQ(publishedName(), "saved as.png");

    // Opened again: the old save no longer names it.
    ASSERT_TRUE(window->ProcessCommand(wxID_OPEN));
    // The earlier picture still counts as open when this open begins, so the first two conditions
    // alone could hold too early. The emptied saved name shows that the new open has taken effect.
    ASSERT_TRUE(GUITest::waitFor(
        [this] {
            return window->getProject()->isImageOpen() && !window->isOpeningImage() &&
                   window->getProject()->getSavedFileName().empty();
        },
        10000));
    EXPECT_EQ(publishedName(), openedName);
}
