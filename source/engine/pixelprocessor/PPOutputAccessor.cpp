/*
 * Represents a write to an output as a four-component float vector, either whole or through a
 * swizzle. The descriptor identifies the output and is passed on to code generation, to swizzled
 * accessors and, after translation by the rework, to clones.
 */
#include "engine/pixelprocessor/PPOutputAccessor.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPEvaluationHelpers.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessorRework.h"

#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
namespace
{
// Returns the caller's own pointer by reference, so it can be used directly in the member
// initializer; the check runs after the base class is constructed.
const std::shared_ptr<PPDataTypeDescriptor>&
checkedOutputDescriptor(const std::shared_ptr<PPDataTypeDescriptor>& descriptor)
{
    if (!descriptor)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "A NULL pointer was passed to ProcessingEngine::PPOutputAccessor::PPOutputAccessor");
    return descriptor;
}
} // namespace

PPOutputAccessor::PPOutputAccessor(PixelProcessor* owner, const std::shared_ptr<PPDataTypeDescriptor>& descriptor)
    : PPVectorWriteAccessor(PPET_FLOAT, owner, 4, nullptr), descriptor(checkedOutputDescriptor(descriptor))
{}

PPOutputAccessor::PPOutputAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                   const std::shared_ptr<PPDataTypeDescriptor>& descriptor)
    : PPVectorWriteAccessor(swizzle, PPET_FLOAT, 4, owner, nullptr), descriptor(checkedOutputDescriptor(descriptor))
{}

void PPOutputAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    if (swizzle.isSet())
        generator.generateSwizzledOutputWrite(descriptor, swizzle, state);
    else
        generator.generateOutputWrite(descriptor, state);
}

std::shared_ptr<PPOperation> PPOutputAccessor::clone(PixelProcessor* target) const
{
    PixelProcessorRework& rework = requireRework(target);
    // The target's descriptor has to be found first because the copy is built around it. If the
    // result is not a descriptor, `current` is empty and the constructor throws before a writer is
    // recorded.
    auto current = std::dynamic_pointer_cast<PPDataTypeDescriptor>(rework.resolveVariable(*descriptor));
    auto copy = std::make_shared<PPOutputAccessor>(swizzle, target, current);
    // Recording the writer needs the finished copy, hence this second call with the original
    // descriptor as key.
    rework.lookupVariableForWrite(*descriptor, copy);
    return copy;
}

std::shared_ptr<PPConstant> PPOutputAccessor::evaluate(PixelProcessorInterpreter&, bool substituteDefaults, bool)
{
    // An empty result means the value is unknown; only a caller that accepts defaults gets the
    // zero vector, which has four components whatever the swizzle.
    if (!substituteDefaults)
        return nullptr;
    return PPVectorConstant::createZero(PPET_FLOAT, 4, getPixelProcessor());
}

std::shared_ptr<PPVectorWriteAccessor> PPOutputAccessor::createSwizzleAccessor(const PPSwizzle& newSwizzle) const
{
    // A derived class that inherited this method would get back a plain output accessor and lose
    // its own type, so it is stopped here.
    requireExactClass<PPOutputAccessor>(
        "Method ProcessingEngine::PPOutputAccessor::createSwizzleAccessor was not overridden by child class");
    return std::make_shared<PPOutputAccessor>(newSwizzle, getPixelProcessor(), descriptor);
}
} // namespace ProcessingEngine
