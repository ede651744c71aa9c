/*
 * Turns int rows and columns into scalar constants so that each mixed or all-int selector ends in
 * the pure virtual form taking two accessors, where a subclass does the real selection; no range
 * is checked on the way.
 */
#include "engine/pixelprocessor/PPMatrix.h"

#include "engine/pixelprocessor/PPScalarConstant.h"

namespace ProcessingEngine
{
namespace
{
std::shared_ptr<PPDataReadAccessor> intConstant(int value, PixelProcessor* program)
{
    return std::make_shared<PPScalarConstant>(value, program);
}
} // namespace

std::shared_ptr<PPDataReadAccessor> PPMatrix::element(int row, const std::shared_ptr<PPDataReadAccessor>& column) const
{
    return element(intConstant(row, getPixelProcessor()), column);
}

std::shared_ptr<PPDataReadAccessor> PPMatrix::element(const std::shared_ptr<PPDataReadAccessor>& row, int column) const
{
    return element(row, intConstant(column, getPixelProcessor()));
}

std::shared_ptr<PPDataReadAccessor> PPMatrix::element(int row, int column) const
{
    // The row constant is made first, then the column constant.
    auto rowIndex = intConstant(row, getPixelProcessor());
    // C++ does not fix the order in which function arguments are evaluated, which is why the row
    // constant has a statement of its own.
    return element(rowIndex, intConstant(column, getPixelProcessor()));
}
} // namespace ProcessingEngine
