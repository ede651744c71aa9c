#pragma once

#include "engine/pixelprocessor/PPData.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPSwizzle.h"

#include <memory>

namespace ProcessingEngine
{
class PPDataAccessor;

/// Typed data of 1 to 4 elements. For accessors the length is the number of
/// elements visible through the accessor's swizzle.
class PPVector : public virtual PPData
{
public:
    PPVector(int length, int elementType) : length(length), elementType(elementType) {}
    ~PPVector() override = default;

    virtual int getLength() const { return length; }
    virtual int getElementType() const { return elementType; }

protected:
    PPVector(const PPVector&) = default;
    PPVector& operator=(const PPVector&) = default;

    /// The data type a vector accessor reports: `PPDT_SCALAR` when one element
    /// is visible, else `PPDT_VECTOR`.
    int accessorDataType() const { return length == 1 ? PPDT_SCALAR : PPDT_VECTOR; }

    int length;
    int elementType;
};

/// A vector whose length is fixed to N when it is made: the form the building
/// handles take.
template <int N>
class PPVectorNum : public PPVector
{
public:
    explicit PPVectorNum(int elementType) : PPVector(N, elementType) {}
    ~PPVectorNum() override = default;

    /// A new accessor of the same data restricted to the listed components.
    virtual std::shared_ptr<PPDataAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const = 0;

protected:
    PPVectorNum(const PPVectorNum&) = default;
    PPVectorNum& operator=(const PPVectorNum&) = default;
};
} // namespace ProcessingEngine
