/*
 * Gives a matrix read its two shapes, the whole matrix or one scalar element, told apart by
 * whether `rowIndex` is set. Constant indices are checked against the size and wrapped as scalar
 * constants, so they are held in the same form as computed ones. The data type and the element
 * count both follow from `rowIndex` and therefore agree.
 */
#include "engine/pixelprocessor/PPMatrixReadAccessor.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
// Indices count from 0: for size 3, 0 to 2 pass and 3 throws.
std::shared_ptr<PPDataReadAccessor> checkedIndexConstant(int index, int size, PixelProcessor* owner)
{
    if (index < 0 || index >= size)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Matrix element indices outside the matrix");
    return std::make_shared<PPScalarConstant>(index, owner);
}
} // namespace

PPMatrixReadAccessor::PPMatrixReadAccessor(int elementType, int size, PixelProcessor* owner,
                                           const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex), PPMatrix(size, size, elementType)
{}

PPMatrixReadAccessor::PPMatrixReadAccessor(int8_t row, int elementType, int size, PixelProcessor* owner,
                                           const std::shared_ptr<PPDataReadAccessor>& arrayIndex, int8_t column)
    : PPDataReadAccessor(owner, arrayIndex), PPMatrix(size, size, elementType)
{
    // Both indices are checked before either constant is made.
    if (row < 0 || row >= size || column < 0 || column >= size)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Matrix element indices outside the matrix");
    rowIndex = checkedIndexConstant(row, size, owner);
    columnIndex = checkedIndexConstant(column, size, owner);
}

// An empty `rowIndex` is accepted and means the whole matrix. The copy form of `PPMatrixConstant`
// relies on this when it passes on the indices of a constant that has none.
PPMatrixReadAccessor::PPMatrixReadAccessor(int size, const std::shared_ptr<PPDataReadAccessor>& rowIndex,
                                           const std::shared_ptr<PPDataReadAccessor>& columnIndex, int elementType,
                                           PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex), PPMatrix(size, size, elementType), rowIndex(rowIndex),
      columnIndex(columnIndex)
{}

int PPMatrixReadAccessor::getDataType() const
{
    return rowIndex ? PPDT_SCALAR : PPDT_MATRIX;
}

int PPMatrixReadAccessor::getNumElements() const
{
    // A 3 x 3 matrix answers 9, one element of it 1. `numRows` and `numColumns` keep the full size
    // even for an element, so their product must not be used alone to size what is visible.
    return rowIndex ? 1 : numRows * numColumns;
}
} // namespace ProcessingEngine
