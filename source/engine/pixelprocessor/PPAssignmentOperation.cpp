/*
 * Implements the store of one read expression into one write target: it is checked when built,
 * then turned into code, copied into another program or run by the interpreter. The constructor
 * fills writeTarget and pushes a single entry into readOperands, and the other methods rely on
 * both being present. Evaluation works on the interpreter's variable values, whereas code
 * generation hands the two accessors to the generator.
 */
#include "engine/pixelprocessor/PPAssignmentOperation.h"

#include "engine/pixelprocessor/PPDataObject.h"
#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PPEvaluationHelpers.h"
#include "engine/pixelprocessor/PPVectorWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
PPAssignmentOperation::PPAssignmentOperation(PixelProcessor* owner, const std::shared_ptr<PPDataWriteAccessor>& target,
                                             const std::shared_ptr<PPDataReadAccessor>& source)
    : PPOperation(owner)
{
    // Has to come first, since the next two checks dereference both pointers.
    if (!target || !source)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR,
            "A NULL pointer was passed to ProcessingEngine::PPAssignmentOperation::PPAssignmentOperation");
    if (target->getPixelProcessor() != owner || source->getPixelProcessor() != owner)
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "An operand of another pixel processor was passed to "
                                      "ProcessingEngine::PPAssignmentOperation::PPAssignmentOperation");
    if (!target->canAssignFrom(*source))
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "Attempted to perform an assignment operation on incompatible types");
    writeTarget = target;
    readOperands.push_back(source);
}

void PPAssignmentOperation::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateAssignment(writeTarget, readOperands.front(), state);
}

std::shared_ptr<PPOperation> PPAssignmentOperation::clone(PixelProcessor* target) const
{
    // Both clones have to belong to the target program, because the constructor runs its checks
    // again on them. A failed cast arrives there as null and throws PPE_UNKNOWN_ERROR.
    auto source = std::dynamic_pointer_cast<PPDataReadAccessor>(readOperands.front()->clone(target));
    auto destination = std::dynamic_pointer_cast<PPDataWriteAccessor>(writeTarget->clone(target));
    return std::make_shared<PPAssignmentOperation>(target, destination, source);
}

std::shared_ptr<PPConstant> PPAssignmentOperation::evaluate(PixelProcessorInterpreter& interpreter,
                                                            bool substituteDefaults, bool freezeUniforms)
{
    // The source runs before the element index, so a variable changed by the source is seen with
    // its new value when the element is chosen.
    const std::shared_ptr<PPConstant> value =
        readOperands.front()->evaluate(interpreter, substituteDefaults, freezeUniforms);
    const std::shared_ptr<PPDataObject> data = writeTarget->getDataObject();
    // With no data object there is nothing to store into, but the source has already been
    // evaluated and its value is still the result.
    if (!data)
        return value;
    const int element =
        evaluateElementIndex(writeTarget->getArrayIndex(), interpreter, substituteDefaults, freezeUniforms);
    std::shared_ptr<PPConstant> stored = value;
    // A write through a swizzle changes only the selected components: the
    // variable keeps its other ones (and is unknown when they are).
    if (const auto* vectorTarget = dynamic_cast<const PPVectorWriteAccessor*>(writeTarget.get())) {
        if (vectorTarget->getSwizzle().isSet()) {
            // For example, writing 5 to the x of (1, 2, 3, 4) stores (5, 2, 3, 4).
            stored = mergeSwizzledWrite(interpreter.getValue(*data, element, substituteDefaults), value,
                                        vectorTarget->getSwizzle(), getPixelProcessor());
        }
    }
    interpreter.setValue(*data, element, stored);
    // The result is the source value, not the merged one: 5 in the example above.
    return value;
}
} // namespace ProcessingEngine
