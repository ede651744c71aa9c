#include "engine/pixelprocessor/PPVectorCastOperation.h"

#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
namespace
{
const char* const kInvalidParameters =
    "Invalid parameters passed to ProcessingEngine::PPVectorCastOperation::PPVectorCastOperation";

void checkMembership(const std::shared_ptr<PPDataReadAccessor>& operand, PixelProcessor* owner)
{
    if (!operand)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, kInvalidParameters);
    // An operand of another program would be named in this program's code
    // without being declared there.
    if (operand->getPixelProcessor() != owner)
        throw PixelProcessorException(PPE_OBJECT_ERROR, "An operand of another pixel processor was passed to "
                                                        "ProcessingEngine::PPVectorCastOperation::PPVectorCastOperation");
}

int checkedCount(int numComponents)
{
    if (numComponents < 1 || numComponents > 4)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, kInvalidParameters);
    return numComponents;
}
} // namespace

PPVectorCastOperation::PPVectorCastOperation(int elementType, PixelProcessor* owner,
                                             const std::shared_ptr<PPDataReadAccessor>& x,
                                             const std::shared_ptr<PPDataReadAccessor>& y,
                                             const std::shared_ptr<PPDataReadAccessor>& z,
                                             const std::shared_ptr<PPDataReadAccessor>& w)
    : PPDataReadAccessor(owner, nullptr), PPVectorReadAccessor(elementType, owner, 4, nullptr), numComponents(4)
{
    for (const auto& operand : {x, y, z, w}) {
        if (!operand || operand->getNumElements() != 1)
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, kInvalidParameters);
        checkMembership(operand, owner);
        readOperands.push_back(operand);
    }
}

PPVectorCastOperation::PPVectorCastOperation(int numComponents, int elementType, const PPSwizzle& swizzle,
                                             PixelProcessor* owner,
                                             const std::vector<std::shared_ptr<PPDataReadAccessor>>& operands)
    : PPDataReadAccessor(owner, nullptr), PPVectorReadAccessor(swizzle, elementType, checkedCount(numComponents), owner,
                                                               nullptr),
      numComponents(numComponents)
{
    for (const auto& operand : operands) {
        checkMembership(operand, owner);
        readOperands.push_back(operand);
    }
}

void PPVectorCastOperation::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    if (swizzle.isSet())
        generator.generateSwizzledVectorCast(readOperands, swizzle, numComponents, elementType, state);
    else
        generator.generateVectorCast(readOperands, numComponents, elementType, state);
}

std::shared_ptr<PPOperation> PPVectorCastOperation::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPVectorCastOperation::clone");
}

std::shared_ptr<PPConstant> PPVectorCastOperation::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    throwNotAvailable("ProcessingEngine::PPVectorCastOperation::evaluate");
}

std::shared_ptr<PPVectorReadAccessor> PPVectorCastOperation::createSwizzleAccessor(const PPSwizzle& newSwizzle) const
{
    requireExactClass<PPVectorCastOperation>(
        "Method ProcessingEngine::PPVectorCastOperation::createSwizzleAccessor was not overridden by child class");
    return std::make_shared<PPVectorCastOperation>(numComponents, elementType, newSwizzle, getPixelProcessor(),
                                                   readOperands);
}
} // namespace ProcessingEngine
