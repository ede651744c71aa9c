/*
 * Represents reading a vector uniform, whole or through a swizzle, as generated code or as a
 * constant. The constructors take type and component count from the parameter, and the swizzle
 * then decides which generator call is made and how a frozen constant is formed. Cloning carries
 * the swizzle and array index over to the target program's uniform. Evaluation prefers current
 * values, then zeros, and otherwise returns null.
 */
#include "engine/pixelprocessor/PPUniformVectorReadAccessor.h"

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
// Used for every dereference in the initialiser lists, since the order in which constructor
// arguments are evaluated is unspecified and either one could come first.
const PPUniformParameter& checkedVectorParameter(const std::shared_ptr<PPUniformParameter>& parameter)
{
    if (!parameter)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "A NULL pointer was passed to "
                                                         "ProcessingEngine::PPUniformVectorReadAccessor::"
                                                         "PPUniformVectorReadAccessor");
    return *parameter;
}

// Runs in the constructor bodies, after the vector base has received the component count, so an
// error raised by that base comes before this one.
void requireVector(const PPUniformParameter& parameter)
{
    if (parameter.getDataType() != PPDT_VECTOR)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Attempted to treat a non-vector uniform parameter as a vector");
}
} // namespace

// PPDataReadAccessor is a virtual base, so this class must initialise it when it is the most
// derived one; an initialiser for it in PPVectorReadAccessor is then skipped. The other two
// constructors do likewise.
PPUniformVectorReadAccessor::PPUniformVectorReadAccessor(const std::shared_ptr<PPUniformParameter>& parameter,
                                                         PixelProcessor* owner,
                                                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPVectorReadAccessor(checkedVectorParameter(parameter).getElementType(), owner,
                           checkedVectorParameter(parameter).getNumComponents(), arrayIndex),
      PPUniformAccessor(parameter)
{
    requireVector(*parameter);
}

PPUniformVectorReadAccessor::PPUniformVectorReadAccessor(int elementIndex, PixelProcessor* owner,
                                                         const std::shared_ptr<PPUniformParameter>& parameter,
                                                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPVectorReadAccessor(elementIndex, checkedVectorParameter(parameter).getElementType(),
                           checkedVectorParameter(parameter).getNumComponents(), owner, arrayIndex),
      PPUniformAccessor(parameter)
{
    requireVector(*parameter);
}

PPUniformVectorReadAccessor::PPUniformVectorReadAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                                         const std::shared_ptr<PPUniformParameter>& parameter,
                                                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex),
      PPVectorReadAccessor(swizzle, checkedVectorParameter(parameter).getElementType(),
                           checkedVectorParameter(parameter).getNumComponents(), owner, arrayIndex),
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

std::shared_ptr<PPOperation> PPUniformVectorReadAccessor::clone(PixelProcessor* target) const
{
    PixelProcessorRework& rework = requireRework(target);
    std::shared_ptr<PPDataReadAccessor> index;
    if (arrayIndex)
        index = std::dynamic_pointer_cast<PPDataReadAccessor>(arrayIndex->clone(target));
    // The swizzle constructor serves whole reads as well: an unset swizzle is passed on unset, and
    // generateCode then takes the plain path. The swizzle is the only element selection carried
    // over.
    auto copy =
        std::make_shared<PPUniformVectorReadAccessor>(swizzle, target, rework.resolveUniform(*parameter), index);
    rework.lookupUniform(*parameter, copy);
    return copy;
}

std::shared_ptr<PPConstant> PPUniformVectorReadAccessor::evaluate(PixelProcessorInterpreter& interpreter,
                                                                  bool substituteDefaults, bool freezeUniforms)
{
    // The array index is evaluated before either flag is tested, so this step runs even when the
    // result will be null.
    const int element = evaluateArrayElement(arrayIndex, interpreter, substituteDefaults, freezeUniforms);
    const int elementType = parameter->getElementType();
    if (freezeUniforms) {
        const std::vector<uint8_t> values = currentElementBytes(element);
        // The constant receives all components of the array element plus the swizzle, not
        // preselected values. For a 4-component uniform read through a 2-component swizzle, the
        // count passed is still 4.
        if (swizzle.isSet())
            return std::make_shared<PPVectorConstant>(elementType, values.data(), parameter->getNumComponents(),
                                                      swizzle, getPixelProcessor());
        return std::make_shared<PPVectorConstant>(elementType, values.data(), parameter->getNumComponents(),
                                                  getPixelProcessor());
    }
    if (!substituteDefaults)
        return nullptr;
    // Counts the elements this read yields, whereas the frozen branch passes the parameter's
    // component count. A one-element read of a 4-component uniform thus gives a scalar zero here,
    // but a swizzled vector constant when frozen.
    const int count = getNumElements();
    if (count == 1) {
        const uint8_t zero[8] = {};
        return std::make_shared<PPScalarConstant>(elementType, zero, getPixelProcessor());
    }
    if (count < 1 || count > 4)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid vector length (must be 2-3)");
    return PPVectorConstant::createZero(elementType, count, getPixelProcessor());
}

std::shared_ptr<PPVectorReadAccessor>
PPUniformVectorReadAccessor::createSwizzleAccessor(const PPSwizzle& newSwizzle) const
{
    // The current swizzle is not combined with the new one, so `newSwizzle` must be expressed in
    // the parameter's own components. The array index is shared, not cloned, because the new
    // accessor stays in the same program.
    return std::make_shared<PPUniformVectorReadAccessor>(newSwizzle, getPixelProcessor(), parameter, arrayIndex);
}
} // namespace ProcessingEngine
