/*
 * Checks that stock mouse pointers are shared per type and that types outside the table are
 * refused.
 */
#include "GUI/gestures/GEMousePointer.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

using namespace GUI;

TEST(GEMousePointer, GetStockPointer_SharesOneObjectPerType)
{
    EXPECT_EQ(GEMousePointer::getStockPointer(5), GEMousePointer::getStockPointer(5));
    EXPECT_NE(GEMousePointer::getStockPointer(5), GEMousePointer::getStockPointer(28));
    EXPECT_EQ(GEMousePointer::getStockPointer(28)->getType(), 28);
}

TEST(GEMousePointer, Types_RefuseValuesOutsideTheTable)
{
    // 28 is accepted above, so 0 and 29 probe just beyond the ends.
    for (int type : {0, -3, 29}) {
        SCOPED_TRACE(type);
        try {
            GEMousePointer::getStockPointer(type);
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
            EXPECT_EQ(e.getDetails(), "Invalid mouse pointer type");
        }
        // The constructor must refuse the same values as the stock lookup.
        EXPECT_THROW(GEMousePointer pointer(type), Exception);
    }
}
