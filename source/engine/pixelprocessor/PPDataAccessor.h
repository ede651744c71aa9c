#pragma once

#include "engine/pixelprocessor/PPOperation.h"

#include <memory>

/// The accessor family: nodes that stand for data. Shared rules of every
/// accessor class:
/// - An accessor may carry an array index, a scalar read accessor held as its
///   operand 0 (the operands of `PPOperation` then move up by one).
/// - Read accessors answer `PPData::createReadAccessor` with themselves and
///   refuse writing ("Cannot write to a read accessor"); write accessors the
///   other way round ("Cannot read from a write accessor"); both refusals are
///   `PPE_COMPILATION_FAILED`.
/// - Everything they make is handed out by shared pointer with its
///   self-pointer set; every refusal throws `PixelProcessorException` and
///   leaves the accessor unchanged.

namespace ProcessingEngine
{
class PPDataObject;
class PPUniformParameter;
class PPVariable;

/// A node that reads or writes data.
class PPDataAccessor : public PPOperation
{
public:
    /// Stores the array index as given (empty: not indexed).
    PPDataAccessor(PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPDataAccessor() override = default;

    /// The operand at 0 is the array index when one is set; it may only be
    /// replaced by a scalar read ("Attempted to use a non scalar as an array
    /// index", `PPE_UNKNOWN_ERROR`).
    void setOperand(int index, const std::shared_ptr<PPOperation>& operation) override;
    int getNumOperands() const override;
    std::shared_ptr<PPOperation> getOperand(int index) const override;

    /// Accessors have no constant value unless their class says otherwise.
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    /// `PPDT_SCALAR`, `PPDT_VECTOR` or `PPDT_MATRIX` as seen through the
    /// accessor.
    virtual int getDataType() const = 0;
    /// The number of elements visible through the accessor.
    virtual int getNumElements() const = 0;
    virtual int getElementType() const = 0;

    /// The accessed data object (a variable); empty by default.
    virtual std::shared_ptr<PPDataObject> getDataObject() const;
    /// The accessed uniform parameter; empty by default.
    virtual std::shared_ptr<PPUniformParameter> getUniformParameter() const;

    /// Replaces the array index (empty removes it). The index is not checked
    /// against the data here: a constant index out of range is reported when
    /// the tree is evaluated.
    virtual void setArrayIndex(const std::shared_ptr<PPDataReadAccessor>& index);

    /// Re-points a variable accessor to another variable of the same type;
    /// refused here with `PPE_UNKNOWN_ERROR` "Attempting to replace a
    /// non-existant variable".
    virtual void replaceVariable(const std::shared_ptr<PPVariable>& variable);

    const std::shared_ptr<PPDataReadAccessor>& getArrayIndex() const { return arrayIndex; }

    const char* getClassName() const override { return "ProcessingEngine::PPDataAccessor"; }

protected:
    std::shared_ptr<PPDataReadAccessor> arrayIndex;
};

/// The known-index rule (all comparisons signed): index >= length is "Array
/// index is out of bounds"; for an array (length > 1) a negative index is
/// "Attempting to access an array without specifying the element to access";
/// for no array (length <= 1) a non-negative index is "Array element access
/// attempt on a non-array". Each refusal is `PPE_COMPILATION_FAILED`.
void checkArrayIndex(int index, int arrayLength);
} // namespace ProcessingEngine
