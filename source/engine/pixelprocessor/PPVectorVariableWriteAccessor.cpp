#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"

#include "engine/pixelprocessor/PPVariableAccessorChecks.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
PPVectorVariableWriteAccessor::PPVectorVariableWriteAccessor(PixelProcessor* owner,
                                                             const std::shared_ptr<PPVectorVariable>& variable,
                                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPVectorWriteAccessor(checkedAccessorVariable(variable).getElementType(), owner,
                            checkedAccessorVariable(variable).getNumElements(), arrayIndex),
      variable(variable)
{
}

PPVectorVariableWriteAccessor::PPVectorVariableWriteAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                                             const std::shared_ptr<PPVectorVariable>& variable,
                                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPVectorWriteAccessor(swizzle, checkedAccessorVariable(variable).getElementType(),
                            checkedAccessorVariable(variable).getNumElements(), owner, arrayIndex),
      variable(variable)
{
}

void PPVectorVariableWriteAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    if (swizzle.isSet())
        generator.generateSwizzledVariableWrite(variable, swizzle, arrayIndex, state);
    else
        generator.generateVariableWrite(variable, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPVectorVariableWriteAccessor::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPVectorVariableWriteAccessor::clone");
}

std::shared_ptr<PPDataObject> PPVectorVariableWriteAccessor::getDataObject() const
{
    return variable;
}

void PPVectorVariableWriteAccessor::replaceVariable(const std::shared_ptr<PPVariable>& replacement)
{
    variable = checkedReplacement(*variable, replacement);
}

std::shared_ptr<PPVectorWriteAccessor> PPVectorVariableWriteAccessor::createSwizzleAccessor(
    const PPSwizzle& newSwizzle) const
{
    requireExactClass<PPVectorVariableWriteAccessor>("Method ProcessingEngine::PPVectorVariableWriteAccessor::"
                                                     "createSwizzleAccessor was not overridden by child class");
    return std::make_shared<PPVectorVariableWriteAccessor>(newSwizzle, getPixelProcessor(), variable, arrayIndex);
}
} // namespace ProcessingEngine
