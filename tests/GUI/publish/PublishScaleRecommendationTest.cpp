/*
 * Checks the question asked before a scaled image is published. A prompt that records its
 * questions is passed to askPublishScaleRecommendation; the tests then compare the returned button
 * and the full wording. An unscaled image must get its result without a question.
 */
#include "GUI/publish/PublishScaleRecommendation.h"

#include "GUI/publish/PublishPrompt.h"
#include "support/AnsweringCommonPrompt.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/// Answers the recommendation with `answer` and records what was asked;
/// any other question or an error fails.
class RecordingPrompt : public TestSupport::AnsweringCommonPrompt<GUI::PublishPrompt>
{
public:
    RecordingPrompt()
    {
        // Set in the body because inherited members can't stand in this class's initialiser list.
        unscriptedFails = true;
        errorsFail = true;
    }
    int answer = BUTTON_NO;
    std::vector<std::string> asked;

    int askYesNoCancelLabelled(const std::string& message, const std::string& caption, const std::string& yes,
                               const std::string& no, const std::string& cancel) override
    {
        // All texts are joined into one string, so a single comparison covers the wording, the
        // caption and the order of the buttons.
        asked.push_back(caption + "|" + message + "|" + yes + "|" + no + "|" + cancel);
        return answer;
    }
    int askYesNoWithCheckBox(const std::string&, const std::string&, const std::string&, bool*) override
    {
        // ADD_FAILURE marks the test as failed but goes on, which a function that must return a
        // value needs; FAIL would not compile here.
        ADD_FAILURE() << "unexpected question";
        return BUTTON_NO;
    }
};

} // namespace

TEST(PublishScaleRecommendation, Unscaled_AsksNothing)
{
    RecordingPrompt prompt;
    // The result is 2 although the prompt was not used.
    EXPECT_EQ(GUI::askPublishScaleRecommendation(prompt, 1.0), 2);
    EXPECT_TRUE(prompt.asked.empty());
}

TEST(PublishScaleRecommendation, Scaled_AsksWithThePercentageAndReturnsTheButton)
{
    // The percentage is rounded to the nearest whole number: 1/3 gives 33, and 2/3 = 66.67 gives
    // 67 where cutting off would give 66.
    const struct
    {
        double scale;
        const char* percent;
        int answer;
    } rows[] = {{1.0 / 3.0, "33%", GUI::PublishPrompt::BUTTON_YES},
                {2.0 / 3.0, "67%", GUI::PublishPrompt::BUTTON_NO},
                {2.0, "200%", GUI::PublishPrompt::BUTTON_CANCEL},
                {0.5, "50%", GUI::PublishPrompt::BUTTON_NO}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.percent);
        RecordingPrompt prompt;
        prompt.answer = row.answer;
        // The button comes back unchanged, whichever of the three was pressed.
        EXPECT_EQ(GUI::askPublishScaleRecommendation(prompt, row.scale), row.answer);
        // ASSERT, because front() on an empty vector is undefined.
        ASSERT_EQ(prompt.asked.size(), 1u);
        // The percentage appears twice, in the message and in the label of the No button, and both
        // must agree.
        const std::string expected =
            std::string("Image Publishing Recommendation|The image is scaled to ") + row.percent +
            " of its original size.\nFor optimum quality, we recommend using unscaled images\nwhen publishing.\n\n"
            "Change to use no scaling (i.e., 100%)?|Yes|No, stick to " +
            row.percent + "|Cancel";
        EXPECT_EQ(prompt.asked.front(), expected);
    }
}
