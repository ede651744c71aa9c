#include "engine/pixelprocessor/PPScalarReadAccessor.h"

#include "engine/pixelprocessor/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPScalarWriteAccessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
namespace
{
int elementTypeOf(const std::shared_ptr<PPScalarVariable>& variable)
{
    if (!variable)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "A NULL variable was passed to a scalar variable accessor");
    return variable->getElementType();
}

std::shared_ptr<PPScalarVariable> checkedScalarReplacement(const PPScalarVariable& current,
                                                           const std::shared_ptr<PPVariable>& replacement)
{
    auto scalar = std::dynamic_pointer_cast<PPScalarVariable>(replacement);
    if (!scalar || scalar->getElementType() != current.getElementType() ||
        scalar->getArrayLength() != current.getArrayLength())
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Attempted to replace a variable with one of a different type");
    return scalar;
}
} // namespace

PPScalarReadAccessor::PPScalarReadAccessor(PixelProcessor* owner, const std::shared_ptr<PPScalarVariable>& variable,
                                           const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex), PPScalar(elementTypeOf(variable)), variable(variable)
{
}

void PPScalarReadAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateVariableRead(variable, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPScalarReadAccessor::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPScalarReadAccessor::clone");
}

std::shared_ptr<PPConstant> PPScalarReadAccessor::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    throwNotAvailable("ProcessingEngine::PPScalarReadAccessor::evaluate");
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
    variable = checkedScalarReplacement(*variable, replacement);
}

std::shared_ptr<PPDataWriteAccessor> PPScalarReadAccessor::createWriteAccessor() const
{
    return std::make_shared<PPScalarWriteAccessor>(getPixelProcessor(), variable, arrayIndex);
}

} // namespace ProcessingEngine
