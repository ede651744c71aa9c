#include "engine/pixelprocessor/PPVectorVariable4Ptr.h"

#include "engine/pixelprocessor/PPVectorVariableReadAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
const std::shared_ptr<PPVectorVariable>& checkedVariable(const std::shared_ptr<PPVectorVariable>& variable)
{
    if (!variable)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPVectorVariable4Ptr");
    if (variable->getNumElements() != 4)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A variable of the wrong length was passed to ProcessingEngine::PPVectorVariable4Ptr");
    return variable;
}

std::shared_ptr<PPVectorVariable> declaredFloatVariable(const std::shared_ptr<PixelProcessor>& program)
{
    if (!program)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPVectorVariable4FloatPtr");
    auto variable = std::make_shared<PPVectorVariable>(program.get());
    program->addVariable(variable);
    return variable;
}
} // namespace

PPVectorVariable4Ptr::PPVectorVariable4Ptr(const std::shared_ptr<PPVectorVariable>& variable)
    : PPSharedPtr<PPVectorVariable>(checkedVariable(variable)), PPVectorNum<4>(variable->getElementType())
{
}

std::shared_ptr<PPDataReadAccessor> PPVectorVariable4Ptr::createReadAccessor() const
{
    return (*this)->createReadAccessor();
}

std::shared_ptr<PPDataWriteAccessor> PPVectorVariable4Ptr::createWriteAccessor() const
{
    return (*this)->createWriteAccessor();
}

PixelProcessor* PPVectorVariable4Ptr::getPixelProcessor() const
{
    return (*this)->getPixelProcessor();
}

std::shared_ptr<PPDataAccessor> PPVectorVariable4Ptr::createSwizzleAccessor(const PPSwizzle& swizzle) const
{
    checkSwizzleIndices(swizzle);
    return (*this)->createSwizzleAccessor(swizzle);
}

PPVectorVariable4FloatPtr::PPVectorVariable4FloatPtr(const std::shared_ptr<PixelProcessor>& program)
    : PPVectorVariable4Ptr(declaredFloatVariable(program))
{
}
} // namespace ProcessingEngine
