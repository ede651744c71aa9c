#pragma once

#include <memory>
#include <vector>

namespace ProcessingEngine
{
class PixelProcessor;
class PPCodeBlock;
class PPExtraUniformParameterGPU;
class PPForLoop;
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

    /// Links `fragmentSource` with the default vertex shader. True when the
    /// link succeeds and its log does not show software emulation. The program
    /// is released either way. Throws what `GLShaderProgram` and `GLShader`
    /// throw (no context, no GLSL).
    static bool probeShader(const char* fragmentSource);

    /// The program reworked for this driver, or null when nothing would
    /// change, in which case the caller generates `program` itself and the
    /// three outputs are left as they were. `freezeRecords` is indexed like the
    /// program's uniform parameters; `extraUniforms` receives the uniforms a
    /// rework adds; `keepSource` is set when a uniform-bound loop was found.
    ///
    /// Only loops are ever rewritten: a program without for loops, or any
    /// program on a driver that handles both probes, gives null without being
    /// copied. Rewriting the loops themselves is not available yet: a program
    /// with loops on a driver that needs it throws `PixelProcessorException`
    /// `PPE_UNKNOWN_ERROR` rather than producing a shader the driver would
    /// refuse or emulate.
    virtual std::shared_ptr<PixelProcessor> reworkPixelProcessor(
        const std::shared_ptr<PixelProcessor>& program,
        std::vector<std::shared_ptr<PPUniformFreezeInfo>>& freezeRecords,
        std::vector<std::shared_ptr<PPExtraUniformParameterGPU>>& extraUniforms, bool& keepSource);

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
};
} // namespace ProcessingEngine
