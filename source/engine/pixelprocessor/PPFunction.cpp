/*
 * Builds a function as a code block with a fixed number of parameter slots, writes it out and
 * copies it to another program. Code goes out as begin, body and end, with one compiler state
 * passed through all three. Cloning copies variables, then operations, then parameters, and
 * registers each parameter's copy with the target's rework.
 */
#include "engine/pixelprocessor/PPFunction.h"

#include "engine/pixelprocessor/PPDataObject.h"
#include "engine/pixelprocessor/PixelProcessorRework.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include <cstring>

namespace ProcessingEngine
{
PPFunction::PPFunction(PixelProcessor* owner, int numParameters,
                       const std::shared_ptr<const PPOperandTypeSpec>& returnType, const char* name)
    : PPCodeBlock(owner), returnType(returnType)
{
    // Tested before `resize`, where a negative int would convert to a huge unsigned length.
    if (numParameters < 0)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "Invalid number of parameters passed to ProcessingEngine::PPFunction::PPFunction");
    parameters.resize(numParameters);
    if (name && std::strcmp(name, "main") == 0)
        setName("main");
}

void PPFunction::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateFunctionBegin(*this, state);
    generateBody(generator, state);
    generator.generateFunctionEnd(*this, state);
}

std::shared_ptr<PPOperation> PPFunction::clone(PixelProcessor* target) const
{
    PixelProcessorRework& rework = requireRework(target);
    auto copy = std::make_shared<PPFunction>(target, static_cast<int>(parameters.size()), returnType,
                                             getName() == "main" ? "main" : nullptr);
    cloneVariablesInto(*copy);
    cloneOperationsInto(*copy);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // An empty slot stays empty in the copy, so the other parameters keep their positions:
        // with slots a, empty, b, the copy of b lands at index 2.
        if (!parameters[i])
            continue;
        copy->parameters[i] = parameters[i]->clone(target);
        rework.addVariableMapping(copy, parameters[i], copy->parameters[i]);
    }
    return copy;
}

std::shared_ptr<PPConstant> PPFunction::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    return nullptr;
}
} // namespace ProcessingEngine
