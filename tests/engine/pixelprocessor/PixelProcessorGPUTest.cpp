/*
 * Runs two static functions of PixelProcessorGPU on tables of cases, without ever building an
 * operator. Link logs go into isEmulatedInSoftware, which has to answer true once the text
 * mentions software. A source and a list of character ranges go into spliceFrozenLiterals, which
 * has to swap each range for its new text and copy everything between. The ranges must ascend and
 * lie inside the source, otherwise the call throws.
 */
#include "engine/pixelprocessor/PixelProcessorGPU.h"

#include "engine/pixelprocessor/PixelProcessorException.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The parts of the GPU program operator that need no OpenGL: the refusal of
// a link that the driver would run in software, and the rewriting of a kept
// source with new frozen values.

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

TEST(PixelProcessorGPU, RefusesLinkLogsThatMentionSoftware)
{
    struct Row
    {
        const char* name;
        const char* log;
        bool refused;
    };
    // The whole word "software" separates the refused rows from the others: "soft clipping" has to
    // pass, and so does a log that reports nothing.
    const Row rows[] = {
        {"empty log", "", false},
        {"our own log layout, nothing reported", "Shader Logs\n:\n\n:\n", false},
        {"hardware link", "Fragment shader(s) linked, vertex shader(s) linked.\n", false},
        {"software fallback",
         "Link successful. The GLSL fragment shader will run in software due to the GLSL "
         "fragment shader exceeding the hardware resources.\n",
         true},
        {"word inside a longer log",
         "Vertex shader(s) linked, fragment shader(s) linked.\nWARNING: software "
         "rendering path chosen\nShader Logs\n",
         true},
        {"similar word only", "soft clipping of colour values\n", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PixelProcessorGPU::isEmulatedInSoftware(row.log), row.refused);
    }
}

TEST(PixelProcessorGPU, SplicesFrozenValuesIntoTheKeptSource)
{
    // Positions as the generator records them: each literal's first character
    // and the character after it.
    const std::string kept = "const int o3 = 5;\nconst vec2 o4 = vec2(1, 2);\nvoid main();\n";
    // This gives 15, so the range 15 to 16 covers just the digit. Searching for "vec2(" with its
    // bracket skips the type name in the declaration, and vecEnd is the semicolon, one past the
    // closing bracket.
    const std::streamoff five = kept.find('5');
    const std::streamoff vecStart = kept.find("vec2(");
    const std::streamoff vecEnd = kept.find(";\nvoid");

    struct Row
    {
        const char* name;
        std::vector<PixelProcessorGPU::FrozenLiteral> literals;
        std::string expected;
    };
    // Ranges count in the kept source, not in the growing result. In the last row "x" replaces the
    // five characters of "const", yet the second range still starts at 5 and removes " int", which
    // leaves "xy o3".
    const Row rows[] = {
        {"no literal", {}, kept},
        {"one literal", {{five, five + 1, "12"}}, "const int o3 = 12;\nconst vec2 o4 = vec2(1, 2);\nvoid main();\n"},
        {"two literals, the text between kept",
         {{five, five + 1, "0"}, {vecStart, vecEnd, "vec2(-3, 0.25)"}},
         "const int o3 = 0;\nconst vec2 o4 = vec2(-3, 0.25);\nvoid main();\n"},
        {"adjacent literals", {{0, 5, "x"}, {5, 9, "y"}}, "xy o3 = 5;\nconst vec2 o4 = vec2(1, 2);\nvoid main();\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PixelProcessorGPU::spliceFrozenLiterals(kept, row.literals), row.expected);
    }
}

TEST(PixelProcessorGPU, RefusesFrozenLiteralsOutOfOrder)
{
    const std::string kept = "const int o3 = 5;\nconst int o4 = 6;\n";
    const char* const inversion = "String stream position inversion. This should never happen.";
    struct Row
    {
        const char* name;
        std::vector<PixelProcessorGPU::FrozenLiteral> literals;
    };
    // The source has 36 characters, with its digits at 15 and 33. The rows fail because 10 lies
    // before the previous end 16, 15 before 34, an end of 15 before its own start 16, and 60
    // beyond 36.
    const Row rows[] = {
        {"second starts before the first ends", {{15, 16, "1"}, {10, 20, "2"}}},
        {"second listed before the first", {{33, 34, "1"}, {15, 16, "2"}}},
        {"end before start", {{16, 15, "1"}}},
        {"past the end of the source", {{30, 60, "1"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectPPError([&] { PixelProcessorGPU::spliceFrozenLiterals(kept, row.literals); }, PPE_UNKNOWN_ERROR,
                      inversion);
    }
}
} // namespace
