#include "GUI/project/wx/WxImageProjectPrompt.h"

#include "GUI/project/ImageSaveFormats.h"
#include "support/GUITestHarness.h"

#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/filename.h>
#include <wx/testing.h>

#include <gtest/gtest.h>

#include <string>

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
                           Row{wxID_CANCEL, ImageProjectPrompt::ANSWER_CANCEL}}) {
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
    wxTEST_DIALOG(chosen = prompt.chooseFileToSave("", &path, &filter),
                  wxExpectDismissableModal<wxFileDialog>(wxID_CANCEL));
    EXPECT_FALSE(chosen);
    chosen = true;
    wxTEST_DIALOG(chosen = prompt.chooseFileToOpen("/tmp/x.jpg", &path, &name),
                  wxExpectDismissableModal<wxFileDialog>(wxID_CANCEL));
    EXPECT_FALSE(chosen);
    EXPECT_EQ(path, "unchanged");
    EXPECT_EQ(filter, -1);
}

/// Answers a file dialog through the toolkit's test hook: notes the file
/// name and the filter the dialog offers, then chooses `path`.
class ChooseInDialog : public wxExpectModal<wxFileDialog>
{
public:
    ChooseInDialog(const wxString& path, wxString* offered, int* offeredFilter)
        : wxExpectModal<wxFileDialog>(path), offered(offered), offeredFilter(offeredFilter)
    {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        *offered = dialog->GetFilename();
        *offeredFilter = dialog->GetFilterIndex();
        return wxExpectModal<wxFileDialog>::OnInvoked(dialog);
    }

private:
    wxString* offered;
    int* offeredFilter;
};

// The name the image's last save wrote is offered whole, with the type it
// was written in: Enter writes the same file again, and the name and the
// type agree however the person changes either (an offer without its
// extension made "e.webp.jpg" offer "e.webp", and the next save
// "e.webp.bmp"). The dialog's own memory of the last name is never offered:
// after another photo was opened it names the old one.
TEST_F(PromptFrame, SaveDialog_OffersTheSuggestedNameWithItsType)
{
    const wxString folder = wxFileName::GetTempDir();
    WxImageProjectPrompt prompt(frame);
    std::string path;
    wxString offered;
    int offeredFilter = -2;
    bool chosen = false;
    // (The path itself is not read back here: GTK reports it only from a
    // dialog that was on screen.)
    const struct
    {
        const char* suggested;
        int filter; // asked for; -1: the dialog's own
        const char* chosen;
        const char* offered;
        int offeredFilter;
    } rows[] = {
        {"", -1, "edit1.jpg", "", GUI::ImageSaveFormats::kJPEGIndex},
        {"edit1.png", 8, "edit1.png", "edit1.png", 8},
        {"e.webp.jpg", 4, "x.png", "e.webp.jpg", 4},
        {"", -1, "y.png", "", 8}, // the dialog keeps the type of the last name chosen
        {"Été.tiff", 11, "z.png", "Été.tiff", 11},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.chosen);
        int filter = row.filter;
        wxTEST_DIALOG(chosen = prompt.chooseFileToSave(row.suggested, &path, &filter),
                      ChooseInDialog(folder + "/" + row.chosen, &offered, &offeredFilter));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(offered, wxString::FromUTF8(row.offered));
        EXPECT_EQ(offeredFilter, row.offeredFilter);
    }
}

} // namespace

namespace
{
/// Cancels a file dialog, noting which one it was.
class NoteAndCancel : public wxExpectDismissableModal<wxFileDialog>
{
public:
    explicit NoteAndCancel(wxFileDialog** shown) : wxExpectDismissableModal<wxFileDialog>(wxID_CANCEL), shown(shown) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override
    {
        *shown = dialog;
        return wxExpectDismissableModal<wxFileDialog>::OnInvoked(dialog);
    }

private:
    wxFileDialog** shown;
};

// Each file chooser, built at its first use, is kept for the next (so it
// remembers its folder and filter); the two are separate dialogs.
TEST_F(PromptFrame, Choosers_AreKeptFromOneUseToTheNext)
{
    WxImageProjectPrompt prompt(frame);
    std::string path;
    std::string name;
    int filter = -1;
    wxFileDialog* firstSave = nullptr;
    wxFileDialog* secondSave = nullptr;
    wxFileDialog* firstOpen = nullptr;
    wxFileDialog* secondOpen = nullptr;
    wxTEST_DIALOG(prompt.chooseFileToSave("", &path, &filter), NoteAndCancel(&firstSave));
    wxTEST_DIALOG(prompt.chooseFileToSave("", &path, &filter), NoteAndCancel(&secondSave));
    wxTEST_DIALOG(prompt.chooseFileToOpen("", &path, &name), NoteAndCancel(&firstOpen));
    wxTEST_DIALOG(prompt.chooseFileToOpen("", &path, &name), NoteAndCancel(&secondOpen));
    ASSERT_NE(firstSave, nullptr);
    ASSERT_NE(firstOpen, nullptr);
    EXPECT_EQ(secondSave, firstSave);
    EXPECT_EQ(secondOpen, firstOpen);
    EXPECT_NE(firstOpen, firstSave);
}
} // namespace
