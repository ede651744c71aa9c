/*
 * Records the hook calls a node makes while generating code, as a flat list of text lines that can
 * be compared with an expected sequence. `recordGeneration` hands the node a new generator and
 * compiler state, and the node calls back into the hooks. A hook that has operands to walk appends
 * its own line first, and the operands' hooks then append theirs to the same list. The trace
 * therefore puts a parent before its operands and carries no mark of depth, so a change in walking
 * order changes the recorded result.
 */
#pragma once

#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPCompilerState.h"
#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPVariable.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include <string>
#include <vector>

namespace LumaretTest
{
/// A code generator that writes down every hook call as one line, naming the
/// objects passed by their object names, and walks operands the way a real
/// generator does (in the order their text would appear).
class RecordingGenerator : public ProcessingEngine::PixelProcessorImpl
{
public:
    // Lines stay in call order and nothing here clears them, so a second node run through the same
    // generator continues the first one's list.
    std::vector<std::string> calls;

    // Writes the component indices as digits and stops at the first negative one: indices 0, 1,
    // -1, -1 give "01". A swizzle whose first index is negative gives an empty text, which leaves
    // just the "." that the hooks put before it.
    static std::string swizzleText(const ProcessingEngine::PPSwizzle& swizzle)
    {
        std::string text;
        // The bound is tested before the index is read, so a swizzle with all four components set
        // stops at 4 without reading a fifth.
        for (int i = 0; i < 4 && swizzle[i] >= 0; ++i)
            text += std::to_string(swizzle[i]);
        return text;
    }

    // A template because the hooks pass shared pointers to operations, read accessors and write
    // accessors, and each only needs a `generateCode` to call. The same `state` goes down to the
    // operand, so the whole tree shares one.
    template <class Node>
    void walk(const std::shared_ptr<Node>& node, ProcessingEngine::PPCompilerState& state)
    {
        // A null operand is skipped and leaves no line. An absent array index, for example, shows
        // only as the lack of lines after "uniformRead" and the name.
        if (node)
            node->generateCode(*this, state);
    }

    void generateFunctionBegin(ProcessingEngine::PPFunction& f, ProcessingEngine::PPCompilerState&) override
    {
        // Only the name is recorded. The function's body is not walked here, so lines between
        // begin and end come from whatever hooks are called in between.
        calls.push_back("functionBegin " + f.getName());
    }
    void generateFunctionEnd(ProcessingEngine::PPFunction& f, ProcessingEngine::PPCompilerState&) override
    {
        calls.push_back("functionEnd " + f.getName());
    }
    // The condition's lines follow "ifBegin" directly. The branch body is not an argument, so its
    // lines appear only as its own hooks are called.
    void generateIfBegin(const std::shared_ptr<ProcessingEngine::PPOperation>& c,
                         ProcessingEngine::PPCompilerState& s) override
    {
        calls.push_back("ifBegin");
        walk(c, s);
    }
    void generateElse(const std::shared_ptr<ProcessingEngine::PPOperation>& c,
                      ProcessingEngine::PPCompilerState& s) override
    {
        // With a null `c` this line stands alone; otherwise the lines of `c` come right after it,
        // which is how the trace tells the two forms apart.
        calls.push_back("else");
        walk(c, s);
    }
    void generateIfEnd(ProcessingEngine::PPCompilerState&) override { calls.push_back("ifEnd"); }
    void generateForLoopBegin(const std::shared_ptr<ProcessingEngine::PPOperation>& init,
                              const std::shared_ptr<ProcessingEngine::PPOperation>& condition,
                              const std::shared_ptr<ProcessingEngine::PPOperation>& increment,
                              ProcessingEngine::PPCompilerState& s) override
    {
        // All three header parts are walked at the start of the loop, so the increment's lines
        // precede those of the body, as in the text of a `for` statement and not as in its
        // execution.
        calls.push_back("forBegin");
        walk(init, s);
        walk(condition, s);
        walk(increment, s);
    }
    // The line names no loop, so with nested loops an end is matched to its begin by position
    // alone.
    void generateForLoopEnd(ProcessingEngine::PPCompilerState&) override { calls.push_back("forEnd"); }
    void generateCodeBlockBegin(ProcessingEngine::PPCodeBlock& b, ProcessingEngine::PPCompilerState&) override
    {
        calls.push_back("blockBegin " + b.getName());
    }
    void generateCodeBlockEnd(ProcessingEngine::PPCodeBlock& b, ProcessingEngine::PPCompilerState&) override
    {
        calls.push_back("blockEnd " + b.getName());
    }
    void generateAlgebraicOp(int kind, const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& a,
                             const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& b,
                             ProcessingEngine::PPCompilerState& s) override
    {
        // The kind is written as its number, so kind 3 gives "algebraic 3". Operand `a` is walked
        // before `b`, which keeps the sides of a non-commutative operation apart; a null `b` adds
        // nothing.
        calls.push_back("algebraic " + std::to_string(kind));
        walk(a, s);
        walk(b, s);
    }
    void generateAssignment(const std::shared_ptr<ProcessingEngine::PPDataWriteAccessor>& target,
                            const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& source,
                            ProcessingEngine::PPCompilerState& s) override
    {
        calls.push_back("assignment");
        // The target goes first because it stands on the left of the assignment. Swapping these
        // two walks would reorder the trace of every assignment.
        walk(target, s);
        walk(source, s);
    }
    void generateInputRead(const std::shared_ptr<ProcessingEngine::PPDataTypeDescriptor>& input,
                           const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& coordinates, bool absolute,
                           ProcessingEngine::PPCompilerState& s) override
    {
        // The input is dereferenced for its name and so must not be null, while `coordinates` may
        // be, since `walk` checks it.
        calls.push_back("inputRead " + input->getName() + (absolute ? " absolute" : " relative"));
        walk(coordinates, s);
    }
    void generateInputReadAtOffset(const std::shared_ptr<ProcessingEngine::PPDataTypeDescriptor>& input, int x, int y,
                                   bool absolute, ProcessingEngine::PPCompilerState&) override
    {
        // The offsets are plain integers with nothing to walk, so they go into the line itself:
        // input "src" with x 2, y -1 and `absolute` false gives "inputReadAtOffset src 2 -1
        // relative".
        calls.push_back("inputReadAtOffset " + input->getName() + " " + std::to_string(x) + " " + std::to_string(y) +
                        (absolute ? " absolute" : " relative"));
    }
    void generateSwizzledInputRead(const std::shared_ptr<ProcessingEngine::PPDataTypeDescriptor>& input,
                                   const ProcessingEngine::PPSwizzle& swizzle,
                                   const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& coordinates,
                                   bool absolute, ProcessingEngine::PPCompilerState& s) override
    {
        // The swizzle sits between the name and the mode, as in "swizzledInputRead src .01
        // relative".
        calls.push_back("swizzledInputRead " + input->getName() + " ." + swizzleText(swizzle) +
                        (absolute ? " absolute" : " relative"));
        walk(coordinates, s);
    }
    void generateSwizzledInputReadAtOffset(const std::shared_ptr<ProcessingEngine::PPDataTypeDescriptor>& input,
                                           const ProcessingEngine::PPSwizzle& swizzle, int x, int y, bool absolute,
                                           ProcessingEngine::PPCompilerState&) override
    {
        // The order is name, swizzle, x, y, mode: "swizzledInputReadAtOffset src .012 2 1
        // absolute".
        calls.push_back("swizzledInputReadAtOffset " + input->getName() + " ." + swizzleText(swizzle) + " " +
                        std::to_string(x) + " " + std::to_string(y) + (absolute ? " absolute" : " relative"));
    }
    void generateOutputWrite(const std::shared_ptr<ProcessingEngine::PPDataTypeDescriptor>& output,
                             ProcessingEngine::PPCompilerState&) override
    {
        // Only the destination is recorded here; in an assignment the value's lines follow from
        // the walk of the source.
        calls.push_back("outputWrite " + output->getName());
    }
    void generateSwizzledOutputWrite(const std::shared_ptr<ProcessingEngine::PPDataTypeDescriptor>& output,
                                     const ProcessingEngine::PPSwizzle& swizzle,
                                     ProcessingEngine::PPCompilerState&) override
    {
        calls.push_back("swizzledOutputWrite " + output->getName() + " ." + swizzleText(swizzle));
    }
    void generateUniformRead(const std::shared_ptr<ProcessingEngine::PPUniformParameter>& parameter,
                             const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& arrayIndex,
                             ProcessingEngine::PPCompilerState& s) override
    {
        calls.push_back("uniformRead " + parameter->getName());
        walk(arrayIndex, s);
    }
    void generateSwizzledUniformRead(const std::shared_ptr<ProcessingEngine::PPUniformParameter>& parameter,
                                     const ProcessingEngine::PPSwizzle& swizzle,
                                     const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& arrayIndex,
                                     ProcessingEngine::PPCompilerState& s) override
    {
        calls.push_back("swizzledUniformRead " + parameter->getName() + " ." + swizzleText(swizzle));
        walk(arrayIndex, s);
    }
    void generateUniformElementRead(const std::shared_ptr<ProcessingEngine::PPUniformParameter>& parameter,
                                    const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& row,
                                    const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& column,
                                    const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& arrayIndex,
                                    ProcessingEngine::PPCompilerState& s) override
    {
        calls.push_back("uniformElementRead " + parameter->getName());
        // The walk runs against the parameter order: array index, then column, then row. That is
        // how GLSL text reads, where a matrix is indexed by column first, as in
        // `m[i][column][row]`.
        walk(arrayIndex, s);
        walk(column, s);
        walk(row, s);
    }
    void emitDataType(const std::shared_ptr<ProcessingEngine::PPVariable>& variable,
                      ProcessingEngine::PPCompilerState&) override
    {
        // The line says "declare" and not the hook's name, so expected lists must use that word.
        calls.push_back("declare " + variable->getName());
    }
    void generateVariableRead(const std::shared_ptr<ProcessingEngine::PPVariable>& variable,
                              const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& arrayIndex,
                              ProcessingEngine::PPCompilerState& s) override
    {
        calls.push_back("variableRead " + variable->getName());
        walk(arrayIndex, s);
    }
    void generateSwizzledVariableRead(const std::shared_ptr<ProcessingEngine::PPVariable>& variable,
                                      const ProcessingEngine::PPSwizzle& swizzle,
                                      const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& arrayIndex,
                                      ProcessingEngine::PPCompilerState& s) override
    {
        calls.push_back("swizzledVariableRead " + variable->getName() + " ." + swizzleText(swizzle));
        walk(arrayIndex, s);
    }
    void generateVariableElementRead(const std::shared_ptr<ProcessingEngine::PPVariable>& variable,
                                     const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>&,
                                     const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>&,
                                     const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>&,
                                     ProcessingEngine::PPCompilerState&) override
    {
        // The three accessors are not walked, so an element read of a variable adds exactly one
        // line, unlike `generateUniformElementRead`, whose indices add theirs.
        calls.push_back("variableElementRead " + variable->getName());
    }
    void generateVariableWrite(const std::shared_ptr<ProcessingEngine::PPVariable>& variable,
                               const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& arrayIndex,
                               ProcessingEngine::PPCompilerState& s) override
    {
        calls.push_back("variableWrite " + variable->getName());
        walk(arrayIndex, s);
    }
    void generateSwizzledVariableWrite(const std::shared_ptr<ProcessingEngine::PPVariable>& variable,
                                       const ProcessingEngine::PPSwizzle& swizzle,
                                       const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& arrayIndex,
                                       ProcessingEngine::PPCompilerState& s) override
    {
        calls.push_back("swizzledVariableWrite " + variable->getName() + " ." + swizzleText(swizzle));
        walk(arrayIndex, s);
    }
    void generateVariableElementWrite(const std::shared_ptr<ProcessingEngine::PPVariable>& variable,
                                      const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>&,
                                      const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>&,
                                      const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>&,
                                      ProcessingEngine::PPCompilerState&) override
    {
        // One line here as well; the accessors leave no trace.
        calls.push_back("variableElementWrite " + variable->getName());
    }
    void generateVectorCast(OperandList operands, int count, int elementType,
                            ProcessingEngine::PPCompilerState& s) override
    {
        // Count and element type are both written as numbers, in that order: a count of 3 and
        // element type 2 give "vectorCast 3 2". The operands follow in list order, and an empty
        // list leaves the line alone.
        calls.push_back("vectorCast " + std::to_string(count) + " " + std::to_string(elementType));
        for (const auto& operand : operands)
            walk(operand, s);
    }
    void generateSwizzledVectorCast(OperandList operands, const ProcessingEngine::PPSwizzle& swizzle, int count,
                                    int elementType, ProcessingEngine::PPCompilerState& s) override
    {
        // Here the swizzle comes last, after both numbers, as in "swizzledVectorCast 3 2 .01".
        calls.push_back("swizzledVectorCast " + std::to_string(count) + " " + std::to_string(elementType) + " ." +
                        swizzleText(swizzle));
        for (const auto& operand : operands)
            walk(operand, s);
    }
    void generateVaryingInputVectorRead(int id, ProcessingEngine::PPCompilerState&) override
    {
        calls.push_back("varying " + std::to_string(id));
    }
    void generateSwizzledVaryingInputVectorRead(int id, const ProcessingEngine::PPSwizzle& swizzle,
                                                ProcessingEngine::PPCompilerState&) override
    {
        calls.push_back("swizzledVarying " + std::to_string(id) + " ." + swizzleText(swizzle));
    }
    void generateConstantRead(ProcessingEngine::PPConstant& constant, ProcessingEngine::PPCompilerState&) override
    {
        // The constant is recorded by name and not by value, so two constants with the same name
        // look alike in the trace.
        calls.push_back("constant " + constant.getName());
    }
    void generateSwizzledConstantRead(ProcessingEngine::PPVectorConstant& constant,
                                      const ProcessingEngine::PPSwizzle& swizzle,
                                      ProcessingEngine::PPCompilerState&) override
    {
        calls.push_back("swizzledConstant " + constant.getName() + " ." + swizzleText(swizzle));
    }
    void generateMatrixConstantElementRead(ProcessingEngine::PPMatrixConstant& constant,
                                           const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& row,
                                           const std::shared_ptr<ProcessingEngine::PPDataReadAccessor>& column,
                                           ProcessingEngine::PPCompilerState& s) override
    {
        // Row is walked before column here, the reverse of `generateUniformElementRead`, so the
        // two traces cannot be compared by the same pattern.
        calls.push_back("matrixConstantElement " + constant.getName());
        walk(row, s);
        walk(column, s);
    }
    void generateBuiltInFunctionCall(int id, OperandList arguments, ProcessingEngine::PPCompilerState& s) override
    {
        // The function is known by its number only. Its arguments follow in list order, each with
        // all its nested lines before the next begins.
        calls.push_back("builtIn " + std::to_string(id));
        for (const auto& argument : arguments)
            walk(argument, s);
    }
};

/// Runs `node`'s code generation through a recording generator and answers
/// the recorded calls.
template <class Node>
std::vector<std::string> recordGeneration(Node& node)
{
    // A new generator for each call keeps lines of earlier nodes out of the result.
    RecordingGenerator generator;
    // The state is default-constructed, so the node sees nothing that generating other nodes might
    // have put there.
    ProcessingEngine::PPCompilerState state;
    node.generateCode(generator, state);
    // Returning a member copies the list, so the result outlives the generator. If `generateCode`
    // throws, the lines recorded so far are lost with it.
    return generator.calls;
}
} // namespace LumaretTest
