/*
 * Describes a read of four floats from an input image, optionally through a swizzle, and turns it
 * into generator calls. An empty `readOperands` means that the two offsets place the read; an
 * entry there is a computed coordinate that places it instead. Code generation, cloning and
 * swizzling all branch on that one test. Cloning also needs the target's rework, which supplies
 * the descriptor for the copy.
 */
#include "engine/pixelprocessor/PPInputAccessor.h"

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
// Called from the member initialisers, so a null descriptor throws before any constructor body
// runs and no finished accessor is built from one. It returns the reference it was given, which
// lets it wrap the argument in place.
const std::shared_ptr<PPDataTypeDescriptor>& checkedDescriptor(const std::shared_ptr<PPDataTypeDescriptor>& descriptor)
{
    if (!descriptor)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "A NULL pointer was passed to ProcessingEngine::PPInputAccessor::PPInputAccessor");
    return descriptor;
}
} // namespace

// `PPDataReadAccessor` is a virtual base, so the most derived class has to initialise it itself,
// here and in the other constructors. The null passed to it is the array index. The members not
// named keep their defaults: offset 0, 0 and relative.
PPInputAccessor::PPInputAccessor(PixelProcessor* owner, const std::shared_ptr<PPDataTypeDescriptor>& descriptor)
    : PPDataReadAccessor(owner, nullptr), PPVectorReadAccessor(PPET_FLOAT, owner, 4, nullptr),
      descriptor(checkedDescriptor(descriptor))
{}

PPInputAccessor::PPInputAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                 const std::shared_ptr<PPDataTypeDescriptor>& descriptor)
    : PPDataReadAccessor(owner, nullptr), PPVectorReadAccessor(swizzle, PPET_FLOAT, 4, owner, nullptr),
      descriptor(checkedDescriptor(descriptor))
{}

PPInputAccessor::PPInputAccessor(const PPSwizzle& swizzle, PixelProcessor* owner, int horizontalOffset,
                                 int verticalOffset, bool absolute,
                                 const std::shared_ptr<PPDataTypeDescriptor>& descriptor)
    : PPDataReadAccessor(owner, nullptr), PPVectorReadAccessor(swizzle, PPET_FLOAT, 4, owner, nullptr),
      descriptor(checkedDescriptor(descriptor)), horizontalOffset(horizontalOffset), verticalOffset(verticalOffset),
      absolute(absolute)
{}

PPInputAccessor::PPInputAccessor(const PPSwizzle& swizzle, PixelProcessor* owner, bool absolute,
                                 const std::shared_ptr<PPDataTypeDescriptor>& descriptor,
                                 const std::shared_ptr<PPDataReadAccessor>& coordinate)
    : PPDataReadAccessor(owner, nullptr), PPVectorReadAccessor(swizzle, PPET_FLOAT, 4, owner, nullptr),
      descriptor(checkedDescriptor(descriptor)), absolute(absolute)
{
    // An empty operand list is what marks a read by offset, so a coordinate read must have a real
    // operand. A null entry would still count as a coordinate, and `clone` would then dereference
    // it.
    if (!coordinate)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "A NULL pointer was passed to ProcessingEngine::PPInputAccessor::PPInputAccessor");
    readOperands.push_back(coordinate);
}

std::shared_ptr<PPDataReadAccessor> PPInputAccessor::getCoordinate() const
{
    return readOperands.empty() ? nullptr : readOperands.front();
}

void PPInputAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    const bool hasCoordinate = !readOperands.empty();
    if (hasCoordinate) {
        if (swizzle.isSet())
            generator.generateSwizzledInputRead(descriptor, swizzle, readOperands.front(), absolute, state);
        else
            generator.generateInputRead(descriptor, readOperands.front(), absolute, state);
    } else {
        if (swizzle.isSet())
            generator.generateSwizzledInputReadAtOffset(descriptor, swizzle, horizontalOffset, verticalOffset, absolute,
                                                        state);
        else
            generator.generateInputReadAtOffset(descriptor, horizontalOffset, verticalOffset, absolute, state);
    }
}

std::shared_ptr<PPOperation> PPInputAccessor::clone(PixelProcessor* target) const
{
    PixelProcessorRework& rework = requireRework(target);
    // Resolved first because the constructors below need the descriptor. If the resolved variable
    // is not a descriptor, the cast gives null and the constructor throws `PPE_UNKNOWN_ERROR`.
    auto current = std::dynamic_pointer_cast<PPDataTypeDescriptor>(rework.resolveVariable(*descriptor));
    std::shared_ptr<PPInputAccessor> copy;
    if (!readOperands.empty()) {
        // The coordinate is cloned into the same target before the accessor that will hold it. A
        // clone that is not a read accessor becomes null here and is refused by the constructor.
        auto coordinate = std::dynamic_pointer_cast<PPDataReadAccessor>(readOperands.front()->clone(target));
        copy = std::make_shared<PPInputAccessor>(swizzle, target, absolute, current, coordinate);
    } else {
        copy = std::make_shared<PPInputAccessor>(swizzle, target, horizontalOffset, verticalOffset, absolute, current);
    }
    // The rework is given the original descriptor together with the finished copy, so this call
    // can only come after either branch has built it.
    rework.lookupVariableForRead(*descriptor, copy);
    return copy;
}

std::shared_ptr<PPConstant> PPInputAccessor::evaluate(PixelProcessorInterpreter&, bool substituteDefaults, bool)
{
    // Image data is never known before the shader runs.
    if (!substituteDefaults)
        return nullptr;
    // The four zeros stand for a whole sample, and the swizzle then selects from them as it would
    // from real image data.
    return selectSwizzled(PPVectorConstant::createZero(PPET_FLOAT, 4, getPixelProcessor()), swizzle,
                          getPixelProcessor());
}

std::shared_ptr<PPVectorReadAccessor> PPInputAccessor::createSwizzleAccessor(const PPSwizzle& newSwizzle) const
{
    // The code below makes a plain `PPInputAccessor`, so a subclass that inherited this method
    // would silently lose its own type. The exact class check stops that.
    requireExactClass<PPInputAccessor>(
        "Method ProcessingEngine::PPInputAccessor::createSwizzleAccessor was not overridden by child class");
    // The new swizzle replaces the present one and is not combined with it. The coordinate node is
    // shared with this accessor, not cloned, as both belong to the same program.
    if (!readOperands.empty())
        return std::make_shared<PPInputAccessor>(newSwizzle, getPixelProcessor(), absolute, descriptor,
                                                 readOperands.front());
    return std::make_shared<PPInputAccessor>(newSwizzle, getPixelProcessor(), horizontalOffset, verticalOffset,
                                             absolute, descriptor);
}
} // namespace ProcessingEngine
