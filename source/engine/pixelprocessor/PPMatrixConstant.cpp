/*
 * Stores a small square matrix as raw bytes, column by column, and presents either the whole of it
 * or a single element. The size is checked on the way to the byte copy, while the base classes are
 * being initialised. Selecting an element makes a new constant with all the bytes plus two index
 * accessors, and the presence of `rowIndex` later decides which generator call is made. Values
 * given row by row are transposed before they reach the common constructor.
 */
#include "engine/pixelprocessor/PPMatrixConstant.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
namespace
{
const char* const kSubElementError =
    "Invalid variable sub-element type passed to ProcessingEngine::PPMatrixConstant::PPMatrixConstant";

// The size is tested before it is squared, so the count passed on is 4, 9 or 16. The element type
// and the pointer are left to `copiedConstantBytes`, which receives the message for each.
std::vector<uint8_t> checkedMatrixBytes(int elementType, const void* values, int size)
{
    if (size > 4)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Cannot create a matrix constant of size greater than 4");
    if (size < 2)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Cannot create a matrix constant of size less than 2");
    return copiedConstantBytes(elementType, values, size * size, kSubElementError,
                               "A NULL pointer was passed to ProcessingEngine::PPMatrixConstant::PPMatrixConstant");
}

// Only a whole matrix has an element to select: the element of an element is
// refused.
std::vector<uint8_t> elementSourceBytes(const PPMatrixConstant& source)
{
    return wholeConstantBytes(source, kSubElementError);
}

template <class T>
std::shared_ptr<PPMatrixConstant> matrixFromRows(const T* values, int count, PixelProcessor* owner)
{
    int size = 0;
    // The count alone fixes the size, so it must be one of the three squares: 12 values are
    // refused, not cut down to a 3 x 3 matrix. This comes before the null test, so a wrong count
    // is the error reported when both are wrong.
    switch (count) {
    case 4:
        size = 2;
        break;
    case 9:
        size = 3;
        break;
    case 16:
        size = 4;
        break;
    default:
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "Invalid number of values passed to ProcessingEngine::PPMatrixConstant::fromRows");
    }
    if (!values)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPMatrixConstant::fromRows");
    // Sized for the largest matrix. A smaller one fills the front without gaps, because the index
    // below uses `size` and not 4 as its stride.
    T columnMajor[16] = {};
    // For size 3, row 0 and column 2, `values[2]` goes to `columnMajor[6]`. The rows 1 2 3, 4 5 6
    // and 7 8 9 are thus stored as 1 4 7 2 5 8 3 6 9.
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column)
            columnMajor[column * size + row] = values[row * size + column];
    }
    // The pointer's type selects the float or the double constructor, and that sets the element
    // type.
    return std::make_shared<PPMatrixConstant>(columnMajor, size, owner);
}
} // namespace

PPMatrixConstant::PPMatrixConstant(int elementType, const void* values, int size, PixelProcessor* owner)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, checkedMatrixBytes(elementType, values, size)),
      PPMatrixReadAccessor(elementType, size, owner, nullptr)
{}

// `PPConstant` is initialised before `PPMatrixReadAccessor`, so a bad size is reported ahead of a
// bad index.
PPMatrixConstant::PPMatrixConstant(int elementType, const void* values, int size, int8_t row, int8_t column,
                                   PixelProcessor* owner)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, checkedMatrixBytes(elementType, values, size)),
      PPMatrixReadAccessor(row, elementType, size, owner, nullptr, column)
{}

PPMatrixConstant::PPMatrixConstant(const float* values, int size, PixelProcessor* owner)
    : PPMatrixConstant(PPET_FLOAT, values, size, owner)
{}

PPMatrixConstant::PPMatrixConstant(const double* values, int size, PixelProcessor* owner)
    : PPMatrixConstant(PPET_DOUBLE, values, size, owner)
{}

// The bytes are taken over without a second check, since `source` passed it when it was built. The
// index accessors come along too, so the copy of an element shows the same element and the copy of
// a whole matrix stays whole.
PPMatrixConstant::PPMatrixConstant(PixelProcessor* owner, const PPMatrixConstant& source)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, source.data),
      PPMatrixReadAccessor(source.numRows, source.rowIndex, source.columnIndex, source.elementType, owner, nullptr)
{}

// All of the matrix's bytes are kept, not just the chosen element's, so the indices still address
// the full matrix. The base takes the row first and the column last; as ints and `int8_t` convert
// silently, arguments in the wrong order would still compile.
PPMatrixConstant::PPMatrixConstant(ElementOf, const PPMatrixConstant& source, int8_t row, int8_t column)
    : PPDataReadAccessor(source.getPixelProcessor(), nullptr),
      PPConstant(source.getPixelProcessor(), elementSourceBytes(source)),
      PPMatrixReadAccessor(row, source.elementType, source.numRows, source.getPixelProcessor(), nullptr, column)
{}

PPMatrixConstant::PPMatrixConstant(ElementOf, const PPMatrixConstant& source,
                                   const std::shared_ptr<PPDataReadAccessor>& row,
                                   const std::shared_ptr<PPDataReadAccessor>& column)
    : PPDataReadAccessor(source.getPixelProcessor(), nullptr),
      PPConstant(source.getPixelProcessor(), elementSourceBytes(source)),
      PPMatrixReadAccessor(source.numRows, row, column, source.elementType, source.getPixelProcessor(), nullptr)
{}

std::shared_ptr<PPMatrixConstant> PPMatrixConstant::fromRows(const float* values, int count, PixelProcessor* owner)
{
    return matrixFromRows(values, count, owner);
}

std::shared_ptr<PPMatrixConstant> PPMatrixConstant::fromRows(const double* values, int count, PixelProcessor* owner)
{
    return matrixFromRows(values, count, owner);
}

std::shared_ptr<PPMatrixConstant> PPMatrixConstant::createZero(int elementType, int size, PixelProcessor* owner)
{
    // Room for the largest case, 16 elements of 8 bytes. A smaller matrix or type uses only the
    // front, and a size above 4 throws before the buffer is read.
    const uint8_t zeros[16 * 8] = {};
    return std::make_shared<PPMatrixConstant>(elementType, zeros, size, owner);
}

void PPMatrixConstant::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    // The row index alone marks an element, the same test by which `PPMatrixReadAccessor` reports
    // its data type and element count.
    if (rowIndex)
        generator.generateMatrixConstantElementRead(*this, rowIndex, columnIndex, state);
    else
        generator.generateConstantRead(*this, state);
}

std::shared_ptr<PPOperation> PPMatrixConstant::clone(PixelProcessor* target) const
{
    return std::make_shared<PPMatrixConstant>(target, *this);
}

std::shared_ptr<PPDataReadAccessor> PPMatrixConstant::element(const std::shared_ptr<PPDataReadAccessor>& row,
                                                              const std::shared_ptr<PPDataReadAccessor>& column) const
{
    // Both accessors are stored as given and shared with the caller; comparing indices with the
    // size belongs to the int form.
    return std::make_shared<PPMatrixConstant>(ElementOf(), *this, row, column);
}

std::shared_ptr<PPDataReadAccessor> PPMatrixConstant::element(int row, int column) const
{
    // Out-of-range ints would wrap in the signed bytes of the element form.
    if (row < 0 || row >= numRows || column < 0 || column >= numColumns)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Matrix element indices outside the matrix");
    // Both indices are at most 3 here, so the casts lose nothing. Without the test, a row of 257
    // would typically narrow to 1 and select a valid but wrong element.
    return std::make_shared<PPMatrixConstant>(ElementOf(), *this, static_cast<int8_t>(row),
                                              static_cast<int8_t>(column));
}
} // namespace ProcessingEngine
