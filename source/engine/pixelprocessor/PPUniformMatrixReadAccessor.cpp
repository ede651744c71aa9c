#include "engine/pixelprocessor/PPUniformMatrixReadAccessor.h"

#include "engine/pixelprocessor/PPDataTypes.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include <cmath>

namespace ProcessingEngine
{
namespace
{
const PPUniformParameter& checkedParameter(const std::shared_ptr<PPUniformParameter>& parameter)
{
    if (!parameter)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "A NULL pointer was passed to "
                                                         "ProcessingEngine::PPUniformMatrixReadAccessor::"
                                                         "PPUniformMatrixReadAccessor");
    return *parameter;
}

// The matrix size: the square root of the component count in single
// precision, truncated (16 -> 4, 9 -> 3, 4 -> 2).
int sizeOf(const PPUniformParameter& parameter)
{
    return static_cast<int>(std::sqrt(static_cast<float>(parameter.getNumComponents())));
}

void requireMatrix(const PPUniformParameter& parameter)
{
    if (parameter.getDataType() != PPDT_MATRIX)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Attempted to treat a non-matrix uniform parameter as a matrix");
}

int8_t checkedIndex(int index)
{
    // Indices that do not fit a signed byte would wrap past the range check.
    if (index < -128 || index > 127)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Matrix element indices outside the matrix");
    return static_cast<int8_t>(index);
}
} // namespace

PPUniformMatrixReadAccessor::PPUniformMatrixReadAccessor(const std::shared_ptr<PPUniformParameter>& parameter,
                                                         PixelProcessor* owner,
                                                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPMatrixReadAccessor(checkedParameter(parameter).getElementType(), sizeOf(checkedParameter(parameter)), owner,
                           arrayIndex),
      PPUniformAccessor(parameter)
{
    requireMatrix(*parameter);
}

PPUniformMatrixReadAccessor::PPUniformMatrixReadAccessor(int row, int column, PixelProcessor* owner,
                                                         const std::shared_ptr<PPUniformParameter>& parameter,
                                                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPMatrixReadAccessor(checkedIndex(row), checkedParameter(parameter).getElementType(),
                           sizeOf(checkedParameter(parameter)), owner, arrayIndex, checkedIndex(column)),
      PPUniformAccessor(parameter)
{
    requireMatrix(*parameter);
}

PPUniformMatrixReadAccessor::PPUniformMatrixReadAccessor(const std::shared_ptr<PPDataReadAccessor>& rowIndex,
                                                         const std::shared_ptr<PPDataReadAccessor>& columnIndex,
                                                         PixelProcessor* owner,
                                                         const std::shared_ptr<PPUniformParameter>& parameter,
                                                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPMatrixReadAccessor(sizeOf(checkedParameter(parameter)), rowIndex, columnIndex,
                           checkedParameter(parameter).getElementType(), owner, arrayIndex),
      PPUniformAccessor(parameter)
{
    requireMatrix(*parameter);
}

void PPUniformMatrixReadAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    if (rowIndex)
        generator.generateUniformElementRead(parameter, rowIndex, columnIndex, arrayIndex, state);
    else
        generator.generateUniformRead(parameter, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPUniformMatrixReadAccessor::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPUniformMatrixReadAccessor::clone");
}

std::shared_ptr<PPConstant> PPUniformMatrixReadAccessor::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    throwNotAvailable("ProcessingEngine::PPUniformMatrixReadAccessor::evaluate");
}

std::shared_ptr<PPDataReadAccessor> PPUniformMatrixReadAccessor::element(
    const std::shared_ptr<PPDataReadAccessor>& row, const std::shared_ptr<PPDataReadAccessor>& column) const
{
    return std::make_shared<PPUniformMatrixReadAccessor>(row, column, getPixelProcessor(), parameter, arrayIndex);
}

std::shared_ptr<PPDataReadAccessor> PPUniformMatrixReadAccessor::element(int row, int column) const
{
    return std::make_shared<PPUniformMatrixReadAccessor>(row, column, getPixelProcessor(), parameter, arrayIndex);
}
} // namespace ProcessingEngine
