#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"

#include "engine/pixelprocessor/PPVariableAccessorChecks.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
PPVectorVariableReadAccessor::PPVectorVariableReadAccessor(PixelProcessor* owner,
                                                           const std::shared_ptr<PPVectorVariable>& variable,
                                                           const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPVectorReadAccessor(checkedAccessorVariable(variable).getElementType(), owner,
                           checkedAccessorVariable(variable).getNumElements(), arrayIndex),
      variable(variable)
{
}

PPVectorVariableReadAccessor::PPVectorVariableReadAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                                           const std::shared_ptr<PPVectorVariable>& variable,
                                                           const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPVectorReadAccessor(swizzle, checkedAccessorVariable(variable).getElementType(),
                           checkedAccessorVariable(variable).getNumElements(), owner, arrayIndex),
      variable(variable)
{
}

void PPVectorVariableReadAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    if (swizzle.isSet())
        generator.generateSwizzledVariableRead(variable, swizzle, arrayIndex, state);
    else
        generator.generateVariableRead(variable, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPVectorVariableReadAccessor::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPVectorVariableReadAccessor::clone");
}

std::shared_ptr<PPConstant> PPVectorVariableReadAccessor::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    throwNotAvailable("ProcessingEngine::PPVectorVariableReadAccessor::evaluate");
}

std::shared_ptr<PPDataObject> PPVectorVariableReadAccessor::getDataObject() const
{
    return variable;
}

void PPVectorVariableReadAccessor::replaceVariable(const std::shared_ptr<PPVariable>& replacement)
{
    variable = checkedReplacement(*variable, replacement);
}

std::shared_ptr<PPVectorReadAccessor> PPVectorVariableReadAccessor::createSwizzleAccessor(
    const PPSwizzle& newSwizzle) const
{
    requireExactClass<PPVectorVariableReadAccessor>("Method ProcessingEngine::PPVectorVariableReadAccessor::"
                                                    "createSwizzleAccessor was not overridden by child class");
    return std::make_shared<PPVectorVariableReadAccessor>(newSwizzle, getPixelProcessor(), variable, arrayIndex);
}

std::shared_ptr<PPDataWriteAccessor> PPVectorVariableReadAccessor::createWriteAccessor() const
{
    return std::make_shared<PPVectorVariableWriteAccessor>(swizzle, getPixelProcessor(), variable, arrayIndex);
}
} // namespace ProcessingEngine
