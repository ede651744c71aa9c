/*
 * Represents one read of a vector variable, of all its elements or of a swizzled selection,
 * optionally at an array index. The accessor can turn into code through the generator, into a
 * constant through the interpreter, or into a copy for another program through the rework. It can
 * also yield a differently swizzled read, or a write accessor for the same place. The variable may
 * be exchanged later, while swizzle and index stay.
 */
#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPEvaluationHelpers.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"
#include "engine/pixelprocessor/PixelProcessorRework.h"

#include "engine/pixelprocessor/PPVariableAccessorChecks.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
// PPDataReadAccessor is a virtual base, so this class has to initialize it itself, even though
// PPVectorReadAccessor derives from it. checkedAccessorVariable wraps both uses of the variable
// because the order in which arguments are evaluated is not fixed.
PPVectorVariableReadAccessor::PPVectorVariableReadAccessor(PixelProcessor* owner,
                                                           const std::shared_ptr<PPVectorVariable>& variable,
                                                           const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPVectorReadAccessor(checkedAccessorVariable(variable).getElementType(), owner,
                           checkedAccessorVariable(variable).getNumElements(), arrayIndex),
      variable(variable)
{}

PPVectorVariableReadAccessor::PPVectorVariableReadAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                                           const std::shared_ptr<PPVectorVariable>& variable,
                                                           const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPVectorReadAccessor(swizzle, checkedAccessorVariable(variable).getElementType(),
                           checkedAccessorVariable(variable).getNumElements(), owner, arrayIndex),
      variable(variable)
{}

void PPVectorVariableReadAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    if (swizzle.isSet())
        generator.generateSwizzledVariableRead(variable, swizzle, arrayIndex, state);
    else
        generator.generateVariableRead(variable, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPVectorVariableReadAccessor::clone(PixelProcessor* target) const
{
    PixelProcessorRework& rework = requireRework(target);
    std::shared_ptr<PPDataReadAccessor> index;
    // The index is cloned first, so a variable read serving as index is registered with the rework
    // before this accessor.
    if (arrayIndex)
        index = std::dynamic_pointer_cast<PPDataReadAccessor>(arrayIndex->clone(target));
    auto current = std::dynamic_pointer_cast<PPVectorVariable>(rework.resolveVariable(*variable));
    auto copy = swizzle.isSet() ? std::make_shared<PPVectorVariableReadAccessor>(swizzle, target, current, index)
                                : std::make_shared<PPVectorVariableReadAccessor>(target, current, index);
    // The lookup takes the source's variable, not the resolved one, and needs the finished copy,
    // so it comes last.
    rework.lookupVariableForRead(*variable, copy);
    return copy;
}

std::shared_ptr<PPConstant> PPVectorVariableReadAccessor::evaluate(PixelProcessorInterpreter& interpreter,
                                                                   bool substituteDefaults, bool freezeUniforms)
{
    const int element = evaluateElementIndex(arrayIndex, interpreter, substituteDefaults, freezeUniforms);
    // The components this read shows, not the whole variable.
    return selectSwizzled(interpreter.getValue(*variable, element, substituteDefaults), swizzle, getPixelProcessor());
}

std::shared_ptr<PPDataObject> PPVectorVariableReadAccessor::getDataObject() const
{
    return variable;
}

void PPVectorVariableReadAccessor::replaceVariable(const std::shared_ptr<PPVariable>& replacement)
{
    // The assignment happens only if the check returns, so a rejected replacement leaves the old
    // variable in place. Equal length and element type keep the swizzle and the stored visible
    // count valid.
    variable = checkedReplacement(*variable, replacement);
}

std::shared_ptr<PPVectorReadAccessor>
PPVectorVariableReadAccessor::createSwizzleAccessor(const PPSwizzle& newSwizzle) const
{
    requireExactClass<PPVectorVariableReadAccessor>("Method ProcessingEngine::PPVectorVariableReadAccessor::"
                                                    "createSwizzleAccessor was not overridden by child class");
    // The new swizzle replaces the old one instead of being applied on top of it: on a read
    // showing {2,1,0}, asking for {0} reads element 0 of the variable, not element 2.
    return std::make_shared<PPVectorVariableReadAccessor>(newSwizzle, getPixelProcessor(), variable, arrayIndex);
}

std::shared_ptr<PPDataWriteAccessor> PPVectorVariableReadAccessor::createWriteAccessor() const
{
    return std::make_shared<PPVectorVariableWriteAccessor>(swizzle, getPixelProcessor(), variable, arrayIndex);
}
} // namespace ProcessingEngine
