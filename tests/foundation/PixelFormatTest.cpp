/*
 * Checks that the pixel format and element type enumerators equal OpenGL's own constants and that
 * the name functions spell them as the code does. Both tests walk a table of enumerator, number
 * and name.
 */
#include "foundation/PixelFormat.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace ProcessingEngine;

TEST(PixelFormat, EnumeratorsAreTheOpenGLValuesAndNameThemselves)
{
    struct Row
    {
        PixelFormat format;
        int glValue;
        const char* name;
    };
    // The last two rows have no enumerator: 0x1901 and -1 must still convert to int unchanged and
    // be named "Unknown", while 0 has a name of its own.
    const Row rows[] = {
        {PF_UNKNOWN, 0, "PF_UNKNOWN"},
        {PF_RGB, GL_RGB, "PF_RGB"},
        {PF_RGBA, GL_RGBA, "PF_RGBA"},
        {PF_GRAYSCALE, GL_LUMINANCE, "PF_GRAYSCALE"},
        {PF_BGR, GL_BGR, "PF_BGR"},
        {PF_BGRA, GL_BGRA, "PF_BGRA"},
        {static_cast<PixelFormat>(0x1901), 0x1901, "Unknown"},
        {static_cast<PixelFormat>(-1), -1, "Unknown"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<int>(row.format), row.glValue);
        // Wrapped in std::string so that the characters are compared, not the pointers.
        EXPECT_EQ(std::string(pixelFormatName(row.format)), row.name);
    }
}

TEST(PixelFormat, ElementTypesAreTheOpenGLValuesAndNameThemselves)
{
    struct Row
    {
        PixelElementType type;
        int glValue;
        const char* name;
    };
    // GL_BYTE to GL_FLOAT run from 0x1400 to 0x1406 and GL_DOUBLE is 0x140A, so a name lookup that
    // only tested the range's ends would fail on 0x1407.
    const Row rows[] = {
        {PET_UNKNOWN, 0, "PET_UNKNOWN"},
        {PET_INT8, GL_BYTE, "PET_INT8"},
        {PET_UINT8, GL_UNSIGNED_BYTE, "PET_UINT8"},
        {PET_INT16, GL_SHORT, "PET_INT16"},
        {PET_UINT16, GL_UNSIGNED_SHORT, "PET_UINT16"},
        {PET_INT32, GL_INT, "PET_INT32"},
        {PET_UINT32, GL_UNSIGNED_INT, "PET_UINT32"},
        {PET_FLOAT, GL_FLOAT, "PET_FLOAT"},
        {PET_DOUBLE, GL_DOUBLE, "PET_DOUBLE"},
        // GL_2_BYTES lies between the known types.
        {static_cast<PixelElementType>(0x1407), 0x1407, "Unknown"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(static_cast<int>(row.type), row.glValue);
        EXPECT_EQ(std::string(pixelElementTypeName(row.type)), row.name);
    }
}

} // namespace
