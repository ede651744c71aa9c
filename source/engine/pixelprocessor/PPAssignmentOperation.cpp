#include "engine/pixelprocessor/PPAssignmentOperation.h"

#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
PPAssignmentOperation::PPAssignmentOperation(PixelProcessor* owner, const std::shared_ptr<PPDataWriteAccessor>& target,
                                             const std::shared_ptr<PPDataReadAccessor>& source)
    : PPOperation(owner)
{
    if (!target || !source)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "A NULL pointer was passed to ProcessingEngine::PPAssignmentOperation::PPAssignmentOperation");
    if (target->getPixelProcessor() != owner || source->getPixelProcessor() != owner)
        throw PixelProcessorException(PPE_OBJECT_ERROR, "An operand of another pixel processor was passed to "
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

std::shared_ptr<PPOperation> PPAssignmentOperation::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPAssignmentOperation::clone");
}

std::shared_ptr<PPConstant> PPAssignmentOperation::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    throwNotAvailable("ProcessingEngine::PPAssignmentOperation::evaluate");
}
} // namespace ProcessingEngine
