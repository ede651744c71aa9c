/*
 * Represents one operator in a pixel program, checks and types its operands, and can compute its
 * value ahead of time when they are constant. Construction validates the operands, creates a write
 * target for increments and decrements, and then derives the result type. After that the node can
 * emit code, be cloned into another program or be evaluated. Evaluation runs the operands first,
 * reads their constants into plain values, folds them in their own element type and wraps the
 * result as a new constant. A null result means that no constant is available, while malformed
 * values throw.
 */
#include "engine/pixelprocessor/PPAlgebraicOperation.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPEvaluationHelpers.h"
#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>

namespace ProcessingEngine
{
namespace
{
// Indexed directly by operation type, so the order must match the numbering of the PPOP_
// constants. A new operation needs its name at the same position.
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

// The range tests here and below depend on the numbering of the PPOP_ constants: binary operations
// form one unbroken run that ends with the last operation.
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

// Only square matrices fit: a vector of 4 elements needs a matrix of 16, and one of 3 needs 9.
bool vectorFitsMatrix(const PPDataAccessor& vector, const PPDataAccessor& matrix)
{
    return vector.getDataType() == PPDT_VECTOR && matrix.getDataType() == PPDT_MATRIX &&
           matrix.getNumElements() == vector.getNumElements() * vector.getNumElements();
}
} // namespace

const char* PPAlgebraicOperation::getOperationName(int operationType)
{
    // An unknown number falls back to the first name, which keeps the table access in bounds.
    if (operationType < PPOP_UNKNOWN || operationType > PPOP_GREATER_EQUAL)
        return kOperationNames[PPOP_UNKNOWN];
    return kOperationNames[operationType];
}

PPAlgebraicOperation::PPAlgebraicOperation(int operationType, PixelProcessor* owner,
                                           const std::shared_ptr<PPDataReadAccessor>& first,
                                           const std::shared_ptr<PPDataReadAccessor>& second)
    : PPDataReadAccessor(owner, nullptr), operationType(operationType)
{
    // Null operands are skipped instead of stored, so the length of readOperands tells
    // checkOperands how many were really given.
    for (const auto& operand : {first, second}) {
        if (!operand)
            continue;
        // An operand of another program would be named in this program's
        // code without being declared there.
        if (operand->getPixelProcessor() != owner)
            throw PixelProcessorException(PPE_OBJECT_ERROR,
                                          "An operand of another pixel processor was passed to "
                                          "ProcessingEngine::PPAlgebraicOperation::PPAlgebraicOperation");
        readOperands.push_back(operand);
    }
    // This must come before the steps below: they read the first operand without testing for an
    // empty list.
    checkOperands();
    if (isIncrementOrDecrement(operationType)) {
        // An increment or decrement also stores its result, so the operand must be able to supply
        // a write accessor. A null one means it cannot be assigned to.
        std::shared_ptr<PPDataWriteAccessor> target = readOperands.front()->createWriteAccessor();
        if (!target)
            throw PixelProcessorException(PPE_COMPILATION_FAILED,
                                          "Cannot increment/decrement a constant, output or uniform parameter");
        writeTarget = target;
    }
    setReturnType();
}

// The short form is a prefix increment. Its null second operand is dropped by the main
// constructor, which leaves the single operand that a unary operation requires.
PPAlgebraicOperation::PPAlgebraicOperation(PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& operand)
    : PPAlgebraicOperation(PPOP_PRE_INCREMENT, owner, operand, nullptr)
{}

void PPAlgebraicOperation::checkOperands() const
{
    if (operationType < PPOP_UNKNOWN || operationType > PPOP_GREATER_EQUAL)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "An invalid algebraic operation was passed to a PPAlgebraicOperation constructor");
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
        // A scalar may be paired with an operand of another shape on either side, except in a
        // division. There only the divisor may be scalar, which the next test handles: vector /
        // scalar passes, scalar / vector throws.
        if (operationType <= PPOP_MATRIX_MULTIPLY && operationType != PPOP_DIVIDE && eitherScalar)
            return;
        if (operationType == PPOP_DIVIDE && b.getDataType() == PPDT_SCALAR)
            return;
        // Both orders are accepted, row vector times matrix and matrix times column vector, for
        // example 4 elements with 16.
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

// Runs after checkOperands, so the operand count already suits the operation and the indexing
// below is valid. PPOP_UNKNOWN gets through that check with one operand and is refused here.
void PPAlgebraicOperation::setReturnType()
{
    if (operationType < PPOP_NOT || operationType > PPOP_GREATER_EQUAL)
        throw PixelProcessorException(
            PPE_COMPILATION_FAILED,
            "Unrecognized operation type in ProcessingEngine::PPAlgebraicOperation::setReturnType");
    const PPDataReadAccessor& a = *readOperands[0];
    // Logical operations and comparisons are declared as a single bool, whatever the type of their
    // operands.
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
    // The larger PPET_ constant wins, so the numbering of the element types decides the result
    // type when the operands differ.
    resultElementType = std::max(a.getElementType(), b.getElementType());
}

void PPAlgebraicOperation::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateAlgebraicOp(operationType, readOperands[0], readOperands.size() > 1 ? readOperands[1] : nullptr,
                                  state);
}

// The operands are cloned into the target before the copy is built, because the constructor
// refuses operands that belong to a processor other than its owner.
std::shared_ptr<PPOperation> PPAlgebraicOperation::clone(PixelProcessor* target) const
{
    std::shared_ptr<PPDataReadAccessor> second;
    if (readOperands.size() > 1)
        second = std::dynamic_pointer_cast<PPDataReadAccessor>(readOperands[1]->clone(target));
    auto first = std::dynamic_pointer_cast<PPDataReadAccessor>(readOperands[0]->clone(target));
    auto copy = std::make_shared<PPAlgebraicOperation>(operationType, target, first, second);
    // The constructor has already made a write target from the cloned operand. It is replaced by a
    // clone of this node's own target, so the copy writes through the counterpart of the same
    // accessor.
    if (copy->writeTarget && writeTarget)
        copy->writeTarget = std::dynamic_pointer_cast<PPDataWriteAccessor>(writeTarget->clone(target));
    return copy;
}

namespace
{
const char* const kMismatch = "Inputs to operation do not match size and type";
const char* const kInvalidSubElement = "Corrupt data. Invalid sub-element type.";
// Room for a 4 x 4 matrix, the largest value that folding accepts.
constexpr int kMaxSubElements = 16;

[[noreturn]] void refuse(const char* details)
{
    throw PixelProcessorException(PPE_UNKNOWN_ERROR, details);
}

// Bool values do not pass: the folding templates exist for int, float and double alone. Calling
// this first also makes the default branch of byElementType unreachable for checked values.
void requireArithmeticType(int elementType)
{
    if (elementType != PPET_INT && elementType != PPET_FLOAT && elementType != PPET_DOUBLE)
        refuse(kInvalidSubElement);
}

void requireCount(const PPConstantValue& value)
{
    if (value.numElements > kMaxSubElements)
        refuse("numSubElements exceedsMAX_SUBELEMENTS");
}

bool sameValueShape(const PPConstantValue& a, const PPConstantValue& b)
{
    return a.numElements == b.numElements && a.dataType == b.dataType && a.elementType == b.elementType;
}

// Arithmetic in the operands' element type: ints wrap as 32-bit two's
// complement (computed unsigned, so that overflow is defined), floats stay
// single precision.
template <class T>
T readElement(const PPConstantValue& value, int i)
{
    // Copying the bytes avoids any demand on the alignment of the buffer. Element i starts at i *
    // sizeof(T), so double number 2 starts at byte 16. The index is not checked here; callers stay
    // below numElements.
    T v{};
    std::memcpy(&v, value.bytes.data() + static_cast<std::size_t>(i) * sizeof(T), sizeof(T));
    return v;
}

template <class T>
void writeElement(PPConstantValue& value, int i, T v)
{
    std::memcpy(value.bytes.data() + static_cast<std::size_t>(i) * sizeof(T), &v, sizeof(T));
}

int wrapInt(int64_t v)
{
    // Keeps the low 32 bits: 2147483647 + 1 is 2147483648 in 64 bits and comes back as
    // -2147483648.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

// One binary arithmetic step; false when the result has no value (integer
// division by zero, or the one quotient that overflows).
template <class T>
bool arithmetic(int type, T a, T b, T& result)
{
    if constexpr (std::is_same_v<T, int>) {
        switch (type) {
        case PPOP_ADD:
            // Widening one operand to 64 bits before the step makes the exact sum fit. The
            // difference and the product below are handled the same way.
            result = wrapInt(static_cast<int64_t>(a) + b);
            return true;
        case PPOP_SUBTRACT:
            result = wrapInt(static_cast<int64_t>(a) - b);
            return true;
        case PPOP_DIVIDE:
            // Either division is undefined behaviour in C++, so it has to be caught before it is
            // carried out. The false travels up through the fold, and evaluate then answers null.
            if (b == 0 || (a == std::numeric_limits<int>::min() && b == -1))
                return false;
            result = a / b;
            return true;
        // Every type not listed above is multiplied. Callers must therefore keep other operations
        // out, as evaluate does by returning for PPOP_MODULUS before it folds.
        default:
            result = wrapInt(static_cast<int64_t>(a) * b);
            return true;
        }
    } else {
        switch (type) {
        case PPOP_ADD:
            result = a + b;
            return true;
        case PPOP_SUBTRACT:
            result = a - b;
            return true;
        case PPOP_DIVIDE:
            result = a / b;
            return true;
        default:
            result = a * b;
            return true;
        }
    }
}

// Creates a zero-filled value with the type, element count and byte size of the given one, ready
// for writeElement to fill in place.
PPConstantValue shaped(const PPConstantValue& like)
{
    PPConstantValue result;
    result.dataType = like.dataType;
    result.elementType = like.elementType;
    result.numElements = like.numElements;
    result.bytes.assign(like.bytes.size(), 0);
    return result;
}

template <class T>
bool elementWise(int type, const PPConstantValue& a, const PPConstantValue& b, PPConstantValue& result)
{
    result = shaped(a);
    // Both operands are read up to the count of the first, so the caller must have checked that
    // the shapes are equal. One element without a value makes the whole result unknown.
    for (int i = 0; i < a.numElements; ++i) {
        T r{};
        if (!arithmetic<T>(type, readElement<T>(a, i), readElement<T>(b, i), r))
            return false;
        writeElement<T>(result, i, r);
    }
    return true;
}

// Every element of `a` combined with the single element of `b`.
template <class T>
bool withScalar(int type, const PPConstantValue& a, const PPConstantValue& b, PPConstantValue& result)
{
    result = shaped(a);
    // The scalar is always the right operand of the step. That suits a divisor, and for products
    // foldBinary swaps the operands when the scalar comes first.
    const T multiplier = readElement<T>(b, 0);
    for (int i = 0; i < a.numElements; ++i) {
        T r{};
        if (!arithmetic<T>(type, readElement<T>(a, i), multiplier, r))
            return false;
        writeElement<T>(result, i, r);
    }
    return true;
}

// Matrix (column by column) times column vector, or row vector times matrix.
template <class T>
bool matrixProduct(const PPConstantValue& matrix, const PPConstantValue& vector, bool matrixFirst,
                   PPConstantValue& result)
{
    const int n = vector.numElements;
    result = shaped(vector);
    for (int k = 0; k < n; ++k) {
        T sum{};
        for (int j = 0; j < n; ++j) {
            // Element k of the result combines row k of the matrix when it comes first, and column
            // k otherwise. For the stored matrix 1, 2, 3, 4 and the vector (5, 6), matrix first
            // gives 1*5 + 3*6 = 23 and 2*5 + 4*6 = 34; vector first gives 1*5 + 2*6 = 17 and 3*5 +
            // 4*6 = 39.
            const T m = matrixFirst ? readElement<T>(matrix, j * n + k) : readElement<T>(matrix, k * n + j);
            T product{};
            // The return values can be ignored, because multiplication and addition always succeed
            // in arithmetic. Using it instead of plain operators keeps the wrapping of int sums.
            arithmetic<T>(PPOP_MULTIPLY, m, readElement<T>(vector, j), product);
            arithmetic<T>(PPOP_ADD, sum, product, sum);
        }
        writeElement<T>(result, k, sum);
    }
    return true;
}

template <class T>
bool compare(int type, T a, T b)
{
    switch (type) {
    case PPOP_AND:
        return a != T{} && b != T{};
    case PPOP_OR:
        return a != T{} || b != T{};
    case PPOP_EQUAL:
        return a == b;
    case PPOP_NOT_EQUAL:
        return a != b;
    case PPOP_LESS:
        return a < b;
    case PPOP_GREATER:
        return a > b;
    case PPOP_LESS_EQUAL:
        return a <= b;
    default:
        return a >= b;
    }
}

// Turns the element type known at run time into a template type: the function receives a zero of
// that type, and its body recovers the type with decltype. The function's answer is passed back
// unchanged.
template <class Function>
bool byElementType(int elementType, Function function)
{
    switch (elementType) {
    case PPET_INT:
        return function(int{});
    case PPET_FLOAT:
        return function(float{});
    case PPET_DOUBLE:
        return function(double{});
    default:
        refuse(kInvalidSubElement);
    }
}

// The value of a binary operation; false when it has none.
bool foldBinary(int type, const PPConstantValue& a, const PPConstantValue& b, PPConstantValue& result)
{
    requireCount(a);
    requireCount(b);
    // Logical operations and comparisons fold single-element values of equal type only; longer
    // ones throw.
    if (type >= PPOP_AND) {
        if (!sameValueShape(a, b))
            refuse(kMismatch);
        if (a.numElements > 1)
            refuse("numSubElements exceedsSCALAR_NUMSUBELEMENTS for a scalar operation.");
        requireArithmeticType(a.elementType);
        result = shaped(a);
        return byElementType(a.elementType, [&](auto zero) {
            using T = decltype(zero);
            // The answer is stored as 1 or 0 in the operands' element type: 3 < 5 on ints gives
            // the int 1.
            writeElement<T>(result, 0, compare<T>(type, readElement<T>(a, 0), readElement<T>(b, 0)) ? T(1) : T(0));
            return true;
        });
    }
    requireArithmeticType(a.elementType);
    requireArithmeticType(b.elementType);
    if (type == PPOP_MATRIX_MULTIPLY) {
        const bool vectorMatrix = a.dataType == PPDT_VECTOR && b.dataType == PPDT_MATRIX;
        const bool matrixVector = a.dataType == PPDT_MATRIX && b.dataType == PPDT_VECTOR;
        if (vectorMatrix || matrixVector) {
            const PPConstantValue& matrix = vectorMatrix ? b : a;
            const PPConstantValue& vector = vectorMatrix ? a : b;
            if (matrix.numElements != vector.numElements * vector.numElements ||
                matrix.elementType != vector.elementType)
                refuse(kMismatch);
            return byElementType(vector.elementType, [&](auto zero) {
                return matrixProduct<decltype(zero)>(matrix, vector, matrixVector, result);
            });
        }
        if (a.dataType == PPDT_MATRIX && b.dataType == PPDT_MATRIX) {
            if (a.numElements != b.numElements || a.elementType != b.elementType)
                refuse(kMismatch);
            refuse("Invalid matrix dimensions (must be 2-4)");
        }
        // What remains of this operation is a product of equal shapes, taken element by element:
        // (1, 2) and (3, 4) give (3, 8).
        type = PPOP_MULTIPLY;
        if (!sameValueShape(a, b))
            refuse(kMismatch);
        return byElementType(a.elementType, [&](auto zero) { return elementWise<decltype(zero)>(type, a, b, result); });
    }
    if (type == PPOP_MULTIPLY && (a.numElements == 1 || b.numElements == 1)) {
        // Puts the single-element operand on the right, which is allowed because the product does
        // not depend on the order: 2 times (1, 2, 3) is computed as (1, 2, 3) times 2. When both
        // have one element nothing is swapped.
        const bool swap = a.numElements == 1 && b.numElements != 1;
        const PPConstantValue& value = swap ? b : a;
        const PPConstantValue& multiplier = swap ? a : b;
        if (multiplier.numElements != 1 || multiplier.elementType != value.elementType)
            refuse(kMismatch);
        return byElementType(value.elementType,
                             [&](auto zero) { return withScalar<decltype(zero)>(type, value, multiplier, result); });
    }
    // The divisor alone may be a single element here, and the operands must keep their order. An
    // int divisor of 0 makes the result unknown instead of throwing.
    if (type == PPOP_DIVIDE && b.numElements == 1) {
        if (a.elementType != b.elementType)
            refuse(kMismatch);
        return byElementType(a.elementType, [&](auto zero) { return withScalar<decltype(zero)>(type, a, b, result); });
    }
    if (!sameValueShape(a, b))
        refuse(kMismatch);
    return byElementType(a.elementType, [&](auto zero) { return elementWise<decltype(zero)>(type, a, b, result); });
}

bool foldUnary(int type, const PPConstantValue& a, PPConstantValue& result)
{
    requireCount(a);
    if (type == PPOP_NOT) {
        if (a.elementType < PPET_BOOL || a.elementType > PPET_DOUBLE)
            refuse(kInvalidSubElement);
        // The result is built by hand instead of with shaped, because a bool takes one byte per
        // element here while the operand may use 4 or 8.
        result.dataType = a.dataType;
        result.elementType = PPET_BOOL;
        result.numElements = a.numElements;
        result.bytes.assign(static_cast<std::size_t>(a.numElements), 0);
        // Any nonzero number counts as true, so 3 becomes 0 and 0 becomes 1.
        for (int i = 0; i < a.numElements; ++i)
            result.bytes[static_cast<std::size_t>(i)] = a.asDouble(i) == 0.0 ? 1 : 0;
        return true;
    }
    requireArithmeticType(a.elementType);
    result = shaped(a);
    const int delta = type == PPOP_NEGATE ? 0 : (type == PPOP_POST_INCREMENT || type == PPOP_PRE_INCREMENT) ? 1 : -1;
    return byElementType(a.elementType, [&](auto zero) {
        using T = decltype(zero);
        for (int i = 0; i < a.numElements; ++i) {
            const T v = readElement<T>(a, i);
            T r{};
            // Negation is computed as 0 - v, which lets ints wrap: the smallest int negates to
            // itself. The increments add 1 and the decrements add -1 to every element.
            if (type == PPOP_NEGATE)
                arithmetic<T>(PPOP_SUBTRACT, T{}, v, r);
            else
                arithmetic<T>(PPOP_ADD, v, static_cast<T>(delta), r);
            writeElement<T>(result, i, r);
        }
        return true;
    });
}
} // namespace

// The interpreter holds the values of variables while a program is evaluated, so the operands are
// evaluated from left to right and an increment writes its result back before returning.
std::shared_ptr<PPConstant> PPAlgebraicOperation::evaluate(PixelProcessorInterpreter& interpreter,
                                                           bool substituteDefaults, bool freezeUniforms)
{
    const std::shared_ptr<PPConstant> first =
        readOperands[0]->evaluate(interpreter, substituteDefaults, freezeUniforms);
    // Without default substitution an unknown first operand ends the evaluation here. With it, the
    // second operand of a binary operation is still evaluated, although the result will be null.
    if (!first && !substituteDefaults)
        return nullptr;
    std::shared_ptr<PPConstant> second;
    if (isBinary(operationType)) {
        second = readOperands[1]->evaluate(interpreter, substituteDefaults, freezeUniforms);
        if (!second)
            return nullptr;
    }
    if (!first)
        return nullptr;
    // Modulus is never folded, but its operands have been evaluated by this point.
    if (operationType == PPOP_MODULUS)
        return nullptr;
    if (operationType < PPOP_NOT || operationType > PPOP_GREATER_EQUAL)
        refuse("Corrupt data. Invalid operation type.");

    PPConstantValue a;
    PPConstantValue b;
    // Operands that cannot be read as plain values leave the result unknown, without an exception.
    if (!readConstantValue(*first, a) || (second && !readConstantValue(*second, b)))
        return nullptr;
    PPConstantValue result;
    const bool known = second ? foldBinary(operationType, a, b, result) : foldUnary(operationType, a, result);
    if (!known)
        return nullptr;
    // Element-wise folding can also yield a matrix, for example a matrix divided by a scalar. Such
    // a result is refused here and does not become a constant.
    if (result.dataType != PPDT_SCALAR && result.dataType != PPDT_VECTOR)
        refuse("Unknown data-type");
    std::shared_ptr<PPConstant> value = makeConstant(result, getPixelProcessor());

    if (isIncrementOrDecrement(operationType) && writeTarget) {
        if (const auto data = writeTarget->getDataObject()) {
            // Element 0 is the starting value; evaluateElementIndex then works out the real one
            // from the accessor's array index. If that throws, the error is replaced by one
            // message and the variable is not written.
            int element = 0;
            try {
                element =
                    evaluateElementIndex(writeTarget->getArrayIndex(), interpreter, substituteDefaults, freezeUniforms);
            } catch (const PixelProcessorException&) {
                throw PixelProcessorException(PPE_COMPILATION_FAILED, "Invalid array index.");
            }
            // Both prefix and postfix forms store the stepped value. With x = 5, x++ stores 6 and
            // answers 5, whereas ++x stores 6 and answers 6.
            interpreter.setValue(*data, element, value);
        }
        // The postfix forms answer the value from before the step.
        if (operationType == PPOP_POST_INCREMENT || operationType == PPOP_POST_DECREMENT)
            return first;
    }
    return value;
}

// Tells whether the operands may change places without changing the result. Operations not listed
// answer false.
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
    // The exact class is compared first, so a derived class never equals this one and the
    // reference cast below cannot throw. Operands are not compared, just the kind of operation.
    if (typeid(*this) != typeid(other))
        return false;
    return dynamic_cast<const PPAlgebraicOperation&>(other).operationType == operationType;
}
} // namespace ProcessingEngine
