#pragma once

#include "engine/pixelprocessor/PPDataReadAccessor.h"

namespace ProcessingEngine
{
/// The operation types of `PPAlgebraicOperation`. 0 to 6 are unary, 7 to 20
/// binary; 3 and 4 are the postfix forms, 5 and 6 the prefix forms.
enum PPAlgebraicOperationType
{
    PPOP_UNKNOWN = 0,
    PPOP_NOT = 1,
    PPOP_NEGATE = 2,
    PPOP_POST_INCREMENT = 3,
    PPOP_POST_DECREMENT = 4,
    PPOP_PRE_INCREMENT = 5,
    PPOP_PRE_DECREMENT = 6,
    PPOP_ADD = 7,
    PPOP_SUBTRACT = 8,
    PPOP_MULTIPLY = 9,
    PPOP_DIVIDE = 10,
    PPOP_MODULUS = 11,
    PPOP_MATRIX_MULTIPLY = 12,
    PPOP_AND = 13,
    PPOP_OR = 14,
    PPOP_EQUAL = 15,
    PPOP_NOT_EQUAL = 16,
    PPOP_LESS = 17,
    PPOP_GREATER = 18,
    PPOP_LESS_EQUAL = 19,
    PPOP_GREATER_EQUAL = 20
};

/// The expression node of every unary and binary operator. The operands are
/// checked and the result type computed when the node is made; a program
/// that cannot be typed never gets built. The increment and decrement types
/// also hold the write accessor of their operand as write target (operand 0),
/// through which the new value is stored. Replacing an operand does not
/// recompute the result type.
class PPAlgebraicOperation : public PPDataReadAccessor
{
public:
    /// `second` is empty for the unary types. Throws `PixelProcessorException`
    /// on any failed check (see `checkOperands`), for operands of another
    /// program (`PPE_OBJECT_ERROR`), and for an increment or decrement of
    /// something that cannot be written.
    PPAlgebraicOperation(int operationType, PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& first,
                         const std::shared_ptr<PPDataReadAccessor>& second);
    /// A prefix increment of `operand` (the increment of a generated loop
    /// counter).
    PPAlgebraicOperation(PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& operand);
    ~PPAlgebraicOperation() override = default;

    /// `PixelProcessorImpl::generateAlgebraicOp` with the type and the read
    /// operands.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    /// True for add, multiply, and, or and equals.
    bool isCommutative() const override;
    /// The same most-derived class and the same operation type.
    bool isSameOperationType(const PPOperation& other) const override;

    int getDataType() const override { return resultDataType; }
    int getNumElements() const override { return resultNumElements; }
    int getElementType() const override { return resultElementType; }

    int getOperationType() const { return operationType; }

    /// The name of a type as messages use it ("add", "vector/matrix
    /// multiply", ...); "unknown" outside the table.
    static const char* getOperationName(int operationType);

    const char* getClassName() const override { return "ProcessingEngine::PPAlgebraicOperation"; }

protected:
    /// Refuses, with `PPE_COMPILATION_FAILED` unless noted: a type outside 0 to
    /// 20 (`PPE_UNKNOWN_ERROR`), no operand, the wrong number of operands,
    /// unary operations on structures, and binary operand pairs other than
    /// equal shapes, a scalar operand of +, -, *, %, the matrix product (a
    /// scalar divisor for /), and a vector with a matrix of its squared size
    /// for the matrix product.
    virtual void checkOperands() const;

    /// Computes the result type; a type outside 1 to 20 is refused with
    /// `PPE_COMPILATION_FAILED` "Unrecognized operation type in
    /// ProcessingEngine::PPAlgebraicOperation::setReturnType".
    virtual void setReturnType();

private:
    int operationType;
    int resultDataType = 0;
    int resultNumElements = 0;
    int resultElementType = 0;
};
} // namespace ProcessingEngine
