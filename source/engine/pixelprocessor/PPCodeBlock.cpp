/*
 * Runs, clones and prints two nodes of an operation tree: a list of statements with its declared
 * variables, and a loop that adds three header operations in front of that list. Statements double
 * as operands, so generic tree walks reach them through `getNumOperands` and `getOperand`.
 * `addOperation` keeps the list free of trailing expressions that a new statement has taken over
 * as operands, while cloning and `moveBodyInto` write to the vectors directly and skip that step.
 * Code generation and evaluation both go through the statements in list order, with the loop
 * wrapping its header around the block's own handling.
 */
#include "engine/pixelprocessor/PPCodeBlock.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPVariable.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"
#include "engine/pixelprocessor/PixelProcessorRework.h"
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
    // The starting node itself is not compared. Adding the same operation twice in a row therefore
    // keeps both entries, since a node is not among its own operands.
    const int count = node.getNumOperands();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<PPOperation> operand = node.getOperand(i);
        // Empty slots are legal: a loop reports its three header operands even when they are null.
        if (!operand)
            continue;
        // Identity decides, not equal content. Two separate nodes for the same expression do not
        // match.
        if (operand.get() == target)
            return true;
        if (operand->getNumOperands() > 0 && isReachableFrom(*operand, target))
            return true;
    }
    return false;
}
} // namespace

PPCodeBlock::PPCodeBlock(PixelProcessor* owner) : PPOperation(owner) {}

void PPCodeBlock::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateCodeBlockBegin(*this, state);
    generateBody(generator, state);
    generator.generateCodeBlockEnd(*this, state);
}

std::shared_ptr<PPOperation> PPCodeBlock::clone(PixelProcessor* target) const
{
    auto copy = std::make_shared<PPCodeBlock>(target);
    // Variables go first, so their mappings are registered with the target's rework before any
    // statement is cloned.
    cloneVariablesInto(*copy);
    cloneOperationsInto(*copy);
    return copy;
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

std::shared_ptr<PPConstant> PPCodeBlock::evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                                  bool freezeUniforms)
{
    // The list may not change under the walk: a copy of the pointers.
    const std::vector<std::shared_ptr<PPOperation>> statements = operations;
    // Statements run for their effect on the interpreter. Their results are dropped, and the block
    // itself yields null because it has no value.
    for (const auto& operation : statements)
        operation->evaluate(interpreter, substituteDefaults, freezeUniforms);
    return nullptr;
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
    // Checked before the loop below, which dereferences the operation and may already remove
    // statements.
    if (!operation)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "a NULL pointer was passed to ProcessingEngine::PPCodeBlock::addOperation");
    // Example: with statements x, a, b and a new operation using a and b, b leaves, then a, and x
    // ends the loop. With a, x, b only b leaves, because x stops the search before a is looked at.
    while (!operations.empty()) {
        // Bound by reference on purpose: a copied pointer would itself count as a holder, and the
        // test for a count of 1 could not succeed.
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
    // Copied before the removal, since `pop_back` destroys the list's own pointer.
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

void PPCodeBlock::cloneVariablesInto(PPCodeBlock& target) const
{
    PixelProcessorRework& rework = requireRework(target.getPixelProcessor());
    for (const auto& variable : variables) {
        auto copy = std::dynamic_pointer_cast<PPVariable>(variable->clone(target.getPixelProcessor()));
        target.variables.push_back(copy);
        // Records original and copy under the target block, one entry per variable, in declaration
        // order.
        rework.addVariableMapping(target.sharedAs<PPCodeBlock>(), variable, copy);
    }
}

void PPCodeBlock::cloneOperationsInto(PPCodeBlock& target) const
{
    // Appended directly: a copy absorbs nothing.
    for (const auto& operation : operations)
        target.operations.push_back(operation->clone(target.getPixelProcessor()));
}

void PPCodeBlock::moveBodyInto(PPCodeBlock& target)
{
    // `target` must be another block, as the clearing below would otherwise empty it too. Clearing
    // also ends this block's hold on the statements, which matters to `addOperation`, where the
    // number of holders decides whether a statement may leave.
    target.variables.insert(target.variables.end(), variables.begin(), variables.end());
    target.operations.insert(target.operations.end(), operations.begin(), operations.end());
    variables.clear();
    operations.clear();
}

PPForLoop::PPForLoop(PixelProcessor* owner, const std::shared_ptr<PPOperation>& init,
                     const std::shared_ptr<PPOperation>& condition, const std::shared_ptr<PPOperation>& increment)
    : PPCodeBlock(owner), init(init), condition(condition), increment(increment)
{}

void PPForLoop::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateForLoopBegin(init, condition, increment, state);
    generateBody(generator, state);
    generator.generateForLoopEnd(state);
}

std::shared_ptr<PPOperation> PPForLoop::clone(PixelProcessor* target) const
{
    // The loop takes its name before its header; the header is copied
    // before the body, so the header's accessors register first.
    auto copy = std::make_shared<PPForLoop>(target, nullptr, nullptr, nullptr);
    if (init)
        copy->init = init->clone(target);
    if (condition)
        copy->condition = condition->clone(target);
    if (increment)
        copy->increment = increment->clone(target);
    cloneVariablesInto(*copy);
    cloneOperationsInto(*copy);
    return copy;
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
        // Body operations are numbered after the header: index 5 replaces body operation 2, and
        // index 3 on an empty body throws, because 0 is already outside the list.
        PPCodeBlock::setOperand(index - 3, operation);
    }
}

int PPForLoop::getNumOperands() const
{
    // Never below 3, whether or not the header slots are filled, so body indices do not shift when
    // a header operation is absent.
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

std::shared_ptr<PPConstant> PPForLoop::evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                                bool freezeUniforms)
{
    // Evaluates the condition afresh on each call, so it sees what the body and increment have
    // changed. A missing condition is an error here, not an endless loop, and it surfaces only
    // after the initialisation has run.
    auto holds = [&]() {
        if (!condition)
            throw PixelProcessorException(PPE_COMPILATION_FAILED, "A loop without a condition cannot be evaluated");
        const std::shared_ptr<PPConstant> value = condition->evaluate(interpreter, substituteDefaults, freezeUniforms);
        PPConstantValue truth;
        // A condition that cannot be evaluated gives the loop no defined run.
        if (!value || !readConstantValue(*value, truth) || truth.numElements < 1)
            throw PixelProcessorException(PPE_COMPILATION_FAILED, "The condition of a loop could not be evaluated");
        // Comparisons fold to 1 or 0 in their operands' element type (a
        // float 1.0 has a zero first byte), so the value decides, not a byte.
        return truth.asBool(0);
    };
    if (init)
        init->evaluate(interpreter, substituteDefaults, freezeUniforms);
    // The condition is tested before the first pass, so the body may not run at all. A loop
    // counting i from 0 while i < 3 tests four times and runs the body three times.
    while (holds()) {
        // The qualified call runs just the statements. An unqualified one would dispatch back to
        // this method and recurse.
        PPCodeBlock::evaluate(interpreter, substituteDefaults, freezeUniforms);
        if (increment)
            increment->evaluate(interpreter, substituteDefaults, freezeUniforms);
    }
    return nullptr;
}
} // namespace ProcessingEngine
