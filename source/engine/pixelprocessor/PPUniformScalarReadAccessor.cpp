#include "engine/pixelprocessor/PPUniformScalarReadAccessor.h"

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
                                                         "ProcessingEngine::PPUniformScalarReadAccessor::"
                                                         "PPUniformScalarReadAccessor");
    return *parameter;
}
} // namespace

PPUniformScalarReadAccessor::PPUniformScalarReadAccessor(const std::shared_ptr<PPUniformParameter>& parameter,
                                                         PixelProcessor* owner,
                                                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex), PPUniformAccessor(parameter),
      PPScalar(checkedParameter(parameter).getElementType())
{
    if (parameter->getDataType() != PPDT_SCALAR)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Attempted to treat a non-scalar uniform parameter as a scalar");
}

void PPUniformScalarReadAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateUniformRead(parameter, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPUniformScalarReadAccessor::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPUniformScalarReadAccessor::clone");
}

std::shared_ptr<PPConstant> PPUniformScalarReadAccessor::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    throwNotAvailable("ProcessingEngine::PPUniformScalarReadAccessor::evaluate");
}

int PPUniformScalarReadAccessor::getDataType() const
{
    return PPDT_SCALAR;
}

int PPUniformScalarReadAccessor::getElementType() const
{
    return parameter->getElementType();
}
} // namespace ProcessingEngine
