/*
 * Builds the table of all swizzles at compile time and supplies the counting, comparison and range
 * checks for single ones. Each loop over a swizzle's entries, except the comparison, stops at the
 * first negative entry, which marks the end of the list.
 */
#include "engine/pixelprocessor/PPSwizzle.h"

#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
// Each `code` is read as a base-4 number, lowest digit first. For length 2, code 6 gives 6 % 4 = 2
// and then 1, so {2, 1} lands at position 4 + 6 = 10.
constexpr std::array<PPSwizzle, kSwizzleTableSize> buildSwizzleTable()
{
    std::array<PPSwizzle, kSwizzleTableSize> table{};
    int next = 0;
    for (int length = 1; length <= 4; ++length) {
        int combinations = 1;
        for (int i = 0; i < length; ++i)
            combinations *= 4;
        for (int code = 0; code < combinations; ++code) {
            // Starts with four -1 entries, so the positions beyond `length` already end the list.
            PPSwizzle swizzle;
            int rest = code;
            // The first index varies fastest.
            for (int position = 0; position < length; ++position) {
                swizzle.indices[position] = static_cast<int8_t>(rest % 4);
                rest /= 4;
            }
            table[next++] = swizzle;
        }
    }
    return table;
}
} // namespace

// The `extern` declaration in the header gives this constant external linkage; a `constexpr`
// without it would be local to this file.
constexpr std::array<PPSwizzle, kSwizzleTableSize> swizzleTable = buildSwizzleTable();

int PPSwizzle::getNumEntries() const
{
    for (int i = 0; i < 4; ++i) {
        if (indices[i] < 0)
            return i;
    }
    return 4;
}

int PPSwizzle::getVisibleCount(int vectorLength) const
{
    return isSet() ? getNumEntries() : vectorLength;
}

bool PPSwizzle::operator==(const PPSwizzle& other) const
{
    // Compares all four entries, even those after the end of the list, so {0, -1, 2} and {0}
    // differ although both show one element.
    for (int i = 0; i < 4; ++i) {
        if (indices[i] != other.indices[i])
            return false;
    }
    return true;
}

void checkSwizzleAgainstLength(const PPSwizzle& swizzle, int vectorLength)
{
    for (int i = 0; i < 4 && swizzle.indices[i] >= 0; ++i) {
        if (swizzle.indices[i] >= vectorLength)
            throw PixelProcessorException(PPE_COMPILATION_FAILED, "Swizzle indices exceed the vector length");
    }
}

int checkedVisibleCount(const PPSwizzle& swizzle, int vectorLength)
{
    checkSwizzleAgainstLength(swizzle, vectorLength);
    return swizzle.getVisibleCount(vectorLength);
}

void checkSwizzleIndices(const PPSwizzle& swizzle)
{
    // Does not depend on the vector's length: index 3 passes here even if the vector has two
    // elements.
    for (int i = 0; i < 4 && swizzle.indices[i] >= 0; ++i) {
        if (swizzle.indices[i] > 3)
            throw PixelProcessorException(
                PPE_COMPILATION_FAILED,
                "Indices out of bounds in a vector swizzle operation. The vector was of length4.");
    }
}
} // namespace ProcessingEngine
