/*
 * Presents an optional array index as operand 0 of the node, ahead of the operands kept by
 * PPOperation, so that code going through operands by number reaches the index like any other. The
 * three operand methods apply the same shift and decide by whether arrayIndex is set at the moment
 * of the call. The other virtual methods are defaults for accessors with no constant value, data
 * object or uniform parameter. checkArrayIndex stands apart and judges a known index against an
 * array length.
 */
#include "engine/pixelprocessor/PPDataAccessor.h"

#include "engine/pixelprocessor/PPDataObject.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPVariable.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
PPDataAccessor::PPDataAccessor(PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPOperation(owner), arrayIndex(arrayIndex)
{}

void PPDataAccessor::setOperand(int index, const std::shared_ptr<PPOperation>& operation)
{
    // Without an index the numbers pass through unchanged, so this method can replace an index but
    // not add one; setArrayIndex does that.
    if (!arrayIndex) {
        PPOperation::setOperand(index, operation);
        return;
    }
    if (index == 0) {
        // Any read that yields one element can index an array: a scalar
        // variable, an int constant, a one-element swizzle or an expression.
        auto index0 = std::dynamic_pointer_cast<PPDataReadAccessor>(operation);
        // The cast also gives null for an empty operation, so that is refused too, before
        // arrayIndex is touched.
        if (!index0 || index0->getDataType() != PPDT_SCALAR)
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Attempted to use a non scalar as an array index");
        arrayIndex = index0;
        return;
    }
    PPOperation::setOperand(index - 1, operation);
}

int PPDataAccessor::getNumOperands() const
{
    return PPOperation::getNumOperands() + (arrayIndex ? 1 : 0);
}

std::shared_ptr<PPOperation> PPDataAccessor::getOperand(int index) const
{
    if (!arrayIndex)
        return PPOperation::getOperand(index);
    if (index == 0)
        return arrayIndex;
    return PPOperation::getOperand(index - 1);
}

std::shared_ptr<PPConstant> PPDataAccessor::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    return nullptr;
}

std::shared_ptr<PPDataObject> PPDataAccessor::getDataObject() const
{
    return nullptr;
}

std::shared_ptr<PPUniformParameter> PPDataAccessor::getUniformParameter() const
{
    return nullptr;
}

void PPDataAccessor::setArrayIndex(const std::shared_ptr<PPDataReadAccessor>& index)
{
    // Setting a first index or removing the present one renumbers the operands: the former operand
    // 0 becomes operand 1, or the reverse.
    arrayIndex = index;
}

void PPDataAccessor::replaceVariable(const std::shared_ptr<PPVariable>&)
{
    throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Attempting to replace a non-existant variable");
}

void checkArrayIndex(int index, int arrayLength)
{
    // For length 4 the indices 0 to 3 are accepted and 4 fails here. For length 1, index 1 fails
    // here, index 0 fails in the last test, and -1 passes.
    if (index >= arrayLength)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Array index is out of bounds");
    if (arrayLength > 1) {
        if (index < 0)
            throw PixelProcessorException(PPE_COMPILATION_FAILED,
                                          "Attempting to access an array without specifying the element to access");
        return;
    }
    if (index >= 0)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Array element access attempt on a non-array");
}
} // namespace ProcessingEngine
