#pragma once

#include "engine/pixelprocessor/PPObject.h"

#include <memory>
#include <vector>

namespace ProcessingEngine
{
class PixelProcessorImpl;
class PixelProcessorInterpreter;
class PPCompilerState;
class PPConstant;
class PPDataReadAccessor;
class PPDataWriteAccessor;

/// Base of every node that takes part in a program's code: accessors,
/// constants, operations, assignments, code blocks, loops and functions.
///
/// Operand model: an optional write target, then ordered read operands. When
/// a write target is present it is operand 0 and read operand k is operand
/// k + 1; otherwise read operand k is operand k. A generic pass walks any node
/// by `getNumOperands` and `getOperand` without knowing its class. Nodes fill
/// their operands in their own constructors, which check everything before
/// anything is stored; a node is valid from the moment it exists.
class PPOperation : public PPObject
{
public:
    explicit PPOperation(PixelProcessor* owner);
    ~PPOperation() override = default;

    /// Emits the node through the generator's hooks.
    virtual void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) = 0;

    /// A new node of the same class for `target` (with a name from the
    /// target's counter), its operands cloned the same way. Nodes that refer
    /// to data (variables, sockets, uniforms) need a `PixelProcessorRework`
    /// target, whose tables give them its copies and record them as readers
    /// or writers; constants clone into any program. A target that is no
    /// rework, or data without a copy there, throws `PPE_UNKNOWN_ERROR`.
    virtual std::shared_ptr<PPOperation> clone(PixelProcessor* target) const = 0;

    /// Replaces one operand. A negative or too large index throws
    /// `PPE_UNKNOWN_ERROR` "Invalid operation index"; the write target may only
    /// be replaced by a write accessor ("Illegal replacement of a write
    /// accessor with a different operation type"), a read operand only by a
    /// read accessor ("Illegal replacement of a read accessor with a different
    /// operation type"). The result type is not recomputed. A failed call
    /// changes nothing.
    virtual void setOperand(int index, const std::shared_ptr<PPOperation>& operation);

    /// Number of read operands, plus one when a write target is present.
    virtual int getNumOperands() const;

    /// Operand `index` (write target first). An index outside 0 ..
    /// `getNumOperands` - 1 throws `PPE_UNKNOWN_ERROR` "Invalid operation index".
    virtual std::shared_ptr<PPOperation> getOperand(int index) const;

    virtual bool isCommutative() const { return false; }

    /// True exactly when both nodes have the same most-derived class.
    virtual bool isSameOperationType(const PPOperation& other) const;

    /// The node's constant value, or empty when it cannot be evaluated on the
    /// CPU. `substituteDefaults` gives unknown data its zero value,
    /// `freezeUniforms` gives uniform reads their current values. Values are
    /// new constants of the node's program; a swizzled read answers the
    /// components it shows. Statements answer what they assigned (blocks and
    /// loops nothing) and leave variable values in the interpreter.
    virtual std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                                 bool freezeUniforms) = 0;

    const char* getClassName() const override { return "ProcessingEngine::PPOperation"; }

protected:
    std::shared_ptr<PPDataWriteAccessor> writeTarget;
    std::vector<std::shared_ptr<PPDataReadAccessor>> readOperands;
};
} // namespace ProcessingEngine
