/*
 * Checks how the ticks on the problem-choice page decide which wizard pages follow. Ticks go in
 * through setTicked, which also keeps "not sure" and the three faults from being ticked together,
 * and chain turns the resulting state into a list of pages that ends with the final page.
 */
#include "GUI/wizard/WizardProblemChoice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using GUI::WizardProblemChoice;
using Page = WizardProblemChoice::Page;

constexpr Page E = WizardProblemChoice::PAGE_EXPOSURE;
constexpr Page C = WizardProblemChoice::PAGE_COLOUR_CORRECTION;
constexpr Page S = WizardProblemChoice::PAGE_SATURATION;
constexpr Page F = WizardProblemChoice::PAGE_FINAL;

TEST(WizardProblemChoice, ChainsThePagesTheTicksCallFor)
{
    struct Row
    {
        const char* name;
        // The order matters, because a later tick can clear earlier ones.
        std::vector<int> ticks; // clicked in this order
        std::vector<Page> chain;
    };
    // Pages come in a fixed order whatever the order of the ticks: tint before exposure still
    // gives E, C, F. With no fault ticked, the chain holds every page.
    const Row rows[] = {
        {"nothing ticked", {}, {E, C, S, F}},
        {"dull only", {WizardProblemChoice::PROBLEM_DULL}, {S, F}},
        {"dark and tinted", {WizardProblemChoice::PROBLEM_TINT, WizardProblemChoice::PROBLEM_EXPOSURE}, {E, C, F}},
        {"not sure after two",
         {WizardProblemChoice::PROBLEM_EXPOSURE, WizardProblemChoice::PROBLEM_DULL,
          WizardProblemChoice::PROBLEM_NOT_SURE},
         {E, C, S, F}},
        {"a fault after not sure", {WizardProblemChoice::PROBLEM_NOT_SURE, WizardProblemChoice::PROBLEM_TINT}, {C, F}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WizardProblemChoice choice;
        for (int tick : row.ticks)
            choice.setTicked(tick, true);
        EXPECT_EQ(choice.chain(), row.chain);
    }
}

TEST(WizardProblemChoice, NotSureAndTheFaultsExcludeEachOther)
{
    WizardProblemChoice choice;
    choice.setTicked(WizardProblemChoice::PROBLEM_EXPOSURE, true);
    choice.setTicked(WizardProblemChoice::PROBLEM_DULL, true);
    choice.setTicked(WizardProblemChoice::PROBLEM_NOT_SURE, true);
    EXPECT_FALSE(choice.isTicked(WizardProblemChoice::PROBLEM_EXPOSURE));
    EXPECT_FALSE(choice.isTicked(WizardProblemChoice::PROBLEM_DULL));
    EXPECT_TRUE(choice.isTicked(WizardProblemChoice::PROBLEM_NOT_SURE));

    choice.setTicked(WizardProblemChoice::PROBLEM_TINT, true);
    EXPECT_FALSE(choice.isTicked(WizardProblemChoice::PROBLEM_NOT_SURE));

    // Unticking changes nothing else.
    choice.setTicked(WizardProblemChoice::PROBLEM_DULL, true);
    choice.setTicked(WizardProblemChoice::PROBLEM_TINT, false);
    EXPECT_TRUE(choice.isTicked(WizardProblemChoice::PROBLEM_DULL));
    EXPECT_FALSE(choice.isTicked(WizardProblemChoice::PROBLEM_NOT_SURE));

    // Indices outside the four are ignored.
    choice.setTicked(7, true);
    EXPECT_FALSE(choice.isTicked(7));
}

TEST(WizardProblemChoice, LeavesOutPagesTheWizardDoesNotHave)
{
    WizardProblemChoice choice;
    // The flags say which of the exposure, colour and saturation pages exist, in that order; here
    // the colour page is missing.
    EXPECT_EQ(choice.chain({true, false, true}), (std::vector<Page>{E, S, F}));
    choice.setTicked(WizardProblemChoice::PROBLEM_TINT, true);
    // Tint calls for the missing colour page alone. The chain shrinks to the final page and does
    // not fall back to the pages that exist.
    EXPECT_EQ(choice.chain({true, false, true}), (std::vector<Page>{F}));
}

} // namespace
