/*
 * Represents the destination of an assignment to a scalar variable, or to one element of an array
 * of them. The node keeps the variable and the optional index and hands both to the generator,
 * which writes the store. A clone for another processor gets its variable from the rework object
 * there, and a replacement variable must pass a check before it is taken over.
 */
#include "engine/pixelprocessor/PPScalarWriteAccessor.h"

#include "engine/pixelprocessor/PixelProcessorRework.h"

#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPVariableAccessorChecks.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
// The parameter is checked while the bases are built, because the element type is read through it
// at that point.
PPScalarWriteAccessor::PPScalarWriteAccessor(PixelProcessor* owner, const std::shared_ptr<PPScalarVariable>& variable,
                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataWriteAccessor(owner, arrayIndex), PPScalar(checkedAccessorVariable(variable).getElementType()),
      variable(variable)
{}

void PPScalarWriteAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateVariableWrite(variable, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPScalarWriteAccessor::clone(PixelProcessor* target) const
{
    PixelProcessorRework& rework = requireRework(target);
    std::shared_ptr<PPDataReadAccessor> index;
    // Cloned before the copy is made, since the copy takes its index at construction.
    if (arrayIndex)
        index = std::dynamic_pointer_cast<PPDataReadAccessor>(arrayIndex->clone(target));
    auto copy = std::make_shared<PPScalarWriteAccessor>(
        target, std::dynamic_pointer_cast<PPScalarVariable>(rework.resolveVariable(*variable)), index);
    // Has to come last: it is handed the completed copy together with the variable this accessor
    // writes.
    rework.lookupVariableForWrite(*variable, copy);
    return copy;
}

int PPScalarWriteAccessor::getDataType() const
{
    return PPDT_SCALAR;
}

int PPScalarWriteAccessor::getElementType() const
{
    return variable->getElementType();
}

std::shared_ptr<PPDataObject> PPScalarWriteAccessor::getDataObject() const
{
    return variable;
}

void PPScalarWriteAccessor::replaceVariable(const std::shared_ptr<PPVariable>& replacement)
{
    // If the check throws, the assignment does not happen and the node still writes its old
    // variable.
    variable = checkedReplacement(*variable, replacement);
}

bool PPScalarWriteAccessor::canAssignFrom(const PPDataReadAccessor& source) const
{
    // Only the shape is compared here, not the element type: an int scalar is accepted for a float
    // variable, while a three-element vector is not.
    return source.getDataType() == PPDT_SCALAR;
}
} // namespace ProcessingEngine
