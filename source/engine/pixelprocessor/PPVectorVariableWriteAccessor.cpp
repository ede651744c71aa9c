/*
 * Represents one write to a vector variable, of all its elements or of a swizzled selection,
 * optionally at an array index. Code generation passes variable, swizzle and index to the
 * generator, and cloning rebuilds the accessor over the variable that the rework resolves for the
 * target program. A replacement variable takes over the role of the old one without touching
 * swizzle or index.
 */
#include "engine/pixelprocessor/PPVectorVariableWriteAccessor.h"

#include "engine/pixelprocessor/PixelProcessorRework.h"

#include "engine/pixelprocessor/PPVariableAccessorChecks.h"
#include "engine/pixelprocessor/PPVectorVariable.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
PPVectorVariableWriteAccessor::PPVectorVariableWriteAccessor(PixelProcessor* owner,
                                                             const std::shared_ptr<PPVectorVariable>& variable,
                                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPVectorWriteAccessor(checkedAccessorVariable(variable).getElementType(), owner,
                            checkedAccessorVariable(variable).getNumElements(), arrayIndex),
      variable(variable)
{}

// The variable's full length goes to the base together with the swizzle, which picks from all
// elements; the base then derives the number of written elements.
PPVectorVariableWriteAccessor::PPVectorVariableWriteAccessor(const PPSwizzle& swizzle, PixelProcessor* owner,
                                                             const std::shared_ptr<PPVectorVariable>& variable,
                                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPVectorWriteAccessor(swizzle, checkedAccessorVariable(variable).getElementType(),
                            checkedAccessorVariable(variable).getNumElements(), owner, arrayIndex),
      variable(variable)
{}

void PPVectorVariableWriteAccessor::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    if (swizzle.isSet())
        generator.generateSwizzledVariableWrite(variable, swizzle, arrayIndex, state);
    else
        generator.generateVariableWrite(variable, arrayIndex, state);
}

std::shared_ptr<PPOperation> PPVectorVariableWriteAccessor::clone(PixelProcessor* target) const
{
    PixelProcessorRework& rework = requireRework(target);
    // The index is carried like the read accessors' so that a copy writes
    // exactly what its source writes.
    std::shared_ptr<PPDataReadAccessor> index;
    if (arrayIndex)
        index = std::dynamic_pointer_cast<PPDataReadAccessor>(arrayIndex->clone(target));
    // The cast gives null when the resolved variable is not a vector variable, and the
    // constructors pass that pointer to checkedAccessorVariable before using it.
    auto current = std::dynamic_pointer_cast<PPVectorVariable>(rework.resolveVariable(*variable));
    auto copy = swizzle.isSet() ? std::make_shared<PPVectorVariableWriteAccessor>(swizzle, target, current, index)
                                : std::make_shared<PPVectorVariableWriteAccessor>(target, current, index);
    // The rework is told of a write here, where the read accessor reports a read, so the two kinds
    // of use stay distinguishable.
    rework.lookupVariableForWrite(*variable, copy);
    return copy;
}

std::shared_ptr<PPDataObject> PPVectorVariableWriteAccessor::getDataObject() const
{
    return variable;
}

void PPVectorVariableWriteAccessor::replaceVariable(const std::shared_ptr<PPVariable>& replacement)
{
    variable = checkedReplacement(*variable, replacement);
}

std::shared_ptr<PPVectorWriteAccessor>
PPVectorVariableWriteAccessor::createSwizzleAccessor(const PPSwizzle& newSwizzle) const
{
    // A derived class without its own override is stopped here, since the line below would
    // silently give back a plain variable accessor instead of the derived type.
    requireExactClass<PPVectorVariableWriteAccessor>("Method ProcessingEngine::PPVectorVariableWriteAccessor::"
                                                     "createSwizzleAccessor was not overridden by child class");
    return std::make_shared<PPVectorVariableWriteAccessor>(newSwizzle, getPixelProcessor(), variable, arrayIndex);
}
} // namespace ProcessingEngine
