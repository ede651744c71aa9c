#pragma once

#include <memory>
#include <vector>

namespace ProcessingEngine
{
class PixelProcessor;
class PixelProcessorRework;
class PPAssignmentOperation;
class PPCodeBlock;
class PPExtraUniformParameterGPU;
class PPForLoop;
class PPForLoopIterationsCalculator;
class PPOperation;
class PPScalarVariable;
class PPUniformParameter;
struct PPUniformFreezeInfo;

/// What the current OpenGL driver cannot run of the generated shaders, found
/// once per process with two probe shaders, and the rewriting of programs
/// around it before they are generated.
///
/// Some OpenGL 2.0 drivers refuse, or run in software, fragment shaders whose
/// loops are bounded by a uniform or that nest loops. Each of the two is a
/// named flag; a driver that handles both probes (Mesa does) needs no rework,
/// and programs are generated as they were built.
///
/// One instance per process (`getInstance`), made on first use on the thread
/// with the current OpenGL context and kept until exit; its flags never change.
/// Tests build instances with forced flags. Not locked: OpenGL thread only.
class PixelProcessorGPUWorkarounds
{
public:
    /// An instance with the given flags, without probing (tests force flags
    /// this way).
    PixelProcessorGPUWorkarounds(bool uniformLoopsUnsupported, bool nestedLoopsUnsupported);
    virtual ~PixelProcessorGPUWorkarounds();

    PixelProcessorGPUWorkarounds(const PixelProcessorGPUWorkarounds&) = delete;
    PixelProcessorGPUWorkarounds& operator=(const PixelProcessorGPUWorkarounds&) = delete;

    /// The process-wide instance. The first call probes the driver with both
    /// probe shaders, so an OpenGL context must be current; failures of the
    /// shader-program classes (no context, no GLSL) pass through and the next
    /// call probes again. Later calls return the same instance.
    static std::shared_ptr<PixelProcessorGPUWorkarounds> getInstance();

    /// Puts `instance` in the place of the process-wide one and answers the
    /// previous one (empty when none was made yet); an empty `instance` makes
    /// the next `getInstance` probe again. Lets tests run the operator as a
    /// driver with the other limits would.
    static std::shared_ptr<PixelProcessorGPUWorkarounds>
    replaceInstance(std::shared_ptr<PixelProcessorGPUWorkarounds> instance);

    /// Links `fragmentSource` with the default vertex shader. True when the
    /// link succeeds and its log does not show software emulation. The program
    /// is released either way. Throws what `GLShaderProgram` and `GLShader`
    /// throw (no context, no GLSL).
    static bool probeShader(const char* fragmentSource);

    /// The program reworked for this driver, or null when nothing changed, in
    /// which case the caller generates `program` itself and the outputs are
    /// left as they were. `freezeRecords` receives one entry per uniform of
    /// the rework (null: not frozen); `extraUniforms` the uniforms a merged
    /// nest adds; `keepSource` is set when any value was frozen into the
    /// source, which must then be rewritten when those values change.
    ///
    /// Only loops are rewritten: with neither limit, or without loops, the
    /// program is not even copied. Under the uniform-loop limit the uniforms
    /// that a loop's start, bound and counter assignments read are frozen;
    /// under the nested-loop limit a loop whose body is exactly one loop
    /// (itself without loops) of at most 60 runs in all becomes one loop over
    /// a table of counter pairs. A loop that does not meet these conditions is
    /// left as it is.
    ///
    /// Any failure throws one `PixelProcessorException` and leaves the
    /// outputs as they were; the client's program is never changed.
    virtual std::shared_ptr<PixelProcessor>
    reworkPixelProcessor(const std::shared_ptr<PixelProcessor>& program,
                         std::vector<std::shared_ptr<PPUniformFreezeInfo>>& freezeRecords,
                         std::vector<std::shared_ptr<PPExtraUniformParameterGPU>>& extraUniforms, bool& keepSource);

    /// How often `for (i = start; i <op> end; i += step)` runs (with
    /// `variableOnLeft` false the condition reads `end <op> i`): exact, -1
    /// when it never ends or `step` is 0. A kind outside `PPOP_EQUAL` to
    /// `PPOP_GREATER_EQUAL` throws `PPE_COMPILATION_FAILED` "Invalid for-loop
    /// condition".
    static int calcIterationCount(int step, int start, int end, int kind, bool variableOnLeft);

    /// The loop's variable: the first operand of its two-operand condition
    /// that reads a scalar variable; empty otherwise.
    static std::shared_ptr<PPScalarVariable> getForLoopVariable(const PPForLoop& loop);

    /// The loop's start, step and count with the current uniform values
    /// (-1 for a count that cannot be known), and, when `calculator` is
    /// given, a calculator that repeats the analysis later. `start` and `step`
    /// are 0 when unknown. Throws the "Corrupt data structures found in ..."
    /// texts when the rework's tables do not fit the loop.
    static int calcForLoopIterations(PixelProcessorRework& rework, const PPForLoop& loop, int& start, int& step,
                                     std::shared_ptr<PPForLoopIterationsCalculator>* calculator);

    /// Appends every for loop of `block` to `loops`, depth first: an outer loop
    /// before the loops inside it, and the loops inside an operation before
    /// those of the next operation.
    static void collectForLoops(const PPCodeBlock& block, std::vector<std::shared_ptr<PPForLoop>>& loops);

    /// The driver refuses (or would emulate) a loop bounded by a uniform.
    const bool uniformLoopsUnsupported;
    /// The driver refuses (or would emulate) nested loops.
    const bool nestedLoopsUnsupported;

    /// The two probes, line by line as the drivers have been tested with
    /// them: a loop bounded by a uniform, and two nested constant loops.
    static const char* const kUniformLoopProbe;
    static const char* const kNestedLoopProbe;

private:
    struct Pass;
    bool reworkFunction(Pass& pass, const std::shared_ptr<PPCodeBlock>& function);
    bool mergeNestedForLoops(Pass& pass, const std::shared_ptr<PPForLoop>& outer);
};
} // namespace ProcessingEngine
