/*
 * These tests check the table of built-in shader functions and the static check that matches a
 * call's operands against it. A function is identified by its position in the table, so the tests
 * look up ids by name where they can and pin a few positions explicitly. A function may have more
 * than one list of operand types, and a call passes when one of them fits. Refused calls are
 * compared by error kind and message, which also fixes the operand that gets reported.
 */
#include "engine/pixelprocessor/PPBuiltInFunctionCall.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PixelProcessor.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
using namespace ProcessingEngine;
using LumaretTest::expectPPError;

class PPBuiltInFunctionCallTest : public ::testing::Test
{
protected:
    std::shared_ptr<PixelProcessor> program = std::make_shared<PixelProcessor>(1, 1);

    std::shared_ptr<PPDataReadAccessor> vec(int length, int elementType)
    {
        return std::make_shared<PPVectorVariable>(program.get(), length, elementType)->createReadAccessor();
    }
    std::shared_ptr<PPDataReadAccessor> floatScalar()
    {
        return std::make_shared<PPScalarConstant>(1.0f, program.get());
    }

    // The search returns -1 for a name that is not in the table. The validity check refuses that
    // id, so a misspelt name in a row makes the test fail instead of silently testing another
    // function.
    static int idOf(const std::string& name)
    {
        for (int id = 0; id < kNumBuiltInFunctions; ++id) {
            if (PPBuiltInFunctionCall::getFunctionName(id) == name)
                return id;
        }
        return -1;
    }
};

TEST_F(PPBuiltInFunctionCallTest, TableKeepsTheGroupsInOrder)
{
    // The size is asserted first because the last position looked up below is 44, the final entry
    // of a table of 45. Inserting a function anywhere but at the end shifts the ids after it.
    ASSERT_EQ(builtInFunctionTable.size(), 45u);
    const std::pair<int, const char*> spots[] = {{0, "sin"},    {7, "degrees"},  {8, "pow"},    {14, "inversesqrt"},
                                                 {17, "clamp"}, {26, "step"},    {27, "cross"}, {35, "matrixCompMult"},
                                                 {36, "all"},   {44, "notEqual"}};
    for (const auto& spot : spots) {
        SCOPED_TRACE(spot.second);
        EXPECT_EQ(PPBuiltInFunctionCall::getFunctionName(spot.first), spot.second);
    }
}

TEST_F(PPBuiltInFunctionCallTest, AcceptedCalls)
{
    struct Row
    {
        const char* name;
        const char* function;
        PPBuiltInFunctionCall::OperandList operands;
    };
    // The rows cover the different ways a call can match. For max, two equal vectors fit the first
    // list, and a vector with a float fits only the second. An open operand type does not tie
    // later operands to the first, so pow takes a vector with a scalar. For atan, both one and two
    // operands are valid.
    const Row rows[] = {
        {"max of a vector and a float (second list)", "max", {vec(3, PPET_FLOAT), floatScalar()}},
        {"max of two vectors (first list)", "max", {vec(3, PPET_FLOAT), vec(3, PPET_FLOAT)}},
        {"lessThan of int vectors", "lessThan", {vec(4, PPET_INT), vec(4, PPET_INT)}},
        {"pow of a vector and a scalar: open specs bind nothing", "pow", {vec(3, PPET_FLOAT), floatScalar()}},
        {"all of a bool vec3", "all", {vec(3, PPET_BOOL)}},
        {"atan with one operand", "atan", {floatScalar()}},
        {"atan with two operands", "atan", {floatScalar(), floatScalar()}},
        {"matrixCompMult takes anything", "matrixCompMult", {vec(2, PPET_BOOL), floatScalar()}},
        {"mix with a float weight", "mix", {vec(4, PPET_FLOAT), vec(4, PPET_FLOAT), floatScalar()}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NO_THROW(PPBuiltInFunctionCall::assertOperandsValid(idOf(row.function), row.operands));
    }
}

TEST_F(PPBuiltInFunctionCallTest, RefusedCalls)
{
    struct Row
    {
        const char* name;
        int id;
        PPBuiltInFunctionCall::OperandList operands;
        // Bad operands are reported as PPE_COMPILATION_FAILED, while an id outside the table is
        // PPE_UNKNOWN_ERROR.
        int kind;
        std::string details;
    };
    // When no list fits, the mismatch described is the one from the first list, as lessThan shows.
    // Operands are counted from 0, and for cross the first one fixes the type: vec3 is bound by
    // operand 0, so the vec4 in operand 1 is the one reported. The ids 45 and -1 lie just beyond
    // either end of the valid range 0 to 44.
    const Row rows[] = {
        {"lessThan of mixed vectors reports the first list",
         idOf("lessThan"),
         {vec(4, PPET_INT), vec(4, PPET_FLOAT)},
         PPE_COMPILATION_FAILED,
         "Incorrect type for operand 0 in a call tolessThan. Operand should have been of type vec-1 but was of type "
         "ivec4 instead."},
        {"all of a bool vec4",
         idOf("all"),
         {vec(4, PPET_BOOL)},
         PPE_COMPILATION_FAILED,
         "Incorrect type for operand 0 in a call toall. Operand should have been of type bvec3 but was of type bvec4 "
         "instead."},
        {"cross binds the first operand's type",
         idOf("cross"),
         {vec(3, PPET_FLOAT), vec(4, PPET_FLOAT)},
         PPE_COMPILATION_FAILED,
         "Incorrect type for operand 1 in a call tocross. Operand should have been of type vec3 but was of type vec4 "
         "instead."},
        {"atan with three operands",
         idOf("atan"),
         {floatScalar(), floatScalar(), floatScalar()},
         PPE_COMPILATION_FAILED,
         "An invalid number of operands for a call toatan"},
        {"mix with two operands",
         idOf("mix"),
         {floatScalar(), floatScalar()},
         PPE_COMPILATION_FAILED,
         "An invalid number of operands for a call tomix"},
        {"id 45",
         45,
         {},
         PPE_UNKNOWN_ERROR,
         "An unknown function ID was passed to ProcessingEngine::PPBuiltInFunctionCall::assertOperandsValid"},
        {"id -1",
         -1,
         {},
         PPE_UNKNOWN_ERROR,
         "An unknown function ID was passed to ProcessingEngine::PPBuiltInFunctionCall::assertOperandsValid"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectPPError([&] { PPBuiltInFunctionCall::assertOperandsValid(row.id, row.operands); }, row.kind, row.details);
    }
    // The name lookup checks its id separately and puts its own function name in the message, so
    // it needs a case of its own.
    expectPPError([] { PPBuiltInFunctionCall::getFunctionName(45); }, PPE_UNKNOWN_ERROR,
                  "An unknown function ID was passed to ProcessingEngine::PPBuiltInFunctionCall::getFunctionName");
}
} // namespace
