/*
 * Checks a table of window and image sizes against the scale and offsets that show the whole
 * image, centred, in the window.
 */
#include "GUI/display/SimpleImagePreviewFit.h"

#include <gtest/gtest.h>

TEST(SimpleImagePreviewFit, FitsTheWholeImageCentred)
{
    struct Row
    {
        const char* name;
        int w, h;
        long long iw, ih;
        double scale, offsetX, offsetY;
    };
    // The smaller side ratio is the scale, and half the leftover the offset: 400 x 300 in 200 x
    // 200 gives 0.5, shown 200 x 150, so offsetY is 25.
    const Row rows[] = {
        {"wide image", 200, 200, 400, 300, 0.5, 0.0, 25.0},
        {"tall image", 200, 200, 300, 400, 0.5, 25.0, 0.0},
        {"same shape", 200, 100, 50, 25, 4.0, 0.0, 0.0},
        {"width 0 counts as 1", 200, 200, 0, 100, 2.0, 99.0, 0.0},
        {"empty window counts as 1 x 1", 0, 0, 10, 20, 0.05, 0.25, 0.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const GUI::SimpleImagePreviewFit fit = GUI::calcSimpleImagePreviewFit(row.w, row.h, row.iw, row.ih);
        EXPECT_DOUBLE_EQ(fit.scale, row.scale);
        EXPECT_DOUBLE_EQ(fit.offsetX, row.offsetX);
        EXPECT_DOUBLE_EQ(fit.offsetY, row.offsetY);
    }
}
