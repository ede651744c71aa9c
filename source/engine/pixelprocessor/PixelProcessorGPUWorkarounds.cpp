/*
 * Rewrites the for loops of a pixel program for OpenGL drivers that cannot run loops bounded by
 * uniforms, or loops nested in each other. Two small probe shaders set two flags on a shared
 * instance, and the rework then acts on a copy of the program. For each function it first marks
 * the uniforms behind loop headers to be frozen, then merges nested pairs into one loop over a
 * table of counter values. The free helpers trace constants and uniforms through the rework's
 * variable tables, while an interpreter works out start, step and bound, from which the iteration
 * count follows.
 */
#include "engine/pixelprocessor/PixelProcessorGPUWorkarounds.h"

#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPConstant.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PPExtraUniformParameterGPU.h"
#include "engine/pixelprocessor/PPForLoopIterationsCalculator.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPMergedForLoopUniformUpdater.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPScalarReadAccessor.h"
#include "engine/pixelprocessor/PPScalarVariable.h"
#include "engine/pixelprocessor/PPUniformAccessor.h"
#include "engine/pixelprocessor/PPUniformFreezeInfo.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPUniformScalarReadAccessor.h"
#include "engine/pixelprocessor/PPUniformVectorReadAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorGPU.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"
#include "engine/pixelprocessor/PixelProcessorRework.h"
#include "foundation/Exception.h"
#include "foundation/GLShader.h"
#include "foundation/GLShaderProgram.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdint>
#include <set>

namespace ProcessingEngine
{
namespace
{
// Holds the shared instance in a function-local static, so it exists from the first call on. It is
// handed out by reference because getInstance fills it and replaceInstance swaps it.
std::shared_ptr<PixelProcessorGPUWorkarounds>& instanceSlot()
{
    static std::shared_ptr<PixelProcessorGPUWorkarounds> instance;
    return instance;
}
} // namespace

// The bound is a uniform, so its value is unknown when the shader is compiled. Each pass samples a
// different position and the sum is the output, so the loop does work that cannot simply be
// dropped.
const char* const PixelProcessorGPUWorkarounds::kUniformLoopProbe =
    "uniform int length;\n"
    "uniform sampler2D inputImage;\n"
    "uniform vec2 offset;\n"
    "void main(void){\n"
    "   vec4 sum = vec4(0);\n"
    "   for(int i = 0; i < length; ++i)\n"
    "   {\n"
    "      sum += texture2D(inputImage, gl_TexCoord[0].st + float(i) * offset);\n"
    "   }\n"
    "   gl_FragColor.rgba = sum;\n"
    "}\n";

// Both bounds are the constant 5, which gives 25 fetches. With no uniform in either header, a
// failure here points to the nesting and not to what the first probe tests.
const char* const PixelProcessorGPUWorkarounds::kNestedLoopProbe =
    "uniform sampler2D inputImage;\n"
    "uniform vec2 offset;\n"
    "void main(void){\n"
    "   vec4 sum = vec4(0);\n"
    "   for(int y = 0; y < 5; ++y)\n"
    "   {\n"
    "      for(int x = 0; x < 5; ++x)\n"
    "      {\n"
    "         sum += texture2D(inputImage, gl_TexCoord[0].st + vec2(x, y) * offset);\n"
    "      }\n"
    "   }\n"
    "   gl_FragColor.rgba = sum;\n"
    "}\n";

// Each flag is true when the driver lacks the feature. With both false, reworkPixelProcessor
// returns before it looks at a single loop.
PixelProcessorGPUWorkarounds::PixelProcessorGPUWorkarounds(bool uniformLoopsUnsupported, bool nestedLoopsUnsupported)
    : uniformLoopsUnsupported(uniformLoopsUnsupported), nestedLoopsUnsupported(nestedLoopsUnsupported)
{}

PixelProcessorGPUWorkarounds::~PixelProcessorGPUWorkarounds() = default;

// Probes on the first call and again after replaceInstance has stored null; otherwise it returns
// what the slot holds. A call that probes issues OpenGL commands, so it needs a current context.
// The returned pointer keeps its object alive even if the slot is replaced later.
std::shared_ptr<PixelProcessorGPUWorkarounds> PixelProcessorGPUWorkarounds::getInstance()
{
    std::shared_ptr<PixelProcessorGPUWorkarounds>& instance = instanceSlot();
    if (!instance) {
        // What the driver does with the probes decides, never its name or
        // version.
        const bool uniformLoops = !probeShader(kUniformLoopProbe);
        const bool nestedLoops = !probeShader(kNestedLoopProbe);
        instance = std::make_shared<PixelProcessorGPUWorkarounds>(uniformLoops, nestedLoops);
    }
    return instance;
}

// Links the fragment source with the default vertex shader and reports whether the driver really
// handles it. True means the feature works, which is why getInstance negates the result to get its
// flags.
bool PixelProcessorGPUWorkarounds::probeShader(const char* fragmentSource)
{
    GLShaderProgram program;
    program.attachVertexShader(std::make_unique<GLVertexShader>(GLShaderProgram::kDefaultVertexShaderSource));
    program.attachFragmentShader(std::make_unique<GLFragmentShader>(fragmentSource));
    // The link is issued and its status read right here, so that a failed link becomes a return
    // value the caller can use.
    glLinkProgramARB(program.getHandle());
    // Starts as failure: if the status query raises an OpenGL error it writes nothing, and the
    // probe then counts as failed.
    GLint status = 0;
    glGetObjectParameterivARB(program.getHandle(), GL_OBJECT_LINK_STATUS_ARB, &status);
    // A successful link is not enough, because a driver may accept the shader and run it on the
    // CPU. The program's log is checked for that case.
    return status != 0 && !PixelProcessorGPU::isEmulatedInSoftware(program.getLog());
}

// Appends the loops found below the block at any depth and does not clear the list, so one list
// can gather several functions. The block itself is not added even when it is a loop;
// countNestedForLoops depends on that.
void PixelProcessorGPUWorkarounds::collectForLoops(const PPCodeBlock& block,
                                                   std::vector<std::shared_ptr<PPForLoop>>& loops)
{
    for (const auto& operation : block.getOperations()) {
        auto inner = std::dynamic_pointer_cast<PPCodeBlock>(operation);
        if (!inner) {
            continue;
        }
        if (auto loop = std::dynamic_pointer_cast<PPForLoop>(inner)) {
            // Added before the descent, so an outer loop comes ahead of the loops inside it: A
            // holding B holding C yields A, B, C. The merge step relies on this order.
            loops.push_back(loop);
        }
        collectForLoops(*inner, loops);
    }
}

// Swaps the shared instance and hands back the former one, so a caller can put it back later.
// Passing null empties the slot and makes the next getInstance probe the driver again.
std::shared_ptr<PixelProcessorGPUWorkarounds>
PixelProcessorGPUWorkarounds::replaceInstance(std::shared_ptr<PixelProcessorGPUWorkarounds> instance)
{
    std::shared_ptr<PixelProcessorGPUWorkarounds> previous = std::move(instanceSlot());
    instanceSlot() = std::move(instance);
    return previous;
}

namespace
{
using Uniforms = std::vector<std::shared_ptr<PPUniformParameter>>;

// The one assignment that writes `data`: exactly one writer in the rework's
// variable table, used in exactly one place, by an assignment. Empty for
// anything else, and for data the tables do not know.
std::shared_ptr<PPAssignmentOperation> singleAssignment(const PixelProcessorRework& rework, const PPDataObject& data)
{
    // A pointer and not a reference, because it is set inside the try block and used after it.
    const PixelProcessorRework::VariableEntry* entry = nullptr;
    try {
        entry = &rework.getVariableEntry(data);
    } catch (const PixelProcessorException&) {
        return nullptr;
    }
    // The operation entry is checked before the uses are read, so a writer without an entry gives
    // an empty result here.
    if (entry->writers.size() != 1 || !rework.hasOperationEntry(*entry->writers.front()))
        return nullptr;
    const auto& uses = rework.getOperationUses(*entry->writers.front());
    if (uses.size() != 1)
        return nullptr;
    // The cast yields null when the parent is some other operation, such as the increment in ++i,
    // so such a write does not count as an assignment.
    return std::dynamic_pointer_cast<PPAssignmentOperation>(uses.front().parent);
}

// Answers for any data accessor, whether it reads or writes. Callers that accept reads only must
// test for PPDataReadAccessor themselves.
std::shared_ptr<PPDataObject> dataOf(const PPOperation& node)
{
    const auto* accessor = dynamic_cast<const PPDataAccessor*>(&node);
    return accessor ? accessor->getDataObject() : nullptr;
}

const PPUniformAccessor* uniformReadOf(const PPOperation& node)
{
    return dynamic_cast<const PPUniformAccessor*>(&node);
}

// Declared ahead because it and isConstantExpression call each other. The set `visiting` holds the
// assignments on the current path and so ends the recursion when variables depend on each other.
bool isConstantAssignment(const PixelProcessorRework& rework, const PPAssignmentOperation& assignment,
                          std::set<const PPOperation*>& visiting);

// Whether `node` computes the same on every run of the shader: constants,
// reads of `assigned` itself (a counter stepping itself) and reads of
// variables whose one assignment is constant. A uniform read, a read of
// image data or of a variable written several times is not.
bool isConstantExpression(const PixelProcessorRework& rework, const PPOperation& node, const PPDataObject* assigned,
                          std::set<const PPOperation*>& visiting)
{
    if (dynamic_cast<const PPConstant*>(&node))
        return true;
    if (uniformReadOf(node))
        return false;
    if (const auto data = dataOf(node)) {
        // In i = i + 1 the read of i is accepted here, so that only the amount added decides.
        // Without this, the lookup below would reject the counter, which usually has several
        // writers.
        if (data.get() == assigned)
            return true;
        if (!dynamic_cast<const PPDataReadAccessor*>(&node))
            return false;
        const auto assignment = singleAssignment(rework, *data);
        // With a = b and b = a, the walk comes back to the first assignment, finds it in
        // `visiting` and answers false instead of recursing without end.
        if (!assignment || visiting.count(assignment.get()))
            return false;
        return isConstantAssignment(rework, *assignment, visiting);
    }
    // A leaf that is neither a constant nor a data access is of unknown origin, so it counts as
    // not constant. Without this test the empty operand loop would fall through to true.
    if (node.getNumOperands() == 0)
        return false;
    for (int i = 0; i < node.getNumOperands(); ++i) {
        const auto operand = node.getOperand(i);
        // Operands may be null, as the second one of a unary increment is, and an absent operand
        // has no say in the result.
        if (operand && !isConstantExpression(rework, *operand, assigned, visiting))
            return false;
    }
    return true;
}

// Judges the source side and passes the target along as the variable that may read itself.
bool isConstantAssignment(const PixelProcessorRework& rework, const PPAssignmentOperation& assignment,
                          std::set<const PPOperation*>& visiting)
{
    visiting.insert(&assignment);
    const auto target = assignment.getTarget()->getDataObject();
    const bool constant = isConstantExpression(rework, *assignment.getSource(), target.get(), visiting);
    // Taken off again so that the set describes the current path only. In k + k the second read of
    // k would otherwise look like a cycle.
    visiting.erase(&assignment);
    return constant;
}

// Entry point for callers outside the recursion, starting with an empty path.
bool isConstantAssignment(const PixelProcessorRework& rework, const PPAssignmentOperation& assignment)
{
    std::set<const PPOperation*> visiting;
    return isConstantAssignment(rework, assignment, visiting);
}

// Declared ahead for the same mutual recursion as in the constant test, with `visiting` in the
// same role.
bool collectAssignmentUniforms(const PixelProcessorRework& rework, const PPAssignmentOperation& assignment,
                               Uniforms& uniforms, std::set<const PPOperation*>& visiting);

// Like `isConstantExpression`, but uniform reads are accepted and collected:
// the expression is constant once those uniforms are frozen.
bool collectExpressionUniforms(const PixelProcessorRework& rework, const PPOperation& node,
                               const PPDataObject* assigned, Uniforms& uniforms, std::set<const PPOperation*>& visiting)
{
    if (dynamic_cast<const PPConstant*>(&node))
        return true;
    if (const PPUniformAccessor* uniformRead = uniformReadOf(node)) {
        // There is no return here on purpose of the flow: operands the uniform read has, such as
        // an array index, must pass the same test in the loop below. A bound n + 1 with uniform n
        // collects n and accepts the 1.
        uniforms.push_back(uniformRead->getUniformParameter());
    } else if (const auto data = dataOf(node)) {
        if (data.get() == assigned)
            return true;
        if (!dynamic_cast<const PPDataReadAccessor*>(&node))
            return false;
        const auto assignment = singleAssignment(rework, *data);
        if (!assignment || visiting.count(assignment.get()))
            return false;
        return collectAssignmentUniforms(rework, *assignment, uniforms, visiting);
    } else if (node.getNumOperands() == 0) {
        return false;
    }
    for (int i = 0; i < node.getNumOperands(); ++i) {
        const auto operand = node.getOperand(i);
        if (operand && !collectExpressionUniforms(rework, *operand, assigned, uniforms, visiting))
            return false;
    }
    return true;
}

// Uniforms found before a failure stay in the list, so the list is only meaningful when the result
// is true. Repeated reads of one uniform are listed repeatedly.
bool collectAssignmentUniforms(const PixelProcessorRework& rework, const PPAssignmentOperation& assignment,
                               Uniforms& uniforms, std::set<const PPOperation*>& visiting)
{
    visiting.insert(&assignment);
    const auto target = assignment.getTarget()->getDataObject();
    const bool accepted = collectExpressionUniforms(rework, *assignment.getSource(), target.get(), uniforms, visiting);
    visiting.erase(&assignment);
    return accepted;
}

bool collectAssignmentUniforms(const PixelProcessorRework& rework, const PPAssignmentOperation& assignment,
                               Uniforms& uniforms)
{
    std::set<const PPOperation*> visiting;
    return collectAssignmentUniforms(rework, assignment, uniforms, visiting);
}

// Every assignment that writes `variable`, through the rework's tables.
std::vector<std::shared_ptr<PPAssignmentOperation>> assignmentsOf(const PixelProcessorRework& rework,
                                                                  const PPDataObject& variable)
{
    std::vector<std::shared_ptr<PPAssignmentOperation>> assignments;
    // A variable without a table entry makes getVariableEntry throw, and unlike singleAssignment
    // this lets the exception through to the caller.
    for (const auto& writer : rework.getVariableEntry(variable).writers) {
        if (!rework.hasOperationEntry(*writer))
            continue;
        for (const auto& use : rework.getOperationUses(*writer)) {
            // A writer whose parent is not an assignment, such as the operand of ++i, adds nothing
            // to the list.
            if (auto assignment = std::dynamic_pointer_cast<PPAssignmentOperation>(use.parent))
                assignments.push_back(assignment);
        }
    }
    return assignments;
}

// True means that the start, the bound or an assignment to the counter could not be shown to be
// constant. That covers image data and variables written several times as well as uniforms, so
// collectForLoopUniforms must still decide whether freezing would help.
bool isUniformBoundForLoop(const PixelProcessorRework& rework, const PPForLoop& loop)
{
    if (auto init = std::dynamic_pointer_cast<PPAssignmentOperation>(loop.getInit())) {
        if (!isConstantAssignment(rework, *init))
            return true;
    }
    const auto variable = PixelProcessorGPUWorkarounds::getForLoopVariable(loop);
    if (auto condition = std::dynamic_pointer_cast<PPAlgebraicOperation>(loop.getCondition())) {
        if (condition->getNumOperands() != 2)
            return true;
        // The bound itself: a loop that runs to a uniform is bounded by it
        // even when its start is a constant.
        for (int i = 0; i < 2; ++i) {
            std::set<const PPOperation*> visiting;
            // The counter is passed as the variable that may be read, so in i < 10 both sides
            // pass, while in i < n with uniform n the right side makes the loop uniform bound.
            if (!isConstantExpression(rework, *condition->getOperand(i), variable.get(), visiting))
                return true;
        }
    }
    if (variable) {
        // The list covers assignments to the counter anywhere, including those in the loop's body,
        // since they change the number of passes too.
        for (const auto& assignment : assignmentsOf(rework, *variable)) {
            if (!isConstantAssignment(rework, *assignment))
                return true;
        }
    }
    return false;
}

// The uniforms that the loop's start, bound and counter assignments read, or
// false when one of them depends on anything but constants and uniforms.
bool collectForLoopUniforms(const PixelProcessorRework& rework, const PPForLoop& loop, Uniforms& uniforms)
{
    if (auto init = std::dynamic_pointer_cast<PPAssignmentOperation>(loop.getInit())) {
        if (!collectAssignmentUniforms(rework, *init, uniforms))
            return false;
    }
    if (auto condition = std::dynamic_pointer_cast<PPAlgebraicOperation>(loop.getCondition())) {
        if (condition->getNumOperands() != 2)
            return false;
        int others = 0;
        for (int i = 0; i < 2; ++i) {
            // Kept apart per side, so that uniforms met on a side that fails in the end do not
            // reach the caller's list.
            Uniforms found;
            std::set<const PPOperation*> visiting;
            if (collectExpressionUniforms(rework, *condition->getOperand(i), nullptr, found, visiting))
                uniforms.insert(uniforms.end(), found.begin(), found.end());
            else
                ++others;
        }
        // One failing side is expected: the counter has at least its start and its step as writers
        // in an ordinary loop, so it is not a single assignment. When both sides fail, the bound
        // depends on something that freezing cannot settle.
        if (others >= 2)
            return false;
    }
    if (const auto variable = PixelProcessorGPUWorkarounds::getForLoopVariable(loop)) {
        // The loop's own start is normally among these, so its uniforms can be listed twice. That
        // does no harm, because freezing only sets a flag.
        for (const auto& assignment : assignmentsOf(rework, *variable)) {
            if (!collectAssignmentUniforms(rework, *assignment, uniforms))
                return false;
        }
    }
    return true;
}

// Interprets, before `operation` is, the single assignments of the variables
// it reads (and of the variables those read), so that a start such as i = k,
// with k assigned once before the loop, has its value.
void prepareInterpreter(const PixelProcessorRework& rework, PPOperation& operation,
                        PixelProcessorInterpreter& interpreter, std::set<const PPOperation*>& prepared)
{
    if (dynamic_cast<const PPDataReadAccessor*>(&operation)) {
        if (const auto data = dataOf(operation)) {
            const auto assignment = singleAssignment(rework, *data);
            // With no single assignment there is nothing definite to run. The variable is left
            // alone, and the caller's own evaluation shows whether its value was needed.
            if (!assignment)
                return;
            // The insert serves two ends: it stops a cycle of assignments, and it keeps an
            // assignment from being run again when its variable is read in several places.
            if (prepared.insert(assignment.get()).second) {
                // Sources come first. For a start i = k with k = 2 + j and j = 3, this runs j = 3,
                // then k = 2 + j, and the caller then evaluates i = k and gets 5.
                prepareInterpreter(rework, *assignment->getSource(), interpreter, prepared);
                interpreter.evaluate(*assignment, false, true);
            }
        }
    }
    for (int i = 0; i < operation.getNumOperands(); ++i) {
        if (const auto operand = operation.getOperand(i)) {
            // The target of an assignment is skipped, because writing a variable does not need its
            // former value.
            if (!dynamic_cast<const PPDataWriteAccessor*>(operand.get()))
                prepareInterpreter(rework, *operand, interpreter, prepared);
        }
    }
}

void prepareInterpreter(const PixelProcessorRework& rework, PPOperation& operation,
                        PixelProcessorInterpreter& interpreter)
{
    std::set<const PPOperation*> prepared;
    prepareInterpreter(rework, operation, interpreter, prepared);
}

// Compares by identity and not by structure: another read of the same variable does not match,
// only that very node.
bool contains(const PPOperation& node, const PPOperation* target)
{
    if (&node == target)
        return true;
    for (int i = 0; i < node.getNumOperands(); ++i) {
        const auto operand = node.getOperand(i);
        if (operand && contains(*operand, target))
            return true;
    }
    return false;
}

// Finds the counter's value on entry to the loop, first from the start assignment alone and, if
// that fails, by replaying the counter's history. False means the start is unknown, and the trace
// is filled only on success.
bool calcForLoopInitialValue(PixelProcessorRework& rework, const PPForLoop& loop, const PPScalarVariable& variable,
                             int& start, PixelProcessorInterpreter::Trace& trace)
{
    auto init = std::dynamic_pointer_cast<PPAssignmentOperation>(loop.getInit());
    if (!init)
        return false;
    PixelProcessorInterpreter interpreter(true);
    prepareInterpreter(rework, *init, interpreter);
    std::shared_ptr<PPConstant> value = interpreter.evaluate(*init, false, true);
    if (!value) {
        // The start is not known by itself: replay the earlier uses of the
        // loop variable, in the order they were registered, then try again.
        interpreter.reset();
        const auto& accessors = rework.getVariableEntry(variable).accessors;
        // The write accessor of the start assignment marks the place in the counter's history
        // where the loop begins, and the replay stops just before it.
        const PPDataAccessor* initTarget = init->getTarget().get();
        const auto target =
            std::find_if(accessors.begin(), accessors.end(),
                         [&](const std::shared_ptr<PPDataAccessor>& item) { return item.get() == initTarget; });
        if (target == accessors.end())
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt data structures found in ProcessingEngine::"
                                                             "PixelProcessorGPUWorkarounds::calcForLoopInitialValue");
        // With i = 4 ahead of a loop that starts with i = i + 1, the start has no value by itself.
        // Replaying i = 4 first lets it come out as 5.
        for (auto accessor = accessors.begin(); accessor != target; ++accessor) {
            const auto& parent = rework.getOperationUses(**accessor).front().parent;
            prepareInterpreter(rework, *parent, interpreter);
            // One earlier use that cannot be evaluated leaves the counter's history uncertain, so
            // the start is given up.
            if (!interpreter.evaluate(*parent, false, true))
                return false;
        }
        // The reset also dropped what the first attempt had prepared, so the variables read by the
        // start are prepared again.
        prepareInterpreter(rework, *init, interpreter);
        value = interpreter.evaluate(*init, false, true);
    }
    if (!scalarIntValue(value, start))
        return false;
    trace = interpreter.getTrace();
    return true;
}

// Returns how far one pass moves the counter, or 0 when that is unknown; calcForLoopCondition
// turns the 0 into an unknown count. A step such as i *= 2 leaves the assumed 0 at 0 and is
// therefore treated as unknown too.
int calcForLoopIncrement(PixelProcessorRework& rework, const PPForLoop& loop,
                         const std::shared_ptr<PPScalarVariable>& variable, PixelProcessorInterpreter::Trace& trace)
{
    const auto increment = loop.getIncrement();
    if (!increment)
        return 0;
    PixelProcessorInterpreter interpreter(true);
    // From a counter of 0, its value after one step is the step.
    auto zero = std::make_shared<PPAssignmentOperation>(&rework, variable->createWriteAccessor(),
                                                        std::make_shared<PPScalarConstant>(0, &rework));
    interpreter.evaluate(*zero, false, true);
    prepareInterpreter(rework, *increment, interpreter);
    if (!interpreter.evaluate(*increment, false, true))
        return 0;
    const auto& writers = rework.getVariableEntry(*variable).writers;
    auto own = writers.end();
    // Searches backwards for the last writer that sits inside the increment expression. The
    // writers after it in the table are the candidates for further writes in the body.
    for (auto writer = writers.end(); writer != writers.begin();) {
        --writer;
        if (contains(*increment, writer->get())) {
            own = writer;
            break;
        }
    }
    if (own == writers.end())
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt data structures found in ProcessingEngine::"
                                                         "PixelProcessorGPUWorkarounds::calcForLoopIncrement");
    // Writes of the counter in the loop's body add to the step; writes after
    // the loop do not.
    const std::vector<std::shared_ptr<PPDataAccessor>> later(own + 1, writers.end());
    // For a loop with i += 2 in its header and i += 1 in its body, the interpreter goes from 0 to
    // 2 and then to 3, so the step is 3.
    for (const auto& writer : later) {
        if (!rework.isUserOf(loop, *writer))
            continue;
        const auto& parent = rework.getOperationUses(*writer).front().parent;
        prepareInterpreter(rework, *parent, interpreter);
        if (!interpreter.evaluate(*parent, false, true))
            return 0;
    }
    int step = 0;
    // Read only after the body's writes have run, so that the value is the whole movement of one
    // pass.
    if (!scalarIntValue(interpreter.getValue(*variable, 0, false), step))
        return 0;
    trace = interpreter.getTrace();
    return step;
}

// Evaluates the bound and combines it with start and step into a count, or -1 when it cannot. The
// comparison and the counter's side are returned too, because the calculator for later updates
// needs them.
int calcForLoopCondition(PixelProcessorRework& rework, const PPForLoop& loop, const PPScalarVariable& variable,
                         int step, int start, PixelProcessorInterpreter::Trace& trace, int& kind, bool& variableOnLeft)
{
    if (step == 0)
        return -1;
    auto condition = std::dynamic_pointer_cast<PPAlgebraicOperation>(loop.getCondition());
    if (!condition || condition->getNumOperands() != 2)
        return -1;
    std::shared_ptr<PPOperation> bound = condition->getOperand(1);
    std::shared_ptr<PPOperation> counter = condition->getOperand(0);
    // A data access on the left is taken for the counter, anything else for the bound. For 10 > i
    // the two are swapped, so that `counter` is i and `bound` is 10.
    variableOnLeft = dataOf(*counter) != nullptr;
    if (!variableOnLeft)
        std::swap(bound, counter);
    // Confirms that the operand chosen as counter really is the loop's variable; a different
    // variable there gives an unknown count.
    if (dataOf(*counter).get() != &variable)
        return -1;
    // The operator stays as written even after a swap. The flag for the counter's side tells
    // calcIterationCount to mirror it.
    kind = condition->getOperationType();
    PixelProcessorInterpreter interpreter(true);
    prepareInterpreter(rework, *bound, interpreter);
    int end = 0;
    if (!scalarIntValue(interpreter.evaluate(*bound, false, true), end))
        return -1;
    trace = interpreter.getTrace();
    return PixelProcessorGPUWorkarounds::calcIterationCount(step, start, end, kind, variableOnLeft);
}

// Counts loops at every depth below this one, without the loop itself.
int countNestedForLoops(const PPForLoop& loop)
{
    std::vector<std::shared_ptr<PPForLoop>> inner;
    PixelProcessorGPUWorkarounds::collectForLoops(loop, inner);
    return static_cast<int>(inner.size());
}
} // namespace

// Returns the number of passes, 0 when the condition fails at once, and -1 when the loop does not
// end by simple counting or the count does not fit an int. An operator that is not a comparison
// throws.
int PixelProcessorGPUWorkarounds::calcIterationCount(int step, int start, int end, int kind, bool variableOnLeft)
{
    // The range test and the table below both depend on the six comparison values being
    // consecutive, in the order equal, not equal, less, greater, less or equal, greater or equal.
    if (kind < PPOP_EQUAL || kind > PPOP_GREATER_EQUAL)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Invalid for-loop condition");
    if (step == 0)
        return -1;
    if (!variableOnLeft) {
        // end < i is i > end, and so on.
        static const int mirrored[] = {PPOP_EQUAL, PPOP_NOT_EQUAL,     PPOP_GREATER,
                                       PPOP_LESS,  PPOP_GREATER_EQUAL, PPOP_LESS_EQUAL};
        kind = mirrored[kind - PPOP_EQUAL];
    }
    // Widened to 64 bits because the distance between two ints can exceed the int range, as can
    // the count itself.
    const int64_t from = start;
    const int64_t to = end;
    const int64_t by = step;
    int64_t count = -1;
    switch (kind) {
    case PPOP_LESS:
        // Rounds the division up. From 0 to below 10 by 3 this is (10 + 2) / 3 = 4 passes, at 0,
        // 3, 6 and 9. A negative step moves away from the bound, hence -1.
        count = from >= to ? 0 : by < 0 ? -1 : (to - from + by - 1) / by;
        break;
    case PPOP_LESS_EQUAL:
        // The bound itself is included: from 0 to 10 by 5 gives 10 / 5 + 1 = 3 passes, at 0, 5 and
        // 10.
        count = from > to ? 0 : by < 0 ? -1 : (to - from) / by + 1;
        break;
    case PPOP_GREATER:
        // The rounded-up division again, with the signs turned for a negative step. From 10 down
        // to above 0 by -3 gives 12 / 3 = 4 passes, at 10, 7, 4 and 1.
        count = from <= to ? 0 : by > 0 ? -1 : (from - to - by - 1) / -by;
        break;
    case PPOP_GREATER_EQUAL:
        count = from < to ? 0 : by > 0 ? -1 : (from - to) / -by + 1;
        break;
    case PPOP_EQUAL:
        // One pass at most, since a step other than 0 breaks the equality right after it.
        count = from != to ? 0 : 1;
        break;
    default:
        // The counter must land exactly on the end in the direction of the step. From 0 to 10, a
        // step of 2 gives 5 passes, while 3 jumps over the end and -2 runs away from it, so both
        // keep the -1.
        if (from == to)
            count = 0;
        else if ((to - from) % by == 0 && (to - from) / by > 0)
            count = (to - from) / by;
        break;
    }
    // A loop that would step past the int range never ends as counted here.
    return count > 2147483647 ? -1 : static_cast<int>(count);
}

// Takes the first operand of the condition that reads a scalar variable, left side first. Null
// means the condition is missing, has another number of operands or reads no such variable.
std::shared_ptr<PPScalarVariable> PixelProcessorGPUWorkarounds::getForLoopVariable(const PPForLoop& loop)
{
    const auto condition = loop.getCondition();
    if (!condition || condition->getNumOperands() != 2)
        return nullptr;
    for (int i = 0; i < 2; ++i) {
        if (const auto* read = dynamic_cast<const PPScalarReadAccessor*>(condition->getOperand(i).get()))
            return read->getVariable();
    }
    return nullptr;
}

// Runs the start, the step and the bound in that order, because the count needs the first two. A
// loop from 2 to below 10 by 3 gives start 2, step 3 and 3 passes. The result is -1 when any part
// is unknown.
int PixelProcessorGPUWorkarounds::calcForLoopIterations(PixelProcessorRework& rework, const PPForLoop& loop, int& start,
                                                        int& step,
                                                        std::shared_ptr<PPForLoopIterationsCalculator>* calculator)
{
    start = 0;
    step = 0;
    const auto variable = getForLoopVariable(loop);
    if (!variable)
        return -1;
    PixelProcessorInterpreter::Trace startTrace;
    PixelProcessorInterpreter::Trace stepTrace;
    PixelProcessorInterpreter::Trace endTrace;
    if (!calcForLoopInitialValue(rework, loop, *variable, start, startTrace))
        return -1;
    step = calcForLoopIncrement(rework, loop, variable, stepTrace);
    int kind = PPOP_LESS;
    bool variableOnLeft = true;
    const int count = calcForLoopCondition(rework, loop, *variable, step, start, endTrace, kind, variableOnLeft);
    // The calculator is created only for a known count. A count of 0 or more also means that
    // calcForLoopCondition has replaced the two defaults above with the loop's own values.
    if (calculator && count >= 0) {
        *calculator = std::make_shared<PPForLoopIterationsCalculator>(
            variable, std::move(startTrace), std::move(stepTrace), std::move(endTrace), kind, variableOnLeft);
    }
    return count;
}

/// The state of one rework.
struct PixelProcessorGPUWorkarounds::Pass
{
    // The copy being rewritten; the caller's program is not touched.
    std::shared_ptr<PixelProcessorRework> rework;
    // Runs parallel to the rework's own uniform parameters, index for index. An empty entry means
    // that nothing was recorded for that uniform.
    std::vector<std::shared_ptr<PPUniformFreezeInfo>> freezeRecords;
    // Uniforms created by merging loops. They are not in freezeRecords and carry their own freeze
    // state.
    std::vector<std::shared_ptr<PPExtraUniformParameterGPU>> extraUniforms;
    // Becomes the caller's keepSource once the rework succeeds.
    bool frozeSomething = false;

    // Freezes `uniforms` into the source (`apply` false: only checks they
    // could be). Arrays cannot be written as constants the drivers accept.
    bool freeze(const Uniforms& uniforms, bool apply)
    {
        // All uniforms are checked before the first one is marked, so a refusal leaves none of
        // them half done.
        for (const auto& uniform : uniforms) {
            if (uniform->getArrayLength() > 1)
                return false;
        }
        if (!apply)
            return true;
        for (const auto& uniform : uniforms) {
            bool found = false;
            for (int k = 0; k < rework->getNumUniformParameters(); ++k) {
                if (rework->getUniformParameter(k) == uniform) {
                    auto& record = freezeRecords[static_cast<size_t>(k)];
                    if (!record)
                        record = std::make_shared<PPUniformFreezeInfo>();
                    record->frozen = true;
                    found = true;
                    break;
                }
            }
            // Uniforms added by an earlier merge in the same pass are looked up here, because they
            // have no index in freezeRecords.
            for (const auto& extra : extraUniforms) {
                if (!found && extra == uniform) {
                    extra->getFreezeInfo().frozen = true;
                    found = true;
                }
            }
            if (!found)
                throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                              "Corrupt pixel processor. The pixel processor references a uniform "
                                              "parameter that was not found in any list.");
            frozeSomething = true;
        }
        return true;
    }
};

// Returns the rewritten copy, or null when the original can be used as it is; in that case the
// output parameters keep their old values.
std::shared_ptr<PixelProcessor> PixelProcessorGPUWorkarounds::reworkPixelProcessor(
    const std::shared_ptr<PixelProcessor>& program, std::vector<std::shared_ptr<PPUniformFreezeInfo>>& freezeRecords,
    std::vector<std::shared_ptr<PPExtraUniformParameterGPU>>& extraUniforms, bool& keepSource)
{
    if (!program) {
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "NULL pointer passed to "
                                      "ProcessingEngine::PixelProcessorGPUWorkarounds::reworkPixelProcessor");
    }
    if (!uniformLoopsUnsupported && !nestedLoopsUnsupported) {
        return nullptr;
    }
    // Both passes rewrite for loops only; a program without any comes out of
    // them unchanged, so it needs no copy.
    std::vector<std::shared_ptr<PPForLoop>> loops;
    for (int f = 0; f < program->getNumFunctions(); ++f) {
        collectForLoops(*program->getFunction(f), loops);
    }
    if (loops.empty()) {
        return nullptr;
    }
    // Everything happens on a copy and in local lists: a failure leaves the
    // caller's outputs and program as they were.
    Pass pass;
    bool changed = false;
    try {
        pass.rework = PixelProcessorRework::create(*program);
        // Sized before any function is reworked, because freeze indexes this list by uniform
        // number without checking.
        pass.freezeRecords.resize(static_cast<size_t>(pass.rework->getNumUniformParameters()));
        for (int f = 0; f < pass.rework->getNumFunctions(); ++f) {
            // The call stands on the left of the || so that it runs for each function, even after
            // an earlier one has already changed.
            changed = reworkFunction(pass, pass.rework->getFunction(f)) || changed;
        }
    } catch (const PixelProcessorException&) {
        // Passed on unaltered, so its own error code and text survive; the handler below wraps
        // other failures.
        throw;
    } catch (const Exception& failure) {
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "The program could not be reworked for this graphics driver: " + failure.getDetails());
    }
    if (!changed) {
        return nullptr;
    }
    // The outputs are written only at this point, after the last step that can refuse or fail in
    // the rework.
    freezeRecords = std::move(pass.freezeRecords);
    extraUniforms = std::move(pass.extraUniforms);
    keepSource = pass.frozeSomething;
    return pass.rework;
}

// Freezes first and merges second. A merge removes the table entries of both counters, and the
// uniform test looks those entries up, so the opposite order would make it fail on loops already
// merged.
bool PixelProcessorGPUWorkarounds::reworkFunction(Pass& pass, const std::shared_ptr<PPCodeBlock>& function)
{
    std::vector<std::shared_ptr<PPForLoop>> loops;
    collectForLoops(*function, loops);
    bool changed = false;
    if (uniformLoopsUnsupported) {
        for (const auto& loop : loops) {
            if (!isUniformBoundForLoop(*pass.rework, *loop))
                continue;
            Uniforms uniforms;
            // A loop that depends on more than constants and uniforms, or on a uniform array, is
            // left as it is and does not stop the rework.
            if (collectForLoopUniforms(*pass.rework, *loop, uniforms) && pass.freeze(uniforms, true))
                changed = true;
        }
    }
    if (nestedLoopsUnsupported) {
        for (const auto& loop : loops) {
            // For A holding B holding C, A has two loops below it and is refused, then B is tried
            // with C. The inner loop of a merged pair is still in this list, but it has no loop
            // inside and is skipped.
            if (countNestedForLoops(*loop) > 0 && mergeNestedForLoops(pass, loop))
                changed = true;
        }
    }
    return changed;
}

// Replaces two nested loops by one that counts through all pairs, and reads both old counters from
// a table. Two loops of 5 passes become one of 25, where counter 7 stands for outer 1 and inner 2.
// Each test that can refuse comes before the first change, so false leaves the program as it was.
bool PixelProcessorGPUWorkarounds::mergeNestedForLoops(Pass& pass, const std::shared_ptr<PPForLoop>& outer)
{
    PixelProcessorRework& rework = *pass.rework;
    // The inner loop must be all there is in the outer body: a statement beside it runs once per
    // outer pass, which a single loop over pairs has no place for. Deeper nesting is refused too.
    if (outer->getOperations().size() != 1 || countNestedForLoops(*outer) != 1)
        return false;
    const auto inner = std::dynamic_pointer_cast<PPForLoop>(outer->getOperations().front());
    if (!inner)
        return false;
    // The uniforms that bound the two loops: written into the source where
    // the driver cannot loop over uniforms (the merged loop's count then is
    // too); otherwise they stay live uniforms that the tables follow.
    Uniforms uniforms;
    if (!collectForLoopUniforms(rework, *outer, uniforms) || !collectForLoopUniforms(rework, *inner, uniforms) ||
        !pass.freeze(uniforms, false))
        return false;
    const auto outerVariable = getForLoopVariable(*outer);
    const auto innerVariable = getForLoopVariable(*inner);
    // Both counters share one vector table, so they need the same element type.
    if (!outerVariable || !innerVariable || outerVariable->getElementType() != innerVariable->getElementType())
        return false;
    int outerStart = 0;
    int outerStep = 0;
    int innerStart = 0;
    int innerStep = 0;
    std::shared_ptr<PPForLoopIterationsCalculator> outerCalculator;
    std::shared_ptr<PPForLoopIterationsCalculator> innerCalculator;
    const int outerCount = calcForLoopIterations(rework, *outer, outerStart, outerStep, &outerCalculator);
    const int innerCount = calcForLoopIterations(rework, *inner, innerStart, innerStep, &innerCalculator);
    // The product is taken in a wider type so that it cannot overflow before the comparison. The
    // limit is the fixed length of the table created below.
    if (outerCount < 0 || innerCount < 0 ||
        static_cast<long long>(outerCount) * innerCount > PPMergedForLoopUniformUpdater::kMaxMergedIterations)
        return false;
    const auto& outerUses = rework.getOperationUses(*outer);
    // The block around the outer loop is where the new counter gets declared, so a loop without
    // such a parent cannot be merged.
    const auto parentBlock =
        outerUses.empty() ? nullptr : std::dynamic_pointer_cast<PPCodeBlock>(outerUses.front().parent);
    if (!parentBlock)
        return false;
    // The result can be ignored, because the same list has already passed the array check. If
    // uniform loops work on this driver, this call marks nothing.
    pass.freeze(uniforms, uniformLoopsUnsupported);

    // The merged counter, the pair table and the iteration count.
    auto counter = std::make_shared<PPScalarVariable>("counter", &rework, PPET_INT);
    rework.declareVariable(parentBlock, counter);
    // Shared by the table and the iteration count, so both follow from the same pair of
    // calculators.
    auto tableUpdater = std::make_shared<PPMergedForLoopUniformUpdater>(outerCalculator, innerCalculator);
    // Two components per entry: the first holds the outer counter's value, the second the inner
    // one's.
    auto table = std::make_shared<PPExtraUniformParameterGPU>(PPMergedForLoopUniformUpdater::kMaxMergedIterations,
                                                              &rework, PPDT_VECTOR, 2, outerVariable->getElementType(),
                                                              nullptr, nullptr, tableUpdater);
    table->update(true);
    pass.extraUniforms.push_back(table);
    rework.addUniformMapping(table, table);
    PPUniformFreezeInfo frozenCount;
    frozenCount.frozen = uniformLoopsUnsupported;
    auto count = std::make_shared<PPExtraUniformParameterGPU>(
        1, &rework, PPDT_SCALAR, 1, PPET_INT, nullptr, &frozenCount,
        std::make_shared<PPMergedForLoopNumIterationsUniformUpdater>(tableUpdater));
    count->update(true);
    pass.extraUniforms.push_back(count);
    rework.addUniformMapping(count, count);
    // The frozen count is itself a value in the source, so the flag must be set even when neither
    // loop header reads a uniform and freeze had nothing to mark.
    pass.frozeSomething = pass.frozeSomething || frozenCount.frozen;

    // for (counter = 0; counter < count; ++counter) { inner body }
    auto merged = std::make_shared<PPForLoop>(
        &rework,
        std::make_shared<PPAssignmentOperation>(&rework, counter->createWriteAccessor(),
                                                std::make_shared<PPScalarConstant>(0, &rework)),
        std::make_shared<PPAlgebraicOperation>(PPOP_LESS, &rework, counter->createReadAccessor(),
                                               std::make_shared<PPUniformScalarReadAccessor>(count, &rework, nullptr)),
        std::make_shared<PPAlgebraicOperation>(PPOP_PRE_INCREMENT, &rework, counter->createReadAccessor(), nullptr));
    rework.replaceOperation(outer, merged);
    // The calculators keep the old headers: their uniform reads must follow
    // the operator's uniforms like every other read.
    for (const auto& loop : {outer, inner}) {
        rework.registerUniformReaders(loop->getInit());
        rework.registerUniformReaders(loop->getCondition());
        rework.registerUniformReaders(loop->getIncrement());
    }
    inner->moveBodyInto(*merged);
    // Operands 0 to 2 are the start, condition and increment of the merged loop, so the body that
    // was just moved in begins at 3 and is registered from there.
    for (int k = 3; k < merged->getNumOperands(); ++k)
        rework.registerOperand(merged, k);

    // Index arithmetic y * n + x over two counters that start at 0 and step by
    // 1 is the merged counter itself, as long as n is the inner count, which
    // only holds when no uniform can change it.
    if (uniforms.empty() && outerStart == 0 && outerStep == 1 && innerStart == 0 && innerStep == 1) {
        auto pattern = std::make_shared<PPAlgebraicOperation>(
            PPOP_ADD, &rework,
            std::make_shared<PPAlgebraicOperation>(PPOP_MULTIPLY, &rework, outerVariable->createReadAccessor(),
                                                   std::make_shared<PPScalarConstant>(innerCount, &rework)),
            innerVariable->createReadAccessor());
        // Must run before the single counters are replaced below, since after that y * n + x no
        // longer contains the reads this pattern looks for. With n = 5, y = 1 and x = 2 the sum is
        // 7, which is the merged counter.
        rework.replaceMatching(merged, pattern, counter->createReadAccessor(), false);
    }
    // What is left of the outer counter's reads turns into a table lookup at the merged counter,
    // component 0; the inner counter follows with component 1.
    rework.replaceMatching(
        merged, outerVariable->createReadAccessor(),
        std::make_shared<PPUniformVectorReadAccessor>(PPSwizzle(0), &rework, table, counter->createReadAccessor()),
        false);
    rework.replaceMatching(
        merged, innerVariable->createReadAccessor(),
        std::make_shared<PPUniformVectorReadAccessor>(PPSwizzle(1), &rework, table, counter->createReadAccessor()),
        false);
    // Dropped last, once the reads in the merged body have been redirected to the table.
    rework.removeVariableEntry(*outerVariable);
    rework.removeVariableEntry(*innerVariable);
    return true;
}
} // namespace ProcessingEngine
