#include "engine/pixelprocessor/PPUniformVectorReadAccessor.h"

#include "engine/pixelprocessor/PPDataTypes.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
namespace
{
const PPUniformParameter& checkedParameter(const std::shared_ptr<PPUniformParameter>& parameter)
{
    if (!parameter)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "A NULL pointer was passed to "
                                                         "ProcessingEngine::PPUniformVectorReadAccessor::"
                                                         "PPUniformVectorReadAccessor");
    return *parameter;
}

void requireVector(const PPUniformParameter& parameter)
{
    if (parameter.getDataType() != PPDT_VECTOR)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Attempted to treat a non-vector uniform parameter as a vector");
}
} // namespace

PPUniformVectorReadAccessor::PPUniformVectorReadAccessor(const std::shared_ptr<PPUniformParameter>& parameter,
                                                         PixelProcessor* owner,
                                                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPVectorReadAccessor(checkedParameter(parameter).getElementType(), owner,
                           checkedParameter(parameter).getNumComponents(), arrayIndex),
      PPUniformAccessor(parameter)
{
    requireVector(*parameter);
}

PPUniformVectorReadAccessor::PPUniformVectorReadAccessor(int elementIndex, PixelProcessor* owner,
                                                         const std::shared_ptr<PPUniformParameter>& parameter,
                                                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPVectorReadAccessor(elementIndex, checkedParameter(parameter).getElementType(),
                           checkedParameter(parameter).getNumComponents(), owner, arrayIndex),
      PPUniformAccessor(parameter)
{
    requireVector(*parameter);
}

PPUniformVectorReadAccessor::PPUniformVectorReadAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                                         const std::shared_ptr<PPUniformParameter>& parameter,
                                                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPVectorReadAccessor(swizzle, checkedParameter(parameter).getElementType(),
                           checkedParameter(parameter).getNumComponents(), owner, arrayIndex),
      PPUniformAccessor(parameter)
{
    requireVector(*parameter);
}

void PPUniformVectorReadAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    if (swizzle.isSet())
        generator.generateSwizzledUniformRead(parameter, swizzle, arrayIndex, state);
    else
        generator.generateUniformRead(parameter, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPUniformVectorReadAccessor::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPUniformVectorReadAccessor::clone");
}

std::shared_ptr<PPConstant> PPUniformVectorReadAccessor::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    throwNotAvailable("ProcessingEngine::PPUniformVectorReadAccessor::evaluate");
}

std::shared_ptr<PPVectorReadAccessor> PPUniformVectorReadAccessor::createSwizzleAccessor(
    const PPSwizzle& newSwizzle) const
{
    return std::make_shared<PPUniformVectorReadAccessor>(newSwizzle, getPixelProcessor(), parameter, arrayIndex);
}
} // namespace ProcessingEngine
