#include "GUI/project/wx/WxImageProjectPrompt.h"

#include "GUI/project/ImageSaveFormats.h"
#include "support/GUITestHarness.h"

#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <gtest/gtest.h>

using GUI::ImageProjectPrompt;
using GUI::WxImageProjectPrompt;

namespace
{

class PromptFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "prompt");
        ASSERT_TRUE(GUITest::showAndWait(frame));
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
    }
    wxFrame* frame = nullptr;
};

TEST_F(PromptFrame, SaveDialog_OffersTheFormatsWithJPEGSelected)
{
    auto dialog = GUI::createSaveImageFileDialog(frame);
    EXPECT_EQ(dialog->GetMessage(), "Please choose the image file to save to");
    EXPECT_EQ(dialog->GetWildcard(), wxString(GUI::ImageSaveFormats::wildcard()));
    EXPECT_EQ(dialog->GetFilterIndex(), GUI::ImageSaveFormats::kJPEGIndex);
    EXPECT_TRUE(dialog->HasFlag(wxFD_OVERWRITE_PROMPT));
}

TEST_F(PromptFrame, Question_MapsTheButtonsToAnswers)
{
    WxImageProjectPrompt prompt(frame);
    struct Row
    {
        int button;
        ImageProjectPrompt::Answer answer;
    };
    for (const Row& row : {Row{wxID_YES, ImageProjectPrompt::ANSWER_YES}, Row{wxID_NO, ImageProjectPrompt::ANSWER_NO},
                           Row{wxID_CANCEL, ImageProjectPrompt::ANSWER_CANCEL}})
    {
        ImageProjectPrompt::Answer answer = ImageProjectPrompt::ANSWER_CANCEL;
        wxTEST_DIALOG(answer = prompt.askYesNoCancel("The current image has unsaved changes. Do you wish to save "
                                                     "it before closing?",
                                                     "Closing", true),
                      wxExpectModal<wxMessageDialog>(row.button));
        EXPECT_EQ(answer, row.answer);
    }
}

TEST_F(PromptFrame, Choosers_ReportCancel)
{
    // The file name a person picks cannot be scripted through GTK's chooser
    // without showing it; the project's own tests drive that part through a
    // scripted prompt.
    WxImageProjectPrompt prompt(frame);
    std::string path = "unchanged";
    std::string name = "unchanged";
    int filter = -1;
    bool chosen = true;
    wxTEST_DIALOG(chosen = prompt.chooseFileToSave(&path, &filter),
                  wxExpectDismissableModal<wxFileDialog>(wxID_CANCEL));
    EXPECT_FALSE(chosen);
    chosen = true;
    wxTEST_DIALOG(chosen = prompt.chooseFileToOpen("/tmp/x.jpg", &path, &name),
                  wxExpectDismissableModal<wxFileDialog>(wxID_CANCEL));
    EXPECT_FALSE(chosen);
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(filter, -1);
}

} // namespace
