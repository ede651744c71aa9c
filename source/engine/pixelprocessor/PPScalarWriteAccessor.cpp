#include "engine/pixelprocessor/PPScalarWriteAccessor.h"

#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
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

PPScalarWriteAccessor::PPScalarWriteAccessor(PixelProcessor* owner, const std::shared_ptr<PPScalarVariable>& variable,
                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataWriteAccessor(owner, arrayIndex), PPScalar(elementTypeOf(variable)), variable(variable)
{
}

void PPScalarWriteAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateVariableWrite(variable, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPScalarWriteAccessor::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPScalarWriteAccessor::clone");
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
    variable = checkedScalarReplacement(*variable, replacement);
}

bool PPScalarWriteAccessor::canAssignFrom(const PPDataReadAccessor& source) const
{
    return source.getDataType() == PPDT_SCALAR;
}
} // namespace ProcessingEngine
