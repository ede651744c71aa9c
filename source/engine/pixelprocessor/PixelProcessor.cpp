/*
 * Keeps the state of one program while client code builds it: the socket tables, the uniform list,
 * the function list and two stacks that tell where new code goes. Opening a function enters it
 * into the list and both stacks; closing it shortens the stacks while the list keeps it. Variables
 * and operations are forwarded to the block on top of the block stack. Checks on range and owner
 * come before the first write, so a refused call leaves lists and stacks as they were. Sockets
 * start empty and must be bound through `setSocketType` before a lookup by index returns them.
 */
#include "engine/pixelprocessor/PixelProcessor.h"

#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPVariable.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

#include <string>

namespace ProcessingEngine
{
PixelProcessor::PixelProcessor(int numInputs, int numOutputs)
{
    // The counts are tested while they are still signed: `resize` takes an unsigned size, so -1
    // would arrive there as a huge request.
    if (numInputs < 0 || numOutputs < 0)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "Invalid number of sockets passed to ProcessingEngine::PixelProcessor::PixelProcessor");
    // `resize` fills both tables with empty pointers. `findByName` skips them and
    // `checkedDescriptor` refuses them until `setSocketType` puts a descriptor in their place.
    inputs.resize(numInputs);
    outputs.resize(numOutputs);
    // Going through `addFunction` puts "main" on both stacks as well as into the function list, so
    // operations can be added as soon as the constructor returns.
    addFunction(std::make_shared<PPFunction>(this, 0, nullptr, "main"));
}

PixelProcessor::~PixelProcessor() = default;

void PixelProcessor::getNumSockets(int* numInputs, int* numOutputs) const
{
    if (numInputs)
        *numInputs = getNumInputs();
    if (numOutputs)
        *numOutputs = getNumOutputs();
}

int PixelProcessor::getNumInputs() const
{
    return static_cast<int>(inputs.size());
}

int PixelProcessor::getNumOutputs() const
{
    return static_cast<int>(outputs.size());
}

namespace
{
std::shared_ptr<PPDataTypeDescriptor> findByName(const std::vector<std::shared_ptr<PPDataTypeDescriptor>>& sockets,
                                                 const std::string& name)
{
    // The null test has to come first because unbound sockets are empty pointers. If two sockets
    // share a declared name, the lower index wins.
    for (const auto& descriptor : sockets) {
        if (descriptor && descriptor->getDeclaredName() == name)
            return descriptor;
    }
    return nullptr;
}
} // namespace

// Serves both lookups by index. `operation` is the name of the public method, so the message names
// the call the client made. With two sockets the indices 0 and 1 pass and 2 is out of bounds.
std::shared_ptr<PPDataTypeDescriptor>
PixelProcessor::checkedDescriptor(const std::vector<std::shared_ptr<PPDataTypeDescriptor>>& sockets, int index,
                                  const char* operation) const
{
    if (index < 0 || index >= static_cast<int>(sockets.size()))
        throw PixelProcessorException(
            PPE_OBJECT_ERROR, std::string("Index out of bounds in ProcessingEngine::PixelProcessor::") + operation);
    if (!sockets[index])
        throw PixelProcessorException(PPE_OBJECT_ERROR, "This operator is missing a descriptor");
    return sockets[index];
}

std::shared_ptr<PPDataTypeDescriptor> PixelProcessor::getInputDescriptor(const std::string& name) const
{
    return findByName(inputs, name);
}

std::shared_ptr<PPDataTypeDescriptor> PixelProcessor::getInputDescriptor(int index) const
{
    return checkedDescriptor(inputs, index, "getInputDescriptor");
}

std::shared_ptr<PPDataTypeDescriptor> PixelProcessor::getOutputDescriptor(const std::string& name) const
{
    return findByName(outputs, name);
}

std::shared_ptr<PPDataTypeDescriptor> PixelProcessor::getOutputDescriptor(int index) const
{
    return checkedDescriptor(outputs, index, "getOutputDescriptor");
}

int PixelProcessor::getNumUniformParameters() const
{
    return static_cast<int>(uniformParameters.size());
}

std::shared_ptr<const PPUniformParameter> PixelProcessor::getUniformParameter(const std::string& name) const
{
    // The search exists once, in the non-const overload. That overload only reads, so casting away
    // const here modifies nothing.
    return const_cast<PixelProcessor*>(this)->getUniformParameter(name);
}

std::shared_ptr<PPUniformParameter> PixelProcessor::getUniformParameter(const std::string& name)
{
    // Entries are used without a null test because `addUniformParameter` refuses null. Duplicate
    // names can be in the list; the earliest one is found.
    for (const auto& parameter : uniformParameters) {
        if (parameter->getParameterName() == name)
            return parameter;
    }
    return nullptr;
}

std::shared_ptr<const PPUniformParameter> PixelProcessor::getUniformParameter(int index) const
{
    return const_cast<PixelProcessor*>(this)->getUniformParameter(index);
}

std::shared_ptr<PPUniformParameter> PixelProcessor::getUniformParameter(int index)
{
    if (index < 0 || index >= static_cast<int>(uniformParameters.size()))
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "Index out of bounds in ProcessingEngine::PixelProcessor::getUniformParameter");
    return uniformParameters[index];
}

int PixelProcessor::getNumFunctions() const
{
    return static_cast<int>(functions.size());
}

std::shared_ptr<PPFunction> PixelProcessor::getFunction(int index) const
{
    if (index < 0 || index >= static_cast<int>(functions.size()))
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "Index out of bounds in ProcessingEngine::PixelProcessor::getFunction");
    return functions[index];
}

void PixelProcessor::throwForeignObject(const char* operation)
{
    throw PixelProcessorException(PPE_OBJECT_ERROR, std::string("An object of another pixel processor was passed to "
                                                                "ProcessingEngine::PixelProcessor::") +
                                                        operation);
}

void PixelProcessor::setSocketType(const std::shared_ptr<PPDataTypeDescriptor>& descriptor, int socketKind, int index)
{
    if (!descriptor)
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PixelProcessor::setSocketType");
    std::vector<std::shared_ptr<PPDataTypeDescriptor>>* sockets = nullptr;
    if (socketKind == PPST_INPUT)
        sockets = &inputs;
    else if (socketKind == PPST_OUTPUT)
        sockets = &outputs;
    else
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "Invalid socket type passed to ProcessingEngine::PixelProcessor::setSocketType");
    if (index < 0 || index >= static_cast<int>(sockets->size()))
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "Index out of bounds in ProcessingEngine::PixelProcessor::setSocketType");
    // A descriptor records one socket kind and one index, so a second binding would make that
    // record disagree with one of the tables.
    if (descriptor->getSocketType() != PPST_UNASSIGNED)
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "Attempted to use a PPDataTypeDescriptor on multiple "
                                      "inputs/outputs ProcessingEngine::PixelProcessor::setSocketType");
    if (descriptor->getPixelProcessor() != this)
        throwForeignObject("setSocketType");
    // Descriptor and table change together, after the last check. The GLSL generator takes socket
    // numbers from the descriptor, so both must name the same position.
    descriptor->socketType = socketKind;
    descriptor->socketIndex = index;
    (*sockets)[index] = descriptor;
}

void PixelProcessor::addUniformParameter(const std::shared_ptr<PPUniformParameter>& parameter)
{
    if (!parameter)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "NULL pointer passed in ProcessingEngine::PixelProcessor::addUniformParameter");
    if (parameter->getPixelProcessor() != this)
        throwForeignObject("addUniformParameter");
    uniformParameters.push_back(parameter);
}

void PixelProcessor::addVariable(const std::shared_ptr<PPVariable>& variable)
{
    // A null variable passes this test and is handed on to the code block.
    if (variable && variable->getPixelProcessor() != this)
        throwForeignObject("addVariable");
    getCurrentCodeBlock()->addVariable(variable);
}

void PixelProcessor::addOperation(const std::shared_ptr<PPOperation>& operation)
{
    if (codeBlockStack.empty())
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Cannot add an operation outside of a function. "
                                                         "EndFunction() was probably called too often.");
    if (operation && operation->getPixelProcessor() != this)
        throwForeignObject("addOperation");
    codeBlockStack.back()->addOperation(operation);
}

void PixelProcessor::addFunction(const std::shared_ptr<PPFunction>& function)
{
    if (!function)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "NULL pointer passed in ProcessingEngine::PixelProcessor::addFunction");
    if (function->getPixelProcessor() != this)
        throwForeignObject("addFunction");
    functions.push_back(function);
    // The same object goes on both stacks, because `endFunction` later finds the function's block
    // by comparing these pointers.
    functionStack.push_back(function);
    codeBlockStack.push_back(function);
}

void PixelProcessor::endFunction()
{
    if (functionStack.empty())
        throw PixelProcessorException(
            PPE_OBJECT_ERROR,
            "Function stack underflow in ProcessingEngine::PixelProcessor::endFunction, called too often");
    const std::shared_ptr<PPFunction> function = functionStack.back();
    // Find the function's own block before changing anything, so that a
    // corrupt block stack leaves both stacks as they were.
    std::size_t keep = codeBlockStack.size();
    while (keep > 0 && codeBlockStack[keep - 1] != function)
        --keep;
    if (keep == 0)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR,
            "Internal error: Code-block stack underflow in ProcessingEngine::PixelProcessor::endFunction");
    functionStack.pop_back();
    // `keep` counts the function's own block, so that block stays on top. With "main" and a second
    // function open, the first `endFunction` leaves both blocks and shortens only the function
    // stack; the next one finds "main" at position 0, gets `keep` = 1 and drops the other block.
    codeBlockStack.resize(keep);
}

std::shared_ptr<PPCodeBlock> PixelProcessor::getCurrentCodeBlock() const
{
    if (codeBlockStack.empty())
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Cannot add an operation outside of a function. "
                                                         "EndFunction() was probably called too often.");
    return codeBlockStack.back();
}
} // namespace ProcessingEngine
