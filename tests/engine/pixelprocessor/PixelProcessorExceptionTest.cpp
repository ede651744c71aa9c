/*
 * Checks that the kind given to a pixel processor exception selects its title, while the details
 * text is kept unchanged and the general error kind stays ET_UNKNOWN.
 */
#include "engine/pixelprocessor/PixelProcessorException.h"

#include <gtest/gtest.h>

namespace
{
using namespace ProcessingEngine;

TEST(PixelProcessorException, KindFixesTheTitleAndTheBaseKindIsUnknown)
{
    struct Row
    {
        int kind;
        const char* title;
    };
    const Row rows[] = {
        {PPE_OBJECT_ERROR, "An error occurred with pixel processor object"},
        {PPE_COMPILATION_FAILED, "Compilation of a image processing filter failed"},
        {PPE_UNKNOWN_ERROR, "An unknown pixel processor error occurred"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const PixelProcessorException e(row.kind, "Invalid operation index");
        // The getters are called on a copy, because a thrown exception may be copied and has to
        // keep its kind, title and details.
        const PixelProcessorException copy(e);
        EXPECT_EQ(copy.getTitle(), row.title);
        EXPECT_EQ(copy.getDetails(), "Invalid operation index");
        EXPECT_EQ(copy.getPPErrorType(), row.kind);
        EXPECT_EQ(copy.getKind(), ET_UNKNOWN);
    }
}
} // namespace
