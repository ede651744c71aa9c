#include "engine/pixelprocessor/PPAlgebraicOperation.h"

#include "engine/pixelprocessor/PPDataTypes.h"
#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include <algorithm>
#include <string>
#include <typeinfo>

namespace ProcessingEngine
{
namespace
{
const char* const kOperationNames[] = {
    "unknown",
    "not",
    "negate",
    "increment (postfix)",
    "decrement (postfix)",
    "increment (prefix)",
    "decrement (prefix)",
    "add",
    "subtract",
    "element-wise multiply",
    "element-wise divide",
    "element-wise modulus",
    "vector/matrix multiply",
    "and",
    "or",
    "equals",
    "not equal to",
    "less than",
    "greater than",
    "less than or equal to",
    "greater than or equal to",
};

bool isBinary(int type)
{
    return type >= PPOP_ADD && type <= PPOP_GREATER_EQUAL;
}

bool isIncrementOrDecrement(int type)
{
    return type >= PPOP_POST_INCREMENT && type <= PPOP_PRE_DECREMENT;
}

bool sameShape(const PPDataAccessor& a, const PPDataAccessor& b)
{
    return a.getDataType() == b.getDataType() && a.getNumElements() == b.getNumElements() &&
           a.getElementType() == b.getElementType();
}

bool vectorFitsMatrix(const PPDataAccessor& vector, const PPDataAccessor& matrix)
{
    return vector.getDataType() == PPDT_VECTOR && matrix.getDataType() == PPDT_MATRIX &&
           matrix.getNumElements() == vector.getNumElements() * vector.getNumElements();
}
} // namespace

const char* PPAlgebraicOperation::getOperationName(int operationType)
{
    if (operationType < PPOP_UNKNOWN || operationType > PPOP_GREATER_EQUAL)
        return kOperationNames[PPOP_UNKNOWN];
    return kOperationNames[operationType];
}

PPAlgebraicOperation::PPAlgebraicOperation(int operationType, PixelProcessor* owner,
                                           const std::shared_ptr<PPDataReadAccessor>& first,
                                           const std::shared_ptr<PPDataReadAccessor>& second)
    : PPDataReadAccessor(owner, nullptr), operationType(operationType)
{
    for (const auto& operand : {first, second}) {
        if (!operand)
            continue;
        // An operand of another program would be named in this program's
        // code without being declared there.
        if (operand->getPixelProcessor() != owner)
            throw PixelProcessorException(PPE_OBJECT_ERROR, "An operand of another pixel processor was passed to "
                                                            "ProcessingEngine::PPAlgebraicOperation::PPAlgebraicOperation");
        readOperands.push_back(operand);
    }
    checkOperands();
    if (isIncrementOrDecrement(operationType)) {
        std::shared_ptr<PPDataWriteAccessor> target = readOperands.front()->createWriteAccessor();
        if (!target)
            throw PixelProcessorException(PPE_COMPILATION_FAILED,
                                          "Cannot increment/decrement a constant, output or uniform parameter");
        writeTarget = target;
    }
    setReturnType();
}

PPAlgebraicOperation::PPAlgebraicOperation(PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& operand)
    : PPAlgebraicOperation(PPOP_PRE_INCREMENT, owner, operand, nullptr)
{
}

void PPAlgebraicOperation::checkOperands() const
{
    if (operationType < PPOP_UNKNOWN || operationType > PPOP_GREATER_EQUAL)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "An invalid algebraic operation was passed to a PPAlgebraicOperation constructor");
    const std::string name = getOperationName(operationType);
    const std::size_t count = readOperands.size();
    if (count == 0)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "No operand provided for  a(n) " + name);
    if (isBinary(operationType)) {
        if (count != 2)
            throw PixelProcessorException(PPE_COMPILATION_FAILED, "Only one operand given for a(n) " + name +
                                                                      " operation whereas it requires two.");
        const PPDataReadAccessor& a = *readOperands[0];
        const PPDataReadAccessor& b = *readOperands[1];
        if (sameShape(a, b))
            return;
        const bool eitherScalar = a.getDataType() == PPDT_SCALAR || b.getDataType() == PPDT_SCALAR;
        if (operationType <= PPOP_MATRIX_MULTIPLY && operationType != PPOP_DIVIDE && eitherScalar)
            return;
        if (operationType == PPOP_DIVIDE && b.getDataType() == PPDT_SCALAR)
            return;
        if (operationType == PPOP_MATRIX_MULTIPLY && (vectorFitsMatrix(a, b) || vectorFitsMatrix(b, a)))
            return;
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Invalid operands for a(n) " + name + " operation");
    }
    if (readOperands[0]->getDataType() >= PPDT_STRUCTURE)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Cannot perform algebraic operations on data structures");
    if (count != 1)
        throw PixelProcessorException(PPE_COMPILATION_FAILED,
                                      "Two operands given for " + name + " which is an unary operation.");
}

void PPAlgebraicOperation::setReturnType()
{
    if (operationType < PPOP_NOT || operationType > PPOP_GREATER_EQUAL)
        throw PixelProcessorException(PPE_COMPILATION_FAILED,
                                      "Unrecognized operation type in ProcessingEngine::PPAlgebraicOperation::setReturnType");
    const PPDataReadAccessor& a = *readOperands[0];
    if (operationType == PPOP_NOT || operationType >= PPOP_AND) {
        resultDataType = PPDT_SCALAR;
        resultNumElements = 1;
        resultElementType = PPET_BOOL;
        return;
    }
    if (!isBinary(operationType)) {
        resultDataType = a.getDataType();
        resultNumElements = a.getNumElements();
        resultElementType = a.getElementType();
        return;
    }
    const PPDataReadAccessor& b = *readOperands[1];
    const PPDataReadAccessor* shape = &a;
    if (operationType == PPOP_MATRIX_MULTIPLY) {
        // Vector x matrix and matrix x vector are vectors; a scalar takes the
        // other operand's shape; a matrix times a scalar stays a matrix.
        const bool first = a.getDataType() == PPDT_VECTOR || a.getDataType() == b.getDataType() ||
                           (a.getDataType() == PPDT_MATRIX && b.getDataType() == PPDT_SCALAR);
        shape = first ? &a : &b;
    } else if (a.getDataType() == PPDT_SCALAR && b.getDataType() != PPDT_SCALAR) {
        // A scalar combined with a vector or matrix has the shape of the
        // other operand, as in GLSL.
        shape = &b;
    }
    resultDataType = shape->getDataType();
    resultNumElements = shape->getNumElements();
    resultElementType = std::max(a.getElementType(), b.getElementType());
}

void PPAlgebraicOperation::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateAlgebraicOp(operationType, readOperands[0], readOperands.size() > 1 ? readOperands[1] : nullptr,
                                  state);
}

std::shared_ptr<PPOperation> PPAlgebraicOperation::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPAlgebraicOperation::clone");
}

std::shared_ptr<PPConstant> PPAlgebraicOperation::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    throwNotAvailable("ProcessingEngine::PPAlgebraicOperation::evaluate");
}

bool PPAlgebraicOperation::isCommutative() const
{
    switch (operationType) {
    case PPOP_ADD:
    case PPOP_MULTIPLY:
    case PPOP_AND:
    case PPOP_OR:
    case PPOP_EQUAL:
        return true;
    default:
        return false;
    }
}

bool PPAlgebraicOperation::isSameOperationType(const PPOperation& other) const
{
    if (typeid(*this) != typeid(other))
        return false;
    return dynamic_cast<const PPAlgebraicOperation&>(other).operationType == operationType;
}
} // namespace ProcessingEngine
