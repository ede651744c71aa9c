#pragma once

#include "engine/pixelprocessor/PPData.h"

#include <memory>

namespace ProcessingEngine
{
class PPDataReadAccessor;

/// Typed data of a square matrix. Element selectors return a read accessor
/// of one element; index accessors must be scalar reads, and the integer forms
/// wrap their ints in int constants of the matrix's program before they call
/// the accessor form.
class PPMatrix : public virtual PPData
{
public:
    PPMatrix(int numRows, int numColumns, int elementType)
        : numRows(numRows), numColumns(numColumns), elementType(elementType)
    {}
    ~PPMatrix() override = default;

    virtual int getNumRows() const { return numRows; }
    virtual int getNumColumns() const { return numColumns; }
    virtual int getNumElements() const { return numRows * numColumns; }
    virtual int getElementType() const { return elementType; }

    virtual std::shared_ptr<PPDataReadAccessor> element(const std::shared_ptr<PPDataReadAccessor>& row,
                                                        const std::shared_ptr<PPDataReadAccessor>& column) const = 0;
    virtual std::shared_ptr<PPDataReadAccessor> element(int row,
                                                        const std::shared_ptr<PPDataReadAccessor>& column) const;
    virtual std::shared_ptr<PPDataReadAccessor> element(const std::shared_ptr<PPDataReadAccessor>& row,
                                                        int column) const;
    virtual std::shared_ptr<PPDataReadAccessor> element(int row, int column) const;

protected:
    PPMatrix(const PPMatrix&) = default;
    PPMatrix& operator=(const PPMatrix&) = default;

    int numRows;
    int numColumns;
    int elementType;
};

/// A 4 x 4 matrix.
class PPMatrix4 : public PPMatrix
{
public:
    explicit PPMatrix4(int elementType) : PPMatrix(4, 4, elementType) {}
    ~PPMatrix4() override = default;

protected:
    PPMatrix4(const PPMatrix4&) = default;
    PPMatrix4& operator=(const PPMatrix4&) = default;
};
} // namespace ProcessingEngine
