/*
 * Reads a scalar variable, or one element of an array of them, as an operation node owned by a
 * pixel processor. The node holds the variable by shared pointer and passes it, with the optional
 * array index, to the generator when code is written and to the interpreter when a value is
 * wanted. Cloning into another processor goes through that processor's rework object, which
 * supplies the variable the copy will read. The variable can be swapped later, so the element type
 * is asked of it on each call.
 */
#include "engine/pixelprocessor/PPScalarReadAccessor.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPEvaluationHelpers.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"
#include "engine/pixelprocessor/PixelProcessorRework.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPScalarWriteAccessor.h"
#include "engine/pixelprocessor/PPVariableAccessorChecks.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
// The `PPScalar` base needs the element type before the member `variable` is set, so the check
// wraps the constructor parameter there.
PPScalarReadAccessor::PPScalarReadAccessor(PixelProcessor* owner, const std::shared_ptr<PPScalarVariable>& variable,
                                           const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex), PPScalar(checkedAccessorVariable(variable).getElementType()),
      variable(variable)
{}

void PPScalarReadAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateVariableRead(variable, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPScalarReadAccessor::clone(PixelProcessor* target) const
{
    PixelProcessorRework& rework = requireRework(target);
    std::shared_ptr<PPDataReadAccessor> index;
    // The index is a node as well, so it is cloned into the same target; without one the copy's
    // index stays null.
    if (arrayIndex)
        index = std::dynamic_pointer_cast<PPDataReadAccessor>(arrayIndex->clone(target));
    auto copy = std::make_shared<PPScalarReadAccessor>(
        target, std::dynamic_pointer_cast<PPScalarVariable>(rework.resolveVariable(*variable)), index);
    // Takes the finished copy, so it has to follow construction. It is given this accessor's own
    // variable, not the resolved one.
    rework.lookupVariableForRead(*variable, copy);
    return copy;
}

std::shared_ptr<PPConstant> PPScalarReadAccessor::evaluate(PixelProcessorInterpreter& interpreter,
                                                           bool substituteDefaults, bool freezeUniforms)
{
    // `freezeUniforms` matters only for the index, which may itself read a uniform; the variable
    // lookup below does not take it.
    const int element = evaluateElementIndex(arrayIndex, interpreter, substituteDefaults, freezeUniforms);
    return interpreter.getValue(*variable, element, substituteDefaults);
}

int PPScalarReadAccessor::getDataType() const
{
    return PPDT_SCALAR;
}

int PPScalarReadAccessor::getElementType() const
{
    return variable->getElementType();
}

std::shared_ptr<PPDataObject> PPScalarReadAccessor::getDataObject() const
{
    return variable;
}

void PPScalarReadAccessor::replaceVariable(const std::shared_ptr<PPVariable>& replacement)
{
    // The member is assigned only once the check has returned, so a refused replacement leaves the
    // old variable in place.
    variable = checkedReplacement(*variable, replacement);
}

std::shared_ptr<PPDataWriteAccessor> PPScalarReadAccessor::createWriteAccessor() const
{
    return std::make_shared<PPScalarWriteAccessor>(getPixelProcessor(), variable, arrayIndex);
}

} // namespace ProcessingEngine
