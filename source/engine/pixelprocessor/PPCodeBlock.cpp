#include "engine/pixelprocessor/PPCodeBlock.h"

#include "engine/pixelprocessor/PPVariable.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include <algorithm>

namespace ProcessingEngine
{
namespace
{
// True when `target` is among the operands of `node`, directly or through
// their operands. Walks by the generic operand protocol only.
bool isReachableFrom(const PPOperation& node, const PPOperation* target)
{
    const int count = node.getNumOperands();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<PPOperation> operand = node.getOperand(i);
        if (!operand)
            continue;
        if (operand.get() == target)
            return true;
        if (operand->getNumOperands() > 0 && isReachableFrom(*operand, target))
            return true;
    }
    return false;
}
} // namespace

PPCodeBlock::PPCodeBlock(PixelProcessor* owner) : PPOperation(owner)
{
}

void PPCodeBlock::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateCodeBlockBegin(*this, state);
    generateBody(generator, state);
    generator.generateCodeBlockEnd(*this, state);
}

std::shared_ptr<PPOperation> PPCodeBlock::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPCodeBlock::clone");
}

void PPCodeBlock::setOperand(int index, const std::shared_ptr<PPOperation>& operation)
{
    if (index < 0 || index >= static_cast<int>(operations.size()))
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid operation index");
    operations[index] = operation;
}

int PPCodeBlock::getNumOperands() const
{
    return static_cast<int>(operations.size());
}

std::shared_ptr<PPOperation> PPCodeBlock::getOperand(int index) const
{
    if (index < 0 || index >= static_cast<int>(operations.size()))
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid operation index");
    return operations[index];
}

std::shared_ptr<PPConstant> PPCodeBlock::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    throwNotAvailable("ProcessingEngine::PPCodeBlock::evaluate");
}

void PPCodeBlock::addVariable(const std::shared_ptr<PPVariable>& variable)
{
    if (!variable)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "a NULL pointer was passed to ProcessingEngine::PPCodeBlock::addVariable");
    variables.push_back(variable);
}

bool PPCodeBlock::removeVariable(const std::shared_ptr<PPVariable>& variable)
{
    auto found = std::find(variables.begin(), variables.end(), variable);
    if (found == variables.end())
        return false;
    variables.erase(found);
    return true;
}

void PPCodeBlock::addOperation(const std::shared_ptr<PPOperation>& operation)
{
    if (!operation)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "a NULL pointer was passed to ProcessingEngine::PPCodeBlock::addOperation");
    while (!operations.empty()) {
        const std::shared_ptr<PPOperation>& last = operations.back();
        // A statement that only this block holds stays a statement.
        if (last.use_count() == 1)
            break;
        if (!isReachableFrom(*operation, last.get()))
            break;
        operations.pop_back();
    }
    operations.push_back(operation);
}

std::shared_ptr<PPOperation> PPCodeBlock::popOperation()
{
    if (operations.empty())
        return nullptr;
    std::shared_ptr<PPOperation> last = operations.back();
    operations.pop_back();
    return last;
}

void PPCodeBlock::generateBody(PixelProcessorImpl& generator, PPCompilerState& state)
{
    for (const auto& variable : variables)
        generator.emitDataType(variable, state);
    for (const auto& operation : operations)
        operation->generateCode(generator, state);
}

void PPCodeBlock::cloneVariablesInto(PPCodeBlock&) const
{
    throwNotAvailable("ProcessingEngine::PPCodeBlock::cloneVariablesInto");
}

void PPCodeBlock::cloneOperationsInto(PPCodeBlock&) const
{
    throwNotAvailable("ProcessingEngine::PPCodeBlock::cloneOperationsInto");
}

PPForLoop::PPForLoop(PixelProcessor* owner, const std::shared_ptr<PPOperation>& init,
                     const std::shared_ptr<PPOperation>& condition, const std::shared_ptr<PPOperation>& increment)
    : PPCodeBlock(owner), init(init), condition(condition), increment(increment)
{
}

void PPForLoop::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateForLoopBegin(init, condition, increment, state);
    generateBody(generator, state);
    generator.generateForLoopEnd(state);
}

std::shared_ptr<PPOperation> PPForLoop::clone(PixelProcessor*) const
{
    throwNotAvailable("ProcessingEngine::PPForLoop::clone");
}

void PPForLoop::setOperand(int index, const std::shared_ptr<PPOperation>& operation)
{
    switch (index) {
    case 0:
        init = operation;
        return;
    case 1:
        condition = operation;
        return;
    case 2:
        increment = operation;
        return;
    default:
        if (index < 0)
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid operation index");
        PPCodeBlock::setOperand(index - 3, operation);
    }
}

int PPForLoop::getNumOperands() const
{
    return PPCodeBlock::getNumOperands() + 3;
}

std::shared_ptr<PPOperation> PPForLoop::getOperand(int index) const
{
    switch (index) {
    case 0:
        return init;
    case 1:
        return condition;
    case 2:
        return increment;
    default:
        if (index < 0)
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid operation index");
        return PPCodeBlock::getOperand(index - 3);
    }
}

std::shared_ptr<PPConstant> PPForLoop::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    throwNotAvailable("ProcessingEngine::PPForLoop::evaluate");
}
} // namespace ProcessingEngine
