#pragma once

#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPMatrix.h"

#include <cstdint>

namespace ProcessingEngine
{
/// Read accessor of a square matrix or of one element of it: the base of
/// matrix constants and matrix uniform reads (the program has no matrix
/// variables). With a row index set the accessor shows one element and
/// reports itself as a scalar. Index accessors are shared, never copied.
class PPMatrixReadAccessor : public virtual PPDataReadAccessor, public PPMatrix
{
public:
    /// The whole matrix.
    PPMatrixReadAccessor(int elementType, int size, PixelProcessor* owner,
                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    /// One element at constant indices, which become int constants of
    /// `owner`. Each must lie in 0 .. size - 1, else `PPE_COMPILATION_FAILED`
    /// "Matrix element indices outside the matrix".
    PPMatrixReadAccessor(int8_t row, int elementType, int size, PixelProcessor* owner,
                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex, int8_t column);
    /// One element at indices given by two accessors (not checked).
    PPMatrixReadAccessor(int size, const std::shared_ptr<PPDataReadAccessor>& rowIndex,
                         const std::shared_ptr<PPDataReadAccessor>& columnIndex, int elementType, PixelProcessor* owner,
                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPMatrixReadAccessor() override = default;

    int getDataType() const override;
    int getNumElements() const override;
    int getElementType() const override { return elementType; }

    using PPMatrix::element;

    bool isElementRead() const { return rowIndex != nullptr; }
    /// The matrix size (rows = columns).
    int getSize() const { return numRows; }
    const std::shared_ptr<PPDataReadAccessor>& getRowIndex() const { return rowIndex; }
    const std::shared_ptr<PPDataReadAccessor>& getColumnIndex() const { return columnIndex; }

    const char* getClassName() const override { return "ProcessingEngine::PPMatrixReadAccessor"; }

protected:
    std::shared_ptr<PPDataReadAccessor> rowIndex;
    std::shared_ptr<PPDataReadAccessor> columnIndex;
};
} // namespace ProcessingEngine
