/*
 * Reads a matrix uniform, either whole or as a single element, and optionally from an array of
 * matrices. The three constructors cover the whole matrix, an element at fixed numbers and an
 * element whose row and column come from other nodes. Code generation, cloning and evaluation all
 * branch on whether a row index is set. Evaluation works out the array element and the matrix
 * position first, and then the flags decide between the current values, a zero default and no
 * constant at all.
 */
#include "engine/pixelprocessor/PPUniformMatrixReadAccessor.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessorRework.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include <cmath>
#include <cstring>

namespace ProcessingEngine
{
namespace
{
// Returns a reference so that it can be used inside the initialiser lists. Each base argument that
// needs the parameter calls it separately, because C++ does not fix the order in which arguments
// are evaluated.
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

// Called from the constructor bodies, when the base has already been given a size. A vector of
// three components, for instance, yields size 1 (the root 1.73 truncated) before it is refused
// here.
void requireMatrix(const PPUniformParameter& parameter)
{
    if (parameter.getDataType() != PPDT_MATRIX)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Attempted to treat a non-matrix uniform parameter as a matrix");
}

// Decides only whether the number fits: 5 and -1 come back unchanged, while 257, which would
// narrow to 1, throws.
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

// Row and column pass through `checkedIndex` on their way to the base, so a number too large for a
// signed byte throws before the object exists.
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

// The indices are nodes here, so their values are not looked at during construction; `evaluate`
// examines them later.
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
    // The row index alone selects the form, and the column index is passed on untested, so the two
    // have to be set or left null together.
    if (rowIndex)
        generator.generateUniformElementRead(parameter, rowIndex, columnIndex, arrayIndex, state);
    else
        generator.generateUniformRead(parameter, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPUniformMatrixReadAccessor::clone(PixelProcessor* target) const
{
    PixelProcessorRework& rework = requireRework(target);
    std::shared_ptr<PPDataReadAccessor> index;
    // Unlike the element indices below, the array index is cloned into the target processor.
    if (arrayIndex)
        index = std::dynamic_pointer_cast<PPDataReadAccessor>(arrayIndex->clone(target));
    std::shared_ptr<PPUniformMatrixReadAccessor> copy;
    // The element indices are shared with this accessor, not copied.
    if (rowIndex)
        copy = std::make_shared<PPUniformMatrixReadAccessor>(rowIndex, columnIndex, target,
                                                             rework.resolveUniform(*parameter), index);
    else
        copy = std::make_shared<PPUniformMatrixReadAccessor>(rework.resolveUniform(*parameter), target, index);
    // Needs the finished copy, so it follows both branches, and is given the original parameter
    // rather than the resolved one.
    rework.lookupUniform(*parameter, copy);
    return copy;
}

namespace
{
// -1 when the index has no scalar constant value.
int constantMatrixIndex(const std::shared_ptr<PPDataReadAccessor>& index, PixelProcessorInterpreter& interpreter,
                        bool substituteDefaults, bool freezeUniforms)
{
    // Dereferences `index` without a test, so callers must have one; `evaluate` calls this only
    // when the row index is set.
    const std::shared_ptr<PPConstant> value = index->evaluate(interpreter, substituteDefaults, freezeUniforms);
    const auto* scalar = dynamic_cast<const PPScalarConstant*>(value.get());
    // A null result from the evaluation ends up here too, since the cast of a null pointer is
    // null.
    if (!scalar)
        return -1;
    if (scalar->getElementType() != PPET_INT)
        throw PixelProcessorException(PPE_COMPILATION_FAILED,
                                      "Invalid type for matrix element indices. Matrix element indices must be "
                                      "integers.");
    // The constant is known to hold an int by now, so its bytes can be copied straight into one.
    int result = 0;
    std::memcpy(&result, scalar->getData(), sizeof result);
    return result;
}
} // namespace

// `freezeUniforms` takes precedence: the result is then built from the parameter's current values,
// whatever `substituteDefaults` says. Without it, a zero constant is returned if defaults are
// wanted, and null otherwise.
std::shared_ptr<PPConstant> PPUniformMatrixReadAccessor::evaluate(PixelProcessorInterpreter& interpreter,
                                                                  bool substituteDefaults, bool freezeUniforms)
{
    // The indices are evaluated before the flags are looked at, so a constant index of the wrong
    // type throws even where the result would have been null.
    const int element = evaluateArrayElement(arrayIndex, interpreter, substituteDefaults, freezeUniforms);
    int row = -1;
    int column = -1;
    // For a whole-matrix read both numbers stay -1 and are not used.
    if (rowIndex) {
        row = constantMatrixIndex(rowIndex, interpreter, substituteDefaults, freezeUniforms);
        column = constantMatrixIndex(columnIndex, interpreter, substituteDefaults, freezeUniforms);
    }
    const int elementType = parameter->getElementType();
    const int size = getSize();
    if (freezeUniforms) {
        // All values of the matrix are fetched even for a single element, because the constant
        // made below takes the full matrix plus a position.
        const std::vector<uint8_t> values = currentElementBytes(element);
        if (!rowIndex)
            return std::make_shared<PPMatrixConstant>(elementType, values.data(), size, getPixelProcessor());
        // An element whose place is only known at run time has no value here.
        if (row < 0 || row >= size || column < 0 || column >= size)
            return nullptr;
        // The narrowing casts cannot lose anything, as row and column were just found to lie
        // between 0 and `size` - 1. For row 1 and column 2 of a 4x4 matrix, the constant receives
        // all 16 values and the pair (1, 2).
        return std::make_shared<PPMatrixConstant>(elementType, values.data(), size, static_cast<int8_t>(row),
                                                  static_cast<int8_t>(column), getPixelProcessor());
    }
    // Unless uniforms are frozen, the current value must not be treated as constant, so null tells
    // the caller that there is none.
    if (!substituteDefaults)
        return nullptr;
    const uint8_t zero[8] = {};
    // The position plays no part in this case: every element of a zero matrix is the same zero, so
    // an element outside the matrix or known only at run time gets it as well. Eight bytes cover
    // the widest type, double.
    if (rowIndex)
        return std::make_shared<PPScalarConstant>(elementType, zero, getPixelProcessor());
    if (size < 2 || size > 4)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid vector length (must be 2-3)");
    return PPMatrixConstant::createZero(elementType, size, getPixelProcessor());
}

std::shared_ptr<PPDataReadAccessor>
PPUniformMatrixReadAccessor::element(const std::shared_ptr<PPDataReadAccessor>& row,
                                     const std::shared_ptr<PPDataReadAccessor>& column) const
{
    // The new accessor shares the parameter and the array index with this one, so it reads from
    // the same matrix of an array. If this accessor already selects an element, that selection is
    // not carried over.
    return std::make_shared<PPUniformMatrixReadAccessor>(row, column, getPixelProcessor(), parameter, arrayIndex);
}

std::shared_ptr<PPDataReadAccessor> PPUniformMatrixReadAccessor::element(int row, int column) const
{
    // Uses the constructor for fixed numbers, so an index outside the signed byte range throws
    // here, at the call, and not at evaluation.
    return std::make_shared<PPUniformMatrixReadAccessor>(row, column, getPixelProcessor(), parameter, arrayIndex);
}
} // namespace ProcessingEngine
