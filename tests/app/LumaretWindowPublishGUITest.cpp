// Publishing from the main window: the share submenu and tool follow the
// open image, and a publish request renders the picture at the scale the
// user settles on and hands its bytes to the handler.

#include "app/LumaretWindow.h"

#include "GUI/online/MemorySettingsStore.h"
#include "GUI/online/OnlineSettings.h"
#include "GUI/online/PublishImageEncoding.h"
#include "GUI/online/PublishPrompt.h"
#include "GUI/online/wx/PublishImageOnline.h"
#include "GUI/online/wx/PublishImageOnlineHandler.h"
#include "GUI/project/ImageProject.h"
#include "GUI/undo/BaseUndoStack.h"
#include "app/LumaretPrompt.h"
#include "foundation/Image.h"
#include "foundation/InRAMImageFile.h"
#include "support/GUITestHarness.h"

#include <wx/aui/auibar.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/mstream.h>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace
{

class QuietPrompt : public LumaretPrompt
{
public:
    Answer askYesNoCancel(const std::string&, const std::string&, bool) override { return ANSWER_NO; }
    bool chooseFileToOpen(const std::string&, std::string*, std::string*) override { return false; }
    bool chooseFileToSave(std::string*, int*) override { return false; }
    void showError(const std::string& message, const std::string&) override { ADD_FAILURE() << message; }
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    bool chooseLayoutFile(const std::string&, const std::string&, bool, std::string*) override { return false; }
};

class ScriptedPublishPrompt : public GUI::PublishPrompt
{
public:
    int answer = BUTTON_CANCEL;
    std::vector<std::string> questions;

    int askYesNoCancel(const std::string& message, const std::string&, const std::string&, const std::string&,
                       const std::string&) override
    {
        questions.push_back(message);
        return answer;
    }
    int askYesNoWithCheckBox(const std::string& message, const std::string&, const std::string&, bool*) override
    {
        questions.push_back(message);
        return BUTTON_NO;
    }
    void showError(const std::string& message, const std::string&) override { ADD_FAILURE() << message; }
};

/// Encodes what it is given, as a handler would send it.
class RecordingHandler : public GUI::PublishImageOnlineHandler
{
public:
    RecordingHandler() : PublishImageOnlineHandler("Record", "Record", "Record") {}
    int publishImage(const std::shared_ptr<ProcessingEngine::Image>& image, const std::string& name,
                     wxWindow* parent) override
    {
        const auto file = GUI::encodeImageForPublishing(90, image);
        const GUI::EncodedBytes bytes = GUI::getEncodedBytes(*file);
        wxMemoryInputStream stream(bytes.data, bytes.length);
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

/// A 160 x 120 picture: a gradient with a red patch in the middle.
wxString writePhoto()
{
    wxImage image(160, 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
        {
            const bool patch = x >= 60 && x < 100 && y >= 40 && y < 80;
            image.SetRGB(x, y, patch ? 200 : 40 + x, patch ? 30 : 60 + y, 100);
        }
    const wxString path = wxFileName::CreateTempFileName("lumaret-publish") + ".png";
    image.SaveFile(path, wxBITMAP_TYPE_PNG);
    return path;
}

class PublishWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        configFolder = wxFileName::CreateTempFileName("lumaret-config");
        wxRemoveFile(configFolder);
        wxFileName::Mkdir(configFolder);
        wxSetEnv("XDG_CONFIG_HOME", configFolder);
        photo = writePhoto();
        window = new LumaretWindow("Lumaret", wxSize(900, 700), std::make_shared<QuietPrompt>(), publishPrompt,
                                   std::make_shared<GUI::OnlineSettings>(std::make_shared<GUI::MemorySettingsStore>()));
        ASSERT_TRUE(GUITest::showAndWait(window));
    }

    void openPhoto()
    {
        window->openImageAfterFirstPaint(photo.utf8_string());
        ASSERT_TRUE(GUITest::waitFor([this] { return window->getProject()->isImageOpen(); }, 10000));
    }

    void TearDown() override
    {
        if (window)
            window->Destroy();
        GUITest::pumpEvents();
        wxRemoveFile(photo);
        wxFileName::Rmdir(configFolder, wxPATH_RMDIR_RECURSIVE);
        while (GUI::globalUndoStack.discardLastAction())
        {
        }
    }

    wxString configFolder;
    wxString photo;
    std::shared_ptr<ScriptedPublishPrompt> publishPrompt = std::make_shared<ScriptedPublishPrompt>();
    LumaretWindow* window = nullptr;
};

} // namespace

TEST_F(PublishWindowFixture, ShareSubmenuAndToolFollowTheOpenImage)
{
    wxMenuItem* share = window->getShareMenuItem();
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->GetItemLabelText(), "Share Online");
    EXPECT_EQ(share->GetHelp(), "Upload images to social media");
    ASSERT_NE(share->GetSubMenu(), nullptr);
    ASSERT_EQ(share->GetSubMenu()->GetMenuItemCount(), 1u);
    EXPECT_EQ(share->GetSubMenu()->FindItemByPosition(0)->GetItemLabelText(), "Email");
    ASSERT_NE(window->getShareTool(), nullptr);
    const int toolId = window->getShareTool()->GetId();

    EXPECT_FALSE(share->IsEnabled());
    EXPECT_FALSE(window->getFileToolBar()->GetToolEnabled(toolId));
    openPhoto();
    EXPECT_TRUE(share->IsEnabled());
    EXPECT_TRUE(window->getFileToolBar()->GetToolEnabled(toolId));
    ASSERT_TRUE(window->getProject()->close(true));
    window->updateMenuState();
    EXPECT_FALSE(share->IsEnabled());
    EXPECT_FALSE(window->getFileToolBar()->GetToolEnabled(toolId));
}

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
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        window->getProject()->setScale(false, true, row.scale);
        publishPrompt->questions.clear();
        publishPrompt->answer = row.answer;
        auto handler = std::make_shared<RecordingHandler>();
        window->publishImageRequested(window->getShareOnline(), handler);
        EXPECT_EQ(publishPrompt->questions.size(), row.asked ? 1u : 0u);
        if (row.published == wxSize(0, 0))
        {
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
        const int cx = picture.GetWidth() / 2, cy = picture.GetHeight() / 2;
        EXPECT_GT(picture.GetRed(cx, cy), 170);
        EXPECT_LT(picture.GetGreen(cx, cy), 70);
        EXPECT_LT(picture.GetRed(1, 1), 80);
        // The project keeps its scale whatever was published.
        EXPECT_EQ(window->getProject()->getScale(), row.scale);
    }
}
