#include "engine/pixelprocessor/PPFunction.h"

#include "engine/pixelprocessor/PPDataObject.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include <cstring>

namespace ProcessingEngine
{
PPFunction::PPFunction(PixelProcessor* owner, int numParameters,
                       const std::shared_ptr<const PPOperandTypeSpec>& returnType, const char* name)
    : PPCodeBlock(owner), returnType(returnType)
{
    if (numParameters < 0)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Invalid number of parameters passed to ProcessingEngine::PPFunction::PPFunction");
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

std::shared_ptr<PPOperation> PPFunction::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPFunction::clone");
}

std::shared_ptr<PPConstant> PPFunction::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    return nullptr;
}
} // namespace ProcessingEngine
