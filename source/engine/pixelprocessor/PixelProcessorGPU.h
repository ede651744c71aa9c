#pragma once

#include "engine/operators/ImageOperatorGPU.h"
#include "engine/pixelprocessor/PixelProcessorGLSLGenerator.h"

#include <ios>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ProcessingEngine
{
class GLFrameBufferCache;
class GLFrameBufferCacheContext;
class GLShaderProgram;
class PPExtraUniformParameterGPU;
class PixelProcessor;
struct PPUniformFreezeInfo;

/// The GPU implementation of a pixel-processor program: an image operator
/// (so the operator network runs it like any other) that is at the same time
/// the program's GLSL generator.
///
/// Construction gives the operator the program's sockets, lets the driver
/// workarounds rework the program where the driver needs it, generates the
/// fragment shader, links it with the default vertex shader, refuses a link
/// that the driver would emulate in software, and makes the operator's
/// uniform parameters: one `PPUniformParameterGPU` per program uniform, in
/// program order. Those are what the application writes (the colour filter's
/// "transform"); a written value reaches the shader at the next render. Once
/// constructed the program is linked, every sampler is found and every
/// uniform value uploaded; a failed construction leaves no operator.
///
/// Each render draws input 0 through the program into output 0, attached to
/// a pooled frame buffer of output 0's size, between the begin-process and
/// end-process callbacks. Tiled images go window by window through the
/// tiled-image driver. The program is shared with the filter that made the
/// operator. Everything runs on the thread with the current OpenGL context;
/// destruction deletes the GL objects there.
///
/// Where the workarounds reworked the program, the rework's uniforms are the
/// operator's own (so its loop calculators see the values the application
/// writes); values frozen into the source are written into the kept first
/// source again, and the result linked, by the first render after one of
/// them changed; the extra uniforms of merged loops are brought up to date
/// before every render.
///
/// Failures: construction throws `PixelProcessorException`
/// `PPE_COMPILATION_FAILED` when no program results, when the link fails (the
/// log as details), when the log shows software emulation or when a sampler is
/// not found; the generator's, the workarounds' and the GPU uniforms' own
/// failures pass through. Renders throw `OperatorException` for missing
/// images. A failing render leaves the frame buffer, the write lock and the
/// program use released.
class PixelProcessorGPU : public ImageOperatorGPU, public PixelProcessorGLSLGenerator
{
public:
    /// The six callback values go unchanged to `ImageOperatorGPU`. An empty
    /// driver is replaced as `ImageOperator` says (single-tile images only);
    /// filters pass their fixed input window. An empty frame-buffer cache means
    /// the program-wide one.
    PixelProcessorGPU(const std::shared_ptr<PixelProcessor>& program, ImOpProcessFunc beginProcess,
                      ImOpProcessFunc endProcess, void* processUserData, ImOpPreviewFunc beginPreview,
                      ImOpPreviewFunc endPreview, void* previewUserData,
                      std::shared_ptr<ImOpTiledImageDriver> tiledImageDriver,
                      std::shared_ptr<GLFrameBufferCache> frameBufferCache);
    ~PixelProcessorGPU() override;

    /// Tiled images, window by window along the driver's regions (the walk of
    /// `ImageOperatorGPU`). Images that the driver cannot lay out and that are
    /// not all single tiles fail with "ProcessingEngine::PixelProcessorGPU::
    /// processWindow can't process random access tiled images yet.".
    void processWindow(int sourceX, int sourceY, int width, int height, int destX, int destY, Image** inputs,
                       Image** outputs) override;

    /// The preview path: with scale 1 / (level + 1), the begin-preview
    /// callback, then samplers and uniforms brought up to date in the program,
    /// then the end-preview callback. It draws nothing itself (the callbacks
    /// do); `fast` is not used. Levels outside 0 to 30 and missing images fail
    /// with `OperatorException`.
    void processWindowMip(int x, int y, int level, int width, int height, int destX, int destY, MipMappedImage** inputs,
                          MipMappedImage** outputs, bool fast) override;

    /// The render: input 0 drawn through the program from (sourceX, sourceY)
    /// into the width x height rectangle of output 0 at (destX, destY), with
    /// every other input bound to its texture unit. A null array or image
    /// fails with `OperatorException` "Missing input images when trying to use
    /// a pixel processor" (or "Missing output images ...") before anything
    /// else happens.
    void processWindowGPU(int sourceX, int sourceY, int width, int height, int destX, int destY, ImageGPU** inputs,
                          ImageGPU** outputs) override;
    /// The per-piece render of the tiled walk: the render with the source
    /// origin of input 0.
    void processWindowGPUOffsets(const int* sourceX, const int* sourceY, int width, int height, int destX, int destY,
                                 ImageGPU** inputs, ImageGPU** outputs) override;

    /// A new program of the fixed vertex shader and `fragmentSource`, linked.
    /// A failed link throws `PixelProcessorException` `PPE_COMPILATION_FAILED`
    /// with the program's log as details.
    virtual std::shared_ptr<GLShaderProgram> compileProgram(const std::string& fragmentSource);

    /// Generates the fragment shader of `program` (`generateShaderText`),
    /// copies it into `keptSource` when that is given, and compiles it.
    virtual std::shared_ptr<GLShaderProgram> generateShaderSource(
        const PixelProcessor& program, const std::vector<std::shared_ptr<PPUniformFreezeInfo>>& freezeRecords,
        const std::vector<std::shared_ptr<PPExtraUniformParameterGPU>>& extraUniforms, std::string* keptSource);

    /// Whether a link log says the driver would run the program in software
    /// (it contains "software"); such programs are refused, being far too slow
    /// for live previews.
    static bool isEmulatedInSoftware(const std::string& linkLog);

    /// A value literal to write over the text between two stream positions of
    /// a kept source.
    struct FrozenLiteral
    {
        std::streamoff start;
        std::streamoff end;
        std::string text;
    };

    /// `keptSource` with each literal's [start, end) replaced by its text.
    /// Literals come in source order; one that starts before the end of the
    /// previous one, or that lies outside the source, throws
    /// `PixelProcessorException` `PPE_UNKNOWN_ERROR` "String stream position
    /// inversion. This should never happen.".
    static std::string spliceFrozenLiterals(const std::string& keptSource, const std::vector<FrozenLiteral>& literals);

    /// The linked program in use by renders.
    const std::shared_ptr<GLShaderProgram>& getShaderProgram() const { return program; }

protected:
    /// Uploads every operator uniform and then every extra uniform whose value
    /// changed. The program must be in use.
    void uploadUniforms();
    /// Without rectangle textures, the location of each input's offset uniform
    /// ("input<i>offset"); a missing one stays negative.
    void lookupOffsetLocations();
    /// The location of each input's sampler, named after its socket's object;
    /// each is set to texture unit i, and the input's last size forgotten.
    /// Throws `PixelProcessorException` `PPE_COMPILATION_FAILED` "Could not
    /// find uniform sampler2D called <name> (input: <declared name>)". The
    /// program must be in use.
    void lookupSamplerLocations(const PixelProcessor& sourceProgram);
    /// Without rectangle textures, each input's reciprocal size (1, 1 for a
    /// rectangle texture) into its offset uniform. The program must be in use.
    void setInputOffsets(ImageGPU** inputs);
    /// Resets the texture unit of every sampler whose input changed size since
    /// the last render. The program must be in use.
    void refreshSamplerUnits(Image** inputs);
    /// The kept source with the current values of its frozen uniforms, when
    /// one of those values changed since the source in use was made; nothing
    /// otherwise. Brings the extra uniforms up to date first.
    std::optional<std::string> rewriteKeptSource();
    /// The literal of every frozen uniform with its current value: operator
    /// uniforms in order, then extra uniforms.
    std::vector<FrozenLiteral> frozenLiterals();

private:
    /// Finds every uniform, offset and sampler location in the linked
    /// program and uploads every value: a newly linked program starts with
    /// zeroed uniforms.
    void attachLinkedProgram();
    void createGPUUniformParameters(const PixelProcessor& usedProgram);

    /// The program built by the client (its socket descriptors name the
    /// samplers).
    std::shared_ptr<PixelProcessor> sourceProgram;
    std::shared_ptr<GLShaderProgram> program;
    std::vector<int> samplerLocations;
    std::vector<std::pair<unsigned, unsigned>> lastInputSizes;
    std::vector<int> offsetLocations;
    std::optional<std::string> keptSource;
    // The literals written into the source in use.
    std::vector<FrozenLiteral> keptLiterals;
    std::vector<std::shared_ptr<PPUniformFreezeInfo>> freezeRecords;
    std::vector<std::shared_ptr<PPExtraUniformParameterGPU>> extraUniforms;
    std::shared_ptr<PixelProcessor> reworkedProgram;
    std::shared_ptr<GLFrameBufferCache> frameBufferCache;
    std::shared_ptr<GLFrameBufferCacheContext> frameBufferContext;
};
} // namespace ProcessingEngine
