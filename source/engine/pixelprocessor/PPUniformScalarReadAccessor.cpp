/*
 * Represents reading a scalar uniform inside a program, either as generated code or as a constant.
 * Code generation passes the parameter and optional array index to the generator, cloning rebuilds
 * the read against the target program's own uniform, and evaluation yields a frozen value, a zero
 * or nothing.
 */
#include "engine/pixelprocessor/PPUniformScalarReadAccessor.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessorRework.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
namespace
{
// Lets the initialiser list test for null before it reads the element type, which PPScalar needs
// ahead of the constructor body.
const PPUniformParameter& checkedScalarParameter(const std::shared_ptr<PPUniformParameter>& parameter)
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
      PPScalar(checkedScalarParameter(parameter).getElementType())
{
    if (parameter->getDataType() != PPDT_SCALAR)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Attempted to treat a non-scalar uniform parameter as a scalar");
}

void PPUniformScalarReadAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateUniformRead(parameter, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPUniformScalarReadAccessor::clone(PixelProcessor* target) const
{
    PixelProcessorRework& rework = requireRework(target);
    std::shared_ptr<PPDataReadAccessor> index;
    // The index is an operation too, so it is cloned into the target first; the copy must not
    // refer to operations of the source program.
    if (arrayIndex)
        index = std::dynamic_pointer_cast<PPDataReadAccessor>(arrayIndex->clone(target));
    auto copy = std::make_shared<PPUniformScalarReadAccessor>(rework.resolveUniform(*parameter), target, index);
    rework.lookupUniform(*parameter, copy);
    return copy;
}

std::shared_ptr<PPConstant> PPUniformScalarReadAccessor::evaluate(PixelProcessorInterpreter& interpreter,
                                                                  bool substituteDefaults, bool freezeUniforms)
{
    const int element = evaluateArrayElement(arrayIndex, interpreter, substituteDefaults, freezeUniforms);
    // Freezing takes precedence over defaults: with both flags set, the result holds the uniform's
    // current value, not zero. With neither set, null reports that no constant is available.
    if (freezeUniforms)
        return std::make_shared<PPScalarConstant>(parameter->getElementType(), currentElementBytes(element).data(),
                                                  getPixelProcessor());
    if (!substituteDefaults)
        return nullptr;
    // Eight zero bytes cover the single component, as bool, int and float take 4 bytes each; they
    // read as false, 0 or 0.0.
    const uint8_t zero[8] = {};
    return std::make_shared<PPScalarConstant>(parameter->getElementType(), zero, getPixelProcessor());
}

int PPUniformScalarReadAccessor::getDataType() const
{
    return PPDT_SCALAR;
}

int PPUniformScalarReadAccessor::getElementType() const
{
    // Asks the parameter on each call instead of using the type handed to PPScalar at
    // construction.
    return parameter->getElementType();
}
} // namespace ProcessingEngine
