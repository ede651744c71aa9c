#pragma once

#include "engine/pixelprocessor/PPOperation.h"

namespace ProcessingEngine
{
/// The assignment statement (target = source): the write target is operand
/// 0, the source operand 1. Not an expression: it has no value type and is
/// never an operand of another operation. Replacing an operand does not
/// repeat the compatibility check.
class PPAssignmentOperation : public PPOperation
{
public:
    /// Refuses a target that cannot take the source
    /// (`PPDataWriteAccessor::canAssignFrom`) with `PPE_OBJECT_ERROR`
    /// "Attempted to perform an assignment operation on incompatible types",
    /// operands of another program with `PPE_OBJECT_ERROR` and missing operands
    /// with `PPE_UNKNOWN_ERROR`; nothing is built then.
    PPAssignmentOperation(PixelProcessor* owner, const std::shared_ptr<PPDataWriteAccessor>& target,
                          const std::shared_ptr<PPDataReadAccessor>& source);
    ~PPAssignmentOperation() override = default;

    /// `PixelProcessorImpl::generateAssignment`.
    void generateCode(PixelProcessorImpl& generator, PPCompilerState& state) override;
    std::shared_ptr<PPOperation> clone(PixelProcessor* target) const override;
    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    std::shared_ptr<PPDataReadAccessor> getSource() const { return readOperands.front(); }
    std::shared_ptr<PPDataWriteAccessor> getTarget() const { return writeTarget; }

    const char* getClassName() const override { return "ProcessingEngine::PPAssignmentOperation"; }
};
} // namespace ProcessingEngine
