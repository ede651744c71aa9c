// Publishing's question with a check box as the toolkit shows it, answered
// as a person answers it: a key pressed through the X server (XTest), a
// click on a button through the system's pointer, or the close box.

#include "GUI/publish/wx/WxPublishPrompt.h"

#include "support/GUITestHarness.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using GUI::PublishPrompt;

namespace
{

/// Runs `act` once on the question, from a timer of the question's own
/// modal loop, as soon as it is on screen with the keyboard focus in it.
class WhenAsked : public wxTimer
{
public:
    explicit WhenAsked(std::function<void(wxDialog*)> act) : act(std::move(act)) { Start(20); }

    void Notify() override
    {
        wxDialog* question = nullptr;
        for (wxWindow* top : wxTopLevelWindows) {
            auto* dialog = wxDynamicCast(top, wxDialog);
            if (dialog && dialog->IsModal() && dialog->IsShownOnScreen())
                question = dialog;
        }
        if (!question)
            return;
        wxWindow* focus = wxWindow::FindFocus();
        if (!focus || wxGetTopLevelParent(focus) != question) {
            if (!focusAsked) {
                question->Raise();
                question->SetFocus();
                focusAsked = true;
            }
            return;
        }
        Stop();
        act(question);
    }

private:
    std::function<void(wxDialog*)> act;
    bool focusAsked = false;
};

void clickButton(wxDialog* question, int id)
{
    wxWindow* button = question->FindWindow(id);
    ASSERT_NE(button, nullptr);
    const wxRect rect = button->GetScreenRect();
    wxUIActionSimulator input;
    input.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    input.MouseClick();
}

// Esc and the close box answer neither Yes nor No (the toolkit on its own
// took both for Yes); the two buttons still answer as they say.
TEST(WxPublishPromptGUITest, TheResizeQuestionsWaysOut)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "publish");
    ASSERT_TRUE(GUITest::showAndWait(frame));
    GUI::WxPublishPrompt prompt(frame);

    const struct
    {
        const char* way;
        std::function<void(wxDialog*)> act;
        int answer;
    } rows[] = {
        {"Esc", [](wxDialog*) { wxUIActionSimulator().Char(WXK_ESCAPE); }, PublishPrompt::BUTTON_CANCEL},
        {"close box", [](wxDialog* question) { question->Close(); }, PublishPrompt::BUTTON_CANCEL},
        {"Yes", [](wxDialog* question) { clickButton(question, wxID_YES); }, PublishPrompt::BUTTON_YES},
        {"No", [](wxDialog* question) { clickButton(question, wxID_NO); }, PublishPrompt::BUTTON_NO},
    };
    GUITest::RealModalDialogs realDialogs;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.way);
        WhenAsked whenAsked(row.act);
        bool ticked = true;
        const int answer =
            prompt.askYesNoWithCheckBox("Would you like to scale down the image for easy viewing in an email?",
                                        "Resize Image to Suit Email?", "Don't ask this again.", &ticked);
        EXPECT_EQ(answer, row.answer);
        EXPECT_FALSE(ticked);
        GUITest::pumpEvents();
    }
    frame->Destroy();
    GUITest::pumpEvents();
}

} // namespace
