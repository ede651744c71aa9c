/*
 * Checks gcd and trimTrailingZeros against tables of worked values, and gcd also against std::gcd
 * on a grid of small numbers. The tests share no state.
 */
#include "GUI/common/wx/NumberHelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace
{

TEST(NumberHelpers, Gcd_MatchesWorkedValues)
{
    struct Row
    {
        const char* name;
        uint32_t a, b, expected;
    };
    // A zero operand yields the other one, and two zeros yield zero. For 1920 and 1080 the
    // remainders run 840, 240, 120, 0, giving 120. The last two rows reach the top bit of
    // uint32_t.
    const Row rows[] = {
        {"both zero", 0, 0, 0},
        {"second zero", 7, 0, 7},
        {"first zero", 0, 7, 7},
        {"coprime", 3, 5, 1},
        {"VGA", 640, 480, 160},
        {"full HD", 1920, 1080, 120},
        {"power of two and odd", 1024, 769, 1},
        {"equal", 96, 96, 96},
        {"common factor of two only", 6, 4, 2},
        {"largest values", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"high powers of two", 0x80000000u, 0x40000000u, 0x40000000u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gcd(row.a, row.b), row.expected);
        EXPECT_EQ(gcd(row.b, row.a), row.expected);
    }
}

TEST(NumberHelpers, Gcd_AgreesWithEuclidOnSmallValues)
{
    // The range passes 128, so it takes in every power of two up to 2^7.
    for (uint32_t a = 0; a < 130; ++a)
        for (uint32_t b = 0; b < 130; ++b)
            ASSERT_EQ(gcd(a, b), std::gcd(a, b)) << a << ", " << b;
}

TEST(NumberHelpers, TrimTrailingZeros_RemovesZerosAfterThePointOnly)
{
    struct Row
    {
        const char* input;
        const char* expected;
    };
    // Without a point nothing is cut, so "100" stays; a point left bare goes too, turning "2.00"
    // into "2" and ".0" into an empty string.
    const Row rows[] = {
        {"1.50", "1.5"}, {"2.00", "2"},        {"5.", "5"},    {"0.05", "0.05"}, {"100", "100"}, {"", ""},
        {"0.000", "0"},  {"10.0100", "10.01"}, {"1.5", "1.5"}, {".0", ""},       {"4.000", "4"}, {"120", "120"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.input);
        wxString text = row.input;
        GUI::trimTrailingZeros(text);
        EXPECT_EQ(text, row.expected);
    }
}

} // namespace
