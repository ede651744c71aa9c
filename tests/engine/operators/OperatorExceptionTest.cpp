/*
 * Checks the two ways to build an OperatorException: from a code, which selects a fixed title, and
 * from a title given by the caller, which wins over the one the code would select.
 */
#include "engine/operators/OperatorException.h"

#include <gtest/gtest.h>

namespace
{
using ProcessingEngine::OperatorException;

// Code 1 has a title of its own, while 2 and 7 share the general one; the kind is the same for all
// three.
TEST(OperatorException, CodePicksTheStandardTitle)
{
    struct Row
    {
        int code;
        const char* title;
    };
    const Row rows[] = {
        {1, "An error occurred whilst using an operator. Please submit a bug report"},
        {2, "An unknown operator error occurred"},
        {7, "An unknown operator error occurred"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        const OperatorException e(row.code, "Array index out of bounds");
        EXPECT_EQ(e.getTitle(), row.title);
        EXPECT_EQ(e.getDetails(), "Array index out of bounds");
        EXPECT_EQ(e.getCode(), row.code);
        EXPECT_EQ(e.getKind(), ET_UNKNOWN);
    }
}

TEST(OperatorException, OwnTitleIsKeptAndCopied)
{
    const OperatorException e("This operator does not provide a fast preview", "", 1);
    const OperatorException copy(e);
    EXPECT_EQ(copy.getTitle(), "This operator does not provide a fast preview");
    EXPECT_FALSE(copy.hasDetails());
    EXPECT_EQ(copy.getCode(), 1);
}
} // namespace
