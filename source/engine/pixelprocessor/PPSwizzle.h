#pragma once

#include <array>
#include <cstdint>

namespace ProcessingEngine
{
/// The element selection of a vector accessor: four signed 8-bit element
/// indices (0 to 3). The list ends at the first negative entry; a swizzle
/// whose first entry is negative selects nothing of its own, so the accessor
/// shows the whole vector in its own order. Indices may repeat and come in any
/// order. Held by value: accessors copy the four bytes.
struct PPSwizzle
{
    /// No swizzle: every entry -1.
    constexpr PPSwizzle() = default;
    constexpr PPSwizzle(int8_t i0, int8_t i1 = -1, int8_t i2 = -1, int8_t i3 = -1) : indices{i0, i1, i2, i3} {}

    int8_t operator[](int position) const { return indices[position]; }

    /// True when the first entry is not negative.
    bool isSet() const { return indices[0] >= 0; }

    /// The number of entries before the first negative one (4 when none is).
    int getNumEntries() const;

    /// The number of elements visible through this swizzle on a vector of the
    /// given length: the length itself when no swizzle is set.
    int getVisibleCount(int vectorLength) const;

    bool operator==(const PPSwizzle& other) const;
    bool operator!=(const PPSwizzle& other) const { return !(*this == other); }

    int8_t indices[4] = {-1, -1, -1, -1};
};

/// Number of entries of `swizzleTable`.
constexpr int kSwizzleTableSize = 340;

/// All swizzles of one to four indices over 0 to 3, by length (4 of length 1,
/// 16 of length 2, 64 of length 3, 256 of length 4); within one length the
/// first index varies fastest.
extern const std::array<PPSwizzle, kSwizzleTableSize> swizzleTable;

/// Throws `PixelProcessorException` `PPE_COMPILATION_FAILED` "Swizzle indices
/// exceed the vector length" when an entry before the first negative one is
/// not below `vectorLength`.
void checkSwizzleAgainstLength(const PPSwizzle& swizzle, int vectorLength);

/// `swizzle.getVisibleCount(vectorLength)` after `checkSwizzleAgainstLength`:
/// the length a swizzled vector accessor shows.
int checkedVisibleCount(const PPSwizzle& swizzle, int vectorLength);

/// The handle-side check: an entry above 3 (before the first negative one) is
/// refused with `PPE_COMPILATION_FAILED` "Indices out of bounds in a vector
/// swizzle operation. The vector was of length4.".
void checkSwizzleIndices(const PPSwizzle& swizzle);
} // namespace ProcessingEngine
