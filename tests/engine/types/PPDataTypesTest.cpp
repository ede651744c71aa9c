/*
 * Checks the element sizes and printed names of the pixel processor's data types, and the error
 * for an unknown element type. The cases are tables or short lists run in a loop, each under a
 * `SCOPED_TRACE`, so that a failure tells which entry it belongs to. No OpenGL context is set up.
 */
#include "engine/types/PPDataTypes.h"

#include "foundation/Exception.h"

#include <gtest/gtest.h>

namespace
{
using namespace ProcessingEngine;

TEST(PPDataTypes, ElementSizesInUniformsAndInConstants)
{
    struct Row
    {
        int elementType;
        int uniformSize;
        int constantSize;
    };
    // A bool takes 4 bytes in uniform storage but 1 byte in constant data.
    const Row rows[] = {{PPET_BOOL, 4, 1}, {PPET_INT, 4, 4}, {PPET_FLOAT, 4, 4}, {PPET_DOUBLE, 8, 8}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.elementType);
        EXPECT_EQ(getPPElementTypeSize(row.elementType), row.uniformSize);
        EXPECT_EQ(getPPConstantElementSize(row.elementType), row.constantSize);
    }
}

TEST(PPDataTypes, ElementSizeRefusesUnknownTypes)
{
    for (int elementType : {0, 5}) {
        SCOPED_TRACE(elementType);
        try {
            getPPElementTypeSize(elementType);
            // `FAIL` returns from the test, so if one value is accepted the remaining ones are not
            // tried.
            FAIL() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_UNKNOWN);
            EXPECT_EQ(e.getTitle(), "An unknown error occurred");
            EXPECT_EQ(e.getDetails(), "Invalid element type passed to ProcessingEngine::getPPElementTypeSize");
        }
    }
}

TEST(PPDataTypes, PrintedTypeNames)
{
    struct Row
    {
        int dataType, elementType, count;
        const char* printed;
    };
    // For a matrix, `count` is the total number of elements, not the side: 9 prints "mat3", 16
    // prints "mat4", and 6 is no square, hence "unknown matrix". A vector's count is printed as
    // given, even -1.
    const Row rows[] = {
        {PPDT_VECTOR, PPET_INT, 3, "ivec3"},
        {PPDT_VECTOR, PPET_FLOAT, 2, "vec2"},
        {PPDT_VECTOR, PPET_BOOL, 4, "bvec4"},
        {PPDT_VECTOR, PPET_DOUBLE, 3, "dvec3"},
        {PPDT_VECTOR, PPET_FLOAT, -1, "vec-1"},
        {PPDT_VECTOR, 0, 3, "unknown vector"},
        {PPDT_MATRIX, PPET_FLOAT, 9, "mat3"},
        {PPDT_MATRIX, PPET_INT, 16, "mat4"},
        {PPDT_MATRIX, PPET_FLOAT, 6, "unknown matrix"},
        {PPDT_SCALAR, PPET_BOOL, 1, "bool"},
        {PPDT_SCALAR, PPET_DOUBLE, 1, "double"},
        {PPDT_SCALAR, 7, 1, "unknown scalar"},
        {PPDT_SCALAR_OR_VECTOR, PPET_FLOAT, 3, "scalar or vector"},
        {PPDT_STRUCTURE, PPET_FLOAT, 3, "structure"},
        {9, PPET_FLOAT, 3, "unknown"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.printed);
        EXPECT_EQ(getPPTypeName(row.dataType, row.elementType, row.count), row.printed);
    }
}
} // namespace
