/*
 * Builds a private copy of a program and keeps the tables that let passes rewrite it. `create`
 * clones sockets, uniforms and functions in that order, and the nodes find their own data in the
 * uniform and variable tables while they are cloned. The operation table then records each node's
 * places, from which `replaceOperation` knows where to put a new subtree. Edits must therefore go
 * through the register and unregister methods, or later searches work from stale places, readers
 * and writers. `replaceMatching` sits on top: it compares subtrees by structure and, for reads, by
 * value, with an interpreter and the variable table supplying the values.
 */
#include "engine/pixelprocessor/PixelProcessorRework.h"

#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPDataAccessor.h"
#include "engine/pixelprocessor/PPDataObject.h"
#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPUniformAccessor.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPVariable.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"
#include "foundation/Exception.h"

#include <algorithm>
#include <cstring>

namespace ProcessingEngine
{
namespace
{
// Declared `[[noreturn]]` so that callers can use a pointer right after their check without
// another branch.
[[noreturn]] void failRework(const char* details)
{
    throw PixelProcessorException(PPE_UNKNOWN_ERROR, details);
}

const char* const kUniformNotFound = "Uniform parameter not found in table";
const char* const kVariableNotFound = "Variable not found in table";
const char* const kOperationNotFound = "Operation not found in table";

// Compares by address and drops every occurrence, since the lookups append an accessor without
// checking whether it is already listed.
void removeAll(std::vector<std::shared_ptr<PPDataAccessor>>& list, const PPDataAccessor& accessor)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const std::shared_ptr<PPDataAccessor>& item) { return item.get() == &accessor; }),
               list.end());
}
} // namespace

// A null `target` fails the cast as well, so it ends in the same exception as a program of another
// kind.
PixelProcessorRework& requireRework(PixelProcessor* target)
{
    auto* rework = dynamic_cast<PixelProcessorRework*>(target);
    if (!rework)
        failRework("Program nodes can only be cloned into a program rework");
    return *rework;
}

PixelProcessorRework::PixelProcessorRework(Key, const PixelProcessor& source)
    : PixelProcessor(source.getNumInputs(), source.getNumOutputs())
{
    // The socket descriptors stay the source's objects and keep their names;
    // the copies are named after every name the source has handed out.
    objectCounter = std::max(objectCounter, source.objectCounter);
}

PixelProcessorRework::~PixelProcessorRework() = default;

// The private `Key` lets `make_shared` reach the public constructor while other code cannot name
// the argument it needs. Copying runs after construction, so when a clone throws, the shared
// pointer destroys the half-filled rework and the caller gets nothing.
std::shared_ptr<PixelProcessorRework> PixelProcessorRework::create(const PixelProcessor& source)
{
    auto rework = std::make_shared<PixelProcessorRework>(Key(), source);
    rework->copyFrom(source);
    return rework;
}

// The order matters: cloned nodes look up their data in the tables, and a miss throws. Sockets and
// uniforms must therefore be mapped before the first function is cloned.
void PixelProcessorRework::copyFrom(const PixelProcessor& source)
{
    // A socket descriptor is entered as both source and current, so a lookup returns the shared
    // object itself.
    for (int i = 0; i < source.getNumInputs(); ++i) {
        inputs[static_cast<size_t>(i)] = source.getInputDescriptor(i);
        addVariableMapping(nullptr, inputs[static_cast<size_t>(i)], inputs[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < source.getNumOutputs(); ++i) {
        outputs[static_cast<size_t>(i)] = source.getOutputDescriptor(i);
        addVariableMapping(nullptr, outputs[static_cast<size_t>(i)], outputs[static_cast<size_t>(i)]);
    }
    // Copies are appended in source order, so a uniform keeps its position in the sequence.
    for (const auto& uniform : source.uniformParameters) {
        std::shared_ptr<PPUniformParameter> copy = uniform->clone(this);
        uniformParameters.push_back(copy);
        addUniformMapping(uniform, copy);
    }
    // The rework's own "main" stays the bottom of the block stack; the
    // source's functions are copied in its place.
    endFunction();
    // Drops the functions this program has of its own, so that the list ends up holding just the
    // copies, in the source's order.
    functions.clear();
    for (const auto& function : source.functions) {
        auto copy = std::dynamic_pointer_cast<PPFunction>(function->clone(this));
        addFunction(copy);
    }
    // A function is a root: its entry has no uses, so `getOperationUses` answers an empty list for
    // it and `isUserOf` stops there instead of throwing. Data is not registered in this pass
    // because clones register their accessors themselves; a second round would list each write
    // twice, and `valueOfVariable` would no longer see a single writer.
    for (const auto& function : functions) {
        operations[function.get()] = OperationEntry{function, {}};
        registerOperands(function, false);
    }
}

void PixelProcessorRework::addUniformMapping(const std::shared_ptr<PPUniformParameter>& source,
                                             const std::shared_ptr<PPUniformParameter>& current)
{
    // Entries live in a list because both maps keep raw pointers to them, and list elements keep
    // their address when others are added or removed. A vector would invalidate the pointers as it
    // grows.
    uniformEntries.push_back(UniformEntry{current, source, {}, {}, {}});
    UniformEntry* entry = &uniformEntries.back();
    uniformsBySource[source.get()] = entry;
    uniformsByCurrent[current.get()] = entry;
}

void PixelProcessorRework::addVariableMapping(const std::shared_ptr<PPCodeBlock>& block,
                                              const std::shared_ptr<PPDataObject>& source,
                                              const std::shared_ptr<PPDataObject>& current)
{
    variableEntries.push_back(VariableEntry{current, source, block, {}, {}, {}});
    VariableEntry* entry = &variableEntries.back();
    variablesBySource[source.get()] = entry;
    variablesByCurrent[current.get()] = entry;
}

// Tries the source map first, then the current one. The source key survives a replacement, so a
// node cloned later from the source program still reaches the uniform now in force.
PixelProcessorRework::UniformEntry* PixelProcessorRework::findUniform(const PPUniformParameter& uniform) const
{
    auto found = uniformsBySource.find(&uniform);
    if (found != uniformsBySource.end())
        return found->second;
    found = uniformsByCurrent.find(&uniform);
    return found != uniformsByCurrent.end() ? found->second : nullptr;
}

PixelProcessorRework::VariableEntry* PixelProcessorRework::findVariable(const PPDataObject& data) const
{
    auto found = variablesBySource.find(&data);
    if (found != variablesBySource.end())
        return found->second;
    found = variablesByCurrent.find(&data);
    return found != variablesByCurrent.end() ? found->second : nullptr;
}

// Appends without looking for duplicates, so call it once per accessor. The accessor goes into
// both `readers` and `accessors`, and `unregisterAccessor` clears both.
std::shared_ptr<PPUniformParameter> PixelProcessorRework::lookupUniform(const PPUniformParameter& uniform,
                                                                        const std::shared_ptr<PPDataAccessor>& accessor)
{
    UniformEntry* entry = findUniform(uniform);
    if (!entry)
        failRework(kUniformNotFound);
    entry->readers.push_back(accessor);
    entry->accessors.push_back(accessor);
    return entry->current;
}

std::shared_ptr<PPDataObject>
PixelProcessorRework::lookupVariableForRead(const PPDataObject& data, const std::shared_ptr<PPDataAccessor>& accessor)
{
    VariableEntry* entry = findVariable(data);
    if (!entry)
        failRework(kVariableNotFound);
    entry->readers.push_back(accessor);
    entry->accessors.push_back(accessor);
    return entry->current;
}

// The length of `writers` carries meaning: `valueOfVariable` follows a variable only when exactly
// one write is listed, so a write registered twice looks like two assignments.
std::shared_ptr<PPDataObject>
PixelProcessorRework::lookupVariableForWrite(const PPDataObject& data, const std::shared_ptr<PPDataAccessor>& accessor)
{
    VariableEntry* entry = findVariable(data);
    if (!entry)
        failRework(kVariableNotFound);
    entry->writers.push_back(accessor);
    entry->accessors.push_back(accessor);
    return entry->current;
}

std::shared_ptr<PPDataObject> PixelProcessorRework::resolveVariable(const PPDataObject& data) const
{
    VariableEntry* entry = findVariable(data);
    if (!entry)
        failRework(kVariableNotFound);
    return entry->current;
}

std::shared_ptr<PPUniformParameter> PixelProcessorRework::resolveUniform(const PPUniformParameter& uniform) const
{
    UniformEntry* entry = findUniform(uniform);
    if (!entry)
        failRework(kUniformNotFound);
    return entry->current;
}

// The source map is not consulted: an object of the source program throws here unless, like a
// socket, it also stands for itself.
const PixelProcessorRework::VariableEntry& PixelProcessorRework::getVariableEntry(const PPDataObject& current) const
{
    const auto found = variablesByCurrent.find(&current);
    if (found == variablesByCurrent.end())
        failRework(kVariableNotFound);
    return *found->second;
}

// An object without an entry is ignored. Both map keys must go before the list element is
// destroyed, or they would point to freed memory.
void PixelProcessorRework::removeVariableEntry(const PPDataObject& current)
{
    const auto found = variablesByCurrent.find(&current);
    if (found == variablesByCurrent.end())
        return;
    VariableEntry* entry = found->second;
    variablesByCurrent.erase(found);
    const auto bySource = variablesBySource.find(entry->source.get());
    // The source key may since have been mapped to another entry; it is erased only while it still
    // leads to this one.
    if (bySource != variablesBySource.end() && bySource->second == entry)
        variablesBySource.erase(bySource);
    variableEntries.remove_if([entry](const VariableEntry& item) { return &item == entry; });
}

// The reference points into the table and lasts only as long as the entry does. Copy the list
// before changing operations, as `replaceOperation` does.
const std::vector<PixelProcessorRework::OperationUse>&
PixelProcessorRework::getOperationUses(const PPOperation& operation) const
{
    const auto found = operations.find(&operation);
    if (found == operations.end())
        failRework(kOperationNotFound);
    return found->second.uses;
}

// Lets a caller ask first, where `getOperationUses` would throw.
bool PixelProcessorRework::hasOperationEntry(const PPOperation& operation) const
{
    return operations.count(&operation) != 0;
}

// Climbs from parent to parent until a node without uses. With a function F holding an assignment
// A that holds a read R, `isUserOf(F, R)` finds A as the parent of R, then F as the parent of A,
// and answers true. Each node on the way up needs an entry, or the lookup throws.
bool PixelProcessorRework::isUserOf(const PPOperation& user, const PPOperation& operation) const
{
    for (const OperationUse& use : getOperationUses(operation)) {
        if (use.parent.get() == &user || isUserOf(user, *use.parent))
            return true;
    }
    return false;
}

// Makes entries for the operands, not for `operation` itself. A node met again gains a further use
// instead of a second entry. Null operands are skipped but still counted: with operands a, null, b
// the recorded indexes are 0 and 2, which `setOperand` later relies on.
void PixelProcessorRework::registerOperands(const std::shared_ptr<PPOperation>& operation, bool registerData)
{
    const int count = operation->getNumOperands();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<PPOperation> child = operation->getOperand(i);
        if (!child)
            continue;
        auto found = operations.find(child.get());
        if (found != operations.end())
            found->second.uses.push_back({operation, i});
        else
            operations[child.get()] = OperationEntry{child, {{operation, i}}};
        if (registerData)
            this->registerData(child);
        registerOperands(child, registerData);
    }
}

// Nodes that are no accessors, and reads bound to neither data nor a uniform, such as constants,
// register nothing.
void PixelProcessorRework::registerData(const std::shared_ptr<PPOperation>& node)
{
    auto accessor = std::dynamic_pointer_cast<PPDataAccessor>(node);
    if (!accessor)
        return;
    const std::shared_ptr<PPDataObject> data = accessor->getDataObject();
    if (std::dynamic_pointer_cast<PPDataReadAccessor>(node)) {
        if (data)
            lookupVariableForRead(*data, accessor);
        else if (const auto uniform = accessor->getUniformParameter())
            lookupUniform(*uniform, accessor);
    } else if (data) {
        // Any accessor that is not a read counts as a write. Data without an entry throws, so a
        // new variable has to go through `declareVariable` before statements using it are
        // registered.
        lookupVariableForWrite(*data, accessor);
    }
}

void PixelProcessorRework::registerOperand(const std::shared_ptr<PPOperation>& parent, int index)
{
    const std::shared_ptr<PPOperation> child = parent->getOperand(index);
    if (!child)
        return;
    auto found = operations.find(child.get());
    if (found != operations.end())
        found->second.uses.push_back({parent, index});
    else
        operations[child.get()] = OperationEntry{child, {{parent, index}}};
    // `registerOperands` covers only what lies below the node it is given, so the child's own data
    // has to be registered separately.
    registerData(child);
    registerOperands(child, true);
}

void PixelProcessorRework::registerUniformReaders(const std::shared_ptr<PPOperation>& operation)
{
    if (!operation)
        return;
    if (auto accessor = std::dynamic_pointer_cast<PPDataAccessor>(operation)) {
        // An accessor bound to a data object is not registered here, but its operands are still
        // searched below.
        if (!accessor->getDataObject()) {
            if (const auto uniform = accessor->getUniformParameter())
                lookupUniform(*uniform, accessor);
        }
    }
    for (int i = 0; i < operation->getNumOperands(); ++i)
        registerUniformReaders(operation->getOperand(i));
}

// The entry and data of `operation` itself stay; `replaceOperation` removes those on its own.
void PixelProcessorRework::unregisterOperands(const PPOperation& operation)
{
    const int count = operation.getNumOperands();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<PPOperation> child = operation.getOperand(i);
        if (!child)
            continue;
        // The local pointer keeps the child alive after its entry is gone, for the steps that
        // follow.
        operations.erase(child.get());
        if (const auto* accessor = dynamic_cast<const PPDataAccessor*>(child.get()))
            unregisterAccessor(*accessor);
        unregisterOperands(*child);
    }
}

// Uses the find methods, which answer null, rather than the throwing lookups, so an accessor can
// still be dropped after its variable's entry was removed.
void PixelProcessorRework::unregisterAccessor(const PPDataAccessor& accessor)
{
    const bool reads = dynamic_cast<const PPDataReadAccessor*>(&accessor) != nullptr;
    if (const auto data = accessor.getDataObject()) {
        if (VariableEntry* entry = findVariable(*data)) {
            removeAll(reads ? entry->readers : entry->writers, accessor);
            removeAll(entry->accessors, accessor);
        }
    } else if (const auto uniform = accessor.getUniformParameter()) {
        if (UniformEntry* entry = findUniform(*uniform)) {
            removeAll(reads ? entry->readers : entry->writers, accessor);
            removeAll(entry->accessors, accessor);
        }
    }
}

void PixelProcessorRework::replaceUniformParameter(const std::shared_ptr<PPUniformParameter>& old,
                                                   const std::shared_ptr<PPUniformParameter>& replacement,
                                                   bool repointReaders)
{
    const auto place = std::find(uniformParameters.begin(), uniformParameters.end(), old);
    if (!old || place == uniformParameters.end())
        failRework("Uniform parameter not found in the pixel processor");
    *place = replacement;
    const auto found = uniformsByCurrent.find(old.get());
    if (found == uniformsByCurrent.end())
        return;
    UniformEntry* entry = found->second;
    if (repointReaders) {
        for (const auto& reader : entry->readers) {
            if (auto* uniformReader = dynamic_cast<PPUniformAccessor*>(reader.get()))
                uniformReader->replaceUniformParameter(replacement);
        }
    }
    // The entry keeps its source and its readers; only the current side moves. A lookup by the
    // source uniform then answers the replacement, while `old` is no longer found as a current
    // item.
    entry->current = replacement;
    uniformsByCurrent.erase(found);
    uniformsByCurrent[replacement.get()] = entry;
}

// One `replacement` node is shared by all places: if `old` was operand 0 of P and operand 2 of Q,
// the replacement ends up with both uses. `old` is read again after its places were overwritten,
// so the caller must hold its own pointer, not a reference to an operand slot.
void PixelProcessorRework::replaceOperation(const std::shared_ptr<PPOperation>& old,
                                            const std::shared_ptr<PPOperation>& replacement)
{
    const auto found = operations.find(old.get());
    if (found != operations.end()) {
        // A copy, because the entry that owns the list is erased before the uses are handed to the
        // replacement.
        std::vector<OperationUse> uses = found->second.uses;
        for (const OperationUse& use : uses)
            use.parent->setOperand(use.index, replacement);
        operations.erase(found);
        auto existing = operations.find(replacement.get());
        if (existing != operations.end())
            existing->second.uses.insert(existing->second.uses.end(), uses.begin(), uses.end());
        else
            operations[replacement.get()] = OperationEntry{replacement, uses};
        if (const auto* accessor = dynamic_cast<const PPDataAccessor*>(old.get()))
            unregisterAccessor(*accessor);
        // The old subtree is forgotten before the new one is registered below, so a node taken
        // over from it into the replacement's operands gets a fresh entry with its new parent.
        unregisterOperands(*old);
    }
    // A replacement is new to the tables: its own data as well as that of its
    // subtree, so that a replacing read is listed among its data's readers.
    registerData(replacement);
    registerOperands(replacement, true);
}

void PixelProcessorRework::declareVariable(const std::shared_ptr<PPCodeBlock>& block,
                                           const std::shared_ptr<PPDataObject>& variable)
{
    // `variable` has to be a `PPVariable`; for any other data object the cast hands a null pointer
    // to the block.
    block->addVariable(std::dynamic_pointer_cast<PPVariable>(variable));
    addVariableMapping(block, variable, variable);
}

// One interpreter serves the whole walk, so values it learns at one node can be used at the next.
// `root` itself is tested too; if it matches, the caller's pointer refers to a node that has been
// replaced.
bool PixelProcessorRework::replaceMatching(const std::shared_ptr<PPOperation>& root,
                                           const std::shared_ptr<PPOperation>& pattern,
                                           const std::shared_ptr<PPOperation>& replacement,
                                           bool allowConstantUniformMatch)
{
    PixelProcessorInterpreter interpreter(false);
    return replaceWalk(root, pattern, replacement, allowConstantUniformMatch, interpreter);
}

bool PixelProcessorRework::replaceWalk(const std::shared_ptr<PPOperation>& node,
                                       const std::shared_ptr<PPOperation>& pattern,
                                       const std::shared_ptr<PPOperation>& replacement, bool allowConstantUniformMatch,
                                       PixelProcessorInterpreter& interpreter)
{
    if (matchTrees(node, pattern, allowConstantUniformMatch, interpreter)) {
        // Clones for each match, so that places found separately do not share a node and can be
        // rewritten independently later.
        replaceOperation(node, replacement->clone(this));
        return true;
    }
    bool replaced = false;
    for (int i = 0; i < node->getNumOperands(); ++i) {
        // The local pointer keeps the operand alive while `replaceOperation` overwrites its slot.
        // The recursive call stands before `|| replaced` on purpose: the other way round, the
        // first hit would short-circuit the search of the remaining operands.
        if (const std::shared_ptr<PPOperation> operand = node->getOperand(i))
            replaced = replaceWalk(operand, pattern, replacement, allowConstantUniformMatch, interpreter) || replaced;
    }
    return replaced;
}

// Two trees match when their nodes pair up by operation type, operand count and, for reads, by
// data or value, all the way down. Anything undecidable counts as no match, so a missing value
// never causes a replacement.
bool PixelProcessorRework::matchTrees(const std::shared_ptr<PPOperation>& x, const std::shared_ptr<PPOperation>& y,
                                      bool allowConstantUniformMatch, PixelProcessorInterpreter& interpreter)
{
    bool comparable = x->isSameOperationType(*y) && x->getNumOperands() == y->getNumOperands();
    if (!comparable && allowConstantUniformMatch) {
        const bool xConstant = dynamic_cast<const PPConstant*>(x.get()) != nullptr;
        const bool yConstant = dynamic_cast<const PPConstant*>(y.get()) != nullptr;
        const bool xUniform = dynamic_cast<const PPUniformAccessor*>(x.get()) != nullptr;
        const bool yUniform = dynamic_cast<const PPUniformAccessor*>(y.get()) != nullptr;
        comparable = (xConstant && yUniform) || (xUniform && yConstant);
    }
    if (!comparable)
        return false;
    const int count = x->getNumOperands();
    // Needed for the constant and uniform pairing above, which accepts two nodes without having
    // compared their counts.
    if (count != y->getNumOperands())
        return false;

    const auto* readX = dynamic_cast<const PPDataReadAccessor*>(x.get());
    const auto* readY = dynamic_cast<const PPDataReadAccessor*>(y.get());
    if (readX && readY) {
        // Two constants refer to no data, yet they compute the same only when
        // they show the same values.
        const bool constants =
            dynamic_cast<const PPConstant*>(x.get()) != nullptr && dynamic_cast<const PPConstant*>(y.get()) != nullptr;
        // Reads of the same object skip the evaluation and are told apart by their operands alone.
        // Reads of different objects can still match by value: two variables, each assigned once
        // from the constant 0.5, are equal here, while 0.5 against 0.25 is not.
        if (constants || readX->getDataObject() != readY->getDataObject() ||
            readX->getUniformParameter() != readY->getUniformParameter()) {
            const std::shared_ptr<PPConstant> valueX = evaluateForMatch(*x, interpreter, allowConstantUniformMatch);
            const std::shared_ptr<PPConstant> valueY = evaluateForMatch(*y, interpreter, allowConstantUniformMatch);
            if (!valueX || !valueY || !equalConstants(*valueX, *valueY))
                return false;
        }
    }

    auto operandPair = [&](int i, int j) {
        const std::shared_ptr<PPOperation> a = x->getOperand(i);
        const std::shared_ptr<PPOperation> b = y->getOperand(j);
        if (!a || !b)
            failRework("Corrupt data detected");
        return matchTrees(a, b, allowConstantUniformMatch, interpreter);
    };
    // Operands are paired in order first. For a + b against b + a, the pair (0, 0) fails, then the
    // crossed pairs (0, 1) and (1, 0) both match and the answer is true. Crossing is tried only
    // for commutative operations with exactly two operands.
    for (int i = 0; i < count; ++i) {
        if (operandPair(i, i))
            continue;
        if (count == 2 && x->isCommutative())
            return operandPair(0, 1) && operandPair(1, 0);
        return false;
    }
    return true;
}

std::shared_ptr<PPConstant>
PixelProcessorRework::evaluateForMatch(PPOperation& node, PixelProcessorInterpreter& interpreter, bool uniformValues)
{
    if (std::shared_ptr<PPConstant> value = interpreter.evaluate(node, false, uniformValues))
        return value;
    const auto* accessor = dynamic_cast<const PPDataAccessor*>(&node);
    // Only reads of a data object can be followed further; for other nodes the interpreter's
    // answer is final.
    if (!accessor || !accessor->getDataObject())
        return nullptr;
    // Without an array index the value is asked for at index 0. An index expression is evaluated
    // in the same way, so it may itself be a variable with a single assignment.
    int index = 0;
    if (const auto& arrayIndex = accessor->getArrayIndex()) {
        const std::shared_ptr<PPConstant> indexValue = evaluateForMatch(*arrayIndex, interpreter, uniformValues);
        const auto* scalar = dynamic_cast<const PPScalarConstant*>(indexValue.get());
        // The cast gives null both for an index without a value and for one that is not a scalar,
        // so either leaves the read without a value.
        if (!scalar)
            return nullptr;
        if (scalar->getElementType() != PPET_INT)
            failRework("An array index that was not an integer was encountered.");
        if (!scalar->getData())
            throw Exception(ET_NULL_POINTER, "A NULL data pointer was encountered.");
        // The element type was checked above because this copies raw bytes, which give a valid
        // index only if they hold an `int`.
        std::memcpy(&index, scalar->getData(), sizeof index);
    }
    return valueOfVariable(*accessor->getDataObject(), index, interpreter, uniformValues);
}

// Goes from the variable to its only writer, from there to the assignment holding that writer, and
// evaluates the assignment's source. `evaluateForMatch` and this method call each other, so chains
// such as u = v, v = 0.5 are followed to the constant.
std::shared_ptr<PPConstant> PixelProcessorRework::valueOfVariable(const PPDataObject& data, int index,
                                                                  PixelProcessorInterpreter& interpreter,
                                                                  bool uniformValues)
{
    if (std::shared_ptr<PPConstant> value = interpreter.getValue(data, index, false))
        return value;
    const VariableEntry& entry = getVariableEntry(data);
    // Without a writer there is nothing to follow, and with several, such as v = 1 and v = 2, the
    // value depends on where the read stands.
    if (entry.writers.size() != 1)
        return nullptr;
    const std::vector<OperationUse>& uses = getOperationUses(*entry.writers.front());
    if (uses.size() != 1)
        return nullptr;
    auto assignment = std::dynamic_pointer_cast<PPAssignmentOperation>(uses.front().parent);
    if (!assignment)
        return nullptr;
    const std::shared_ptr<PPDataReadAccessor> source = assignment->getSource();
    if (!source)
        failRework("Corrupt data detected. An assignment without a read.");
    // Stops cycles: with v assigned from w and w from v, the list holds v and w when v comes up
    // again, and the answer is null instead of endless recursion.
    if (std::find(resolving.begin(), resolving.end(), &data) != resolving.end())
        return nullptr;
    resolving.push_back(&data);
    std::shared_ptr<PPConstant> value;
    try {
        value = evaluateForMatch(*source, interpreter, uniformValues);
    } catch (...) {
        // The list is a member and outlives the call. An object left in it after an exception
        // would be taken for a cycle in later searches and get no value.
        resolving.pop_back();
        throw;
    }
    resolving.pop_back();
    // Runs the assignment in the interpreter too, so that `getValue` at the top can answer the
    // next read of this variable without following it again.
    if (value)
        interpreter.evaluate(*assignment, false, uniformValues);
    return value;
}
} // namespace ProcessingEngine
