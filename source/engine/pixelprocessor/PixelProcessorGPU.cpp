/*
 * Runs a pixel-processor program as a GLSL fragment shader, drawing input 0 through it into output
 * 0 while the other inputs are bound as textures. Construction is a chain in which later steps
 * need earlier ones: rework, source text, link, uniform parameters, then locations and first
 * upload. A render checks its images, relinks if frozen values changed, calls the begin callback,
 * draws inside scope objects that put GL state back even on an exception, and calls the end
 * callback. Locations and uploaded values belong to one linked program, so attachLinkedProgram
 * renews them after each link.
 */
#include "engine/pixelprocessor/PixelProcessorGPU.h"

#include "engine/operators/ImOpTIDWindowWalk.h"
#include "engine/operators/OperatorException.h"
#include "engine/operators/UniformParameter.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/pixelprocessor/PPExtraUniformParameterGPU.h"
#include "engine/pixelprocessor/PPUniformFreezeInfo.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPUniformParameterGPU.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorGPUWorkarounds.h"
#include "engine/pixelprocessor/PixelProcessorRework.h"
#include "foundation/Exception.h"
#include "foundation/GLFrameBuffer.h"
#include "foundation/GLFrameBufferCache.h"
#include "foundation/GLFrameBufferUseHandle.h"
#include "foundation/GLShader.h"
#include "foundation/GLShaderProgram.h"
#include "foundation/GLSupport.h"
#include "foundation/Image.h"
#include "foundation/ImageGPU.h"
#include "foundation/ImageGPUUseHandle.h"
#include "foundation/ImageGPUWriteHandle.h"
#include "foundation/MipMappedImage.h"

#include <GL/glew.h>

#include <locale>
#include <sstream>

namespace ProcessingEngine
{
namespace
{
const char* const kMissingInputs = "Missing input images when trying to use a pixel processor";
const char* const kMissingOutputs = "Missing output images when trying to use a pixel processor";
// processWindow compares the details of a caught exception with this text, so it has to match the
// message of the base class's walk word for word; otherwise the walk's own wording reaches the
// caller.
const char* const kRandomAccessTiles = "Can't process random access tiled images.";

[[noreturn]] void fail(const char* details)
{
    throw OperatorException(OE_OPERATOR_ERROR, details);
}

// Every image a render or preview reads or writes must be there before any
// callback runs or any state changes.
template <class ImageType>
void requireImages(ImageType* const* images, unsigned count, const char* details)
{
    // A null array is accepted when the count is 0, so an operator without inputs or outputs
    // passes this check. processWindowGPU therefore tests for zero counts separately.
    if (count > 0 && !images) {
        fail(details);
    }
    for (unsigned i = 0; i < count; ++i) {
        if (!images[i]) {
            fail(details);
        }
    }
}

// The program in use for a scope; the use stack gives back the previous one.
class ProgramUse
{
public:
    explicit ProgramUse(GLShaderProgram& program) : program(program) { program.beginUse(); }
    ~ProgramUse() { program.endUse(); }
    ProgramUse(const ProgramUse&) = delete;
    ProgramUse& operator=(const ProgramUse&) = delete;

private:
    // Held by reference only, so the program has to outlive the scope. processWindowGPU replaces
    // its program before it opens one of these, never while one is open.
    GLShaderProgram& program;
};

// The fixed-function state that would change what a render writes: blending,
// alpha and scissor tests and colour masks are off for the render and
// restored afterwards, so the output holds exactly what the program computes
// whatever the caller (a display panel, say) has set.
class RenderStateScope
{
public:
    RenderStateScope()
    {
        // The active texture unit belongs to the texture attribute group, which the push below
        // does not save, so it is read and restored by hand.
        glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
        // The enable group covers the four switches turned off below; the colour-buffer group
        // covers the colour mask. Both have to be pushed before the first change, or the pop would
        // bring back the render's settings instead of the caller's.
        glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_COLOR_LOGIC_OP);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    ~RenderStateScope()
    {
        glPopAttrib();
        glActiveTexture(static_cast<GLenum>(activeUnit));
    }
    RenderStateScope(const RenderStateScope&) = delete;
    RenderStateScope& operator=(const RenderStateScope&) = delete;

private:
    GLint activeUnit = GL_TEXTURE0;
};

// Nearest-texel sampling of one input for a render, its own filters given
// back afterwards; texture bindings are left as they were found. Every
// fragment reads its own input texel, whose centre the interpolated texture
// coordinate hits only up to the rasteriser's float precision (Mesa's
// llvmpipe misses it by a little, more the wider the image): with the linear
// filtering that images normally carry, each output pixel would take in a
// trace of its neighbours, and a plain copy would not be exact.
class NearestSampling
{
public:
    // Filters are parameters of the texture object, not of a unit, so the texture is bound briefly
    // to whichever unit is active, its filters are saved and replaced, and the earlier binding
    // returns. The target and texture name are copied for the destructor, which needs the texture
    // to exist still.
    explicit NearestSampling(const ImageGPU& image) : target(image.getTarget()), texture(image.getTexture())
    {
        const GLuint previous = bound();
        glBindTexture(target, texture);
        glGetTexParameteriv(target, GL_TEXTURE_MIN_FILTER, &minFilter);
        glGetTexParameteriv(target, GL_TEXTURE_MAG_FILTER, &magFilter);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(target, previous);
    }
    ~NearestSampling()
    {
        const GLuint previous = bound();
        glBindTexture(target, texture);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
        glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
        glBindTexture(target, previous);
    }
    NearestSampling(const NearestSampling&) = delete;
    NearestSampling& operator=(const NearestSampling&) = delete;

private:
    // The texture currently bound to this target on the active unit; a 2D and a rectangle binding
    // exist side by side on one unit, so the query has to match the target. Any target other than
    // GL_TEXTURE_2D is taken to be a rectangle.
    GLuint bound() const
    {
        GLint name = 0;
        glGetIntegerv(target == GL_TEXTURE_2D ? GL_TEXTURE_BINDING_2D : GL_TEXTURE_BINDING_RECTANGLE_ARB, &name);
        return static_cast<GLuint>(name);
    }

    GLenum target;
    GLuint texture;
    GLint minFilter = GL_LINEAR;
    GLint magFilter = GL_LINEAR;
};

// GL reports a negative location both for an unknown name and for a uniform that the linker
// dropped because nothing uses it. Callers decide what that means: a missing offset is skipped, a
// missing sampler is an error.
int lookupLocation(const GLShaderProgram& program, const std::string& name)
{
    const GLint location = glGetUniformLocationARB(program.getHandle(), name.c_str());
    return location >= 0 ? location : -1;
}
} // namespace

// The base class is initialised before the body can reject a null program, hence the guarded
// counts of 0 in the initialiser list; the throw then follows as the first statement of the body.
PixelProcessorGPU::PixelProcessorGPU(const std::shared_ptr<PixelProcessor>& givenProgram, ImOpProcessFunc beginProcess,
                                     ImOpProcessFunc endProcess, void* processUserData, ImOpPreviewFunc beginPreview,
                                     ImOpPreviewFunc endPreview, void* previewUserData,
                                     std::shared_ptr<ImOpTiledImageDriver> tiledImageDriver,
                                     std::shared_ptr<GLFrameBufferCache> cache)
    : ImageOperatorGPU(givenProgram ? static_cast<unsigned>(givenProgram->getNumInputs()) : 0u,
                       givenProgram ? static_cast<unsigned>(givenProgram->getNumOutputs()) : 0u, beginProcess,
                       endProcess, processUserData, beginPreview, endPreview, previewUserData,
                       std::move(tiledImageDriver)),
      sourceProgram(givenProgram)
{
    if (!sourceProgram) {
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "NULL pointer passed to ProcessingEngine::PixelProcessorGPU::PixelProcessorGPU");
    }
    const unsigned numInputs = getNumInputs();
    samplerLocations.assign(numInputs, -1);
    offsetLocations.assign(numInputs, -1);
    lastInputSizes.assign(numInputs, {0u, 0u});

    // The GLEW extension flags read further down are only filled in by initialising GLEW, so this
    // has to come before the choice of rectangle textures.
    GlewInit();

    frameBufferCache = cache ? std::move(cache) : GLFrameBufferCache::getInstance();
    if (!frameBufferCache) {
        throw Exception(ET_OUT_OF_MEMORY, "");
    }
    frameBufferContext = frameBufferCache->createContext();

    // The same test by which `ImageGPU` picks its texture target, so that the
    // samplers match the textures they are given.
    setRectangleTextures(GLEW_ARB_texture_rectangle || GLEW_EXT_texture_rectangle || GLEW_NV_texture_rectangle);

    for (unsigned i = 0; i < numInputs; ++i) {
        const auto descriptor = sourceProgram->getInputDescriptor(static_cast<int>(i));
        setSocketType(1, i, descriptor->getDataTypeDescriptor(), descriptor->getDeclaredName().c_str());
    }
    for (unsigned j = 0; j < getNumOutputs(); ++j) {
        const auto descriptor = sourceProgram->getOutputDescriptor(static_cast<int>(j));
        setSocketType(2, j, descriptor->getDataTypeDescriptor(), descriptor->getDeclaredName().c_str());
    }

    bool keepSource = false;
    // Besides returning a program, this call receives the freeze records, the extra uniforms and
    // the keep-source flag to fill in. A null result means that the client's own program is used
    // as it is.
    reworkedProgram = PixelProcessorGPUWorkarounds::getInstance()->reworkPixelProcessor(sourceProgram, freezeRecords,
                                                                                        extraUniforms, keepSource);
    const PixelProcessor& usedProgram = reworkedProgram ? *reworkedProgram : *sourceProgram;

    std::string source;
    program = generateShaderSource(usedProgram, freezeRecords, extraUniforms, keepSource ? &source : nullptr);
    // Whether keptSource holds a value later selects the path in processWindowGPU: with it, frozen
    // values are compared and may cause a relink; without it, only the extra uniforms are updated.
    if (keepSource) {
        keptSource = std::move(source);
    }
    if (!program) {
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Could not create a GLSL Shader program");
    }
    if (isEmulatedInSoftware(program->getLog())) {
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Shader would be emulated in software");
    }

    // Needs the linked program, and creates the parameters from the program actually compiled, so
    // that index k means the same uniform here, in the freeze records and in the rework loop
    // below.
    createGPUUniformParameters(usedProgram);
    if (auto rework = std::dynamic_pointer_cast<PixelProcessorRework>(reworkedProgram)) {
        // The rework's loop calculators read the values the application
        // writes from now on.
        UniformParameterList& parameters = uniformParameterList();
        for (int k = 0; k < rework->getNumUniformParameters() && k < static_cast<int>(parameters.size()); ++k) {
            if (auto gpu = std::dynamic_pointer_cast<PPUniformParameterGPU>(parameters[static_cast<size_t>(k)])) {
                rework->replaceUniformParameter(rework->getUniformParameter(k), gpu, true);
            }
        }
    }
    if (keptSource) {
        // The baseline for the comparison in rewriteKeptSource. It is taken once the uniform
        // parameters exist and while they still hold the values they were created with, so an
        // unchanged first render causes no second link.
        keptLiterals = frozenLiterals();
    }
    attachLinkedProgram();
}

PixelProcessorGPU::~PixelProcessorGPU() = default;

// A plain, case-sensitive substring search; an empty log gives false.
bool PixelProcessorGPU::isEmulatedInSoftware(const std::string& linkLog)
{
    return linkLog.find("software") != std::string::npos;
}

std::shared_ptr<GLShaderProgram> PixelProcessorGPU::compileProgram(const std::string& fragmentSource)
{
    auto linked = std::make_shared<GLShaderProgram>();
    linked->attachVertexShader(std::make_unique<GLVertexShader>(GLShaderProgram::kDefaultVertexShaderSource));
    linked->attachFragmentShader(std::make_unique<GLFragmentShader>(fragmentSource.c_str()));
    glLinkProgramARB(linked->getHandle());
    // Starting at 0 makes a status query that writes nothing count as a failed link.
    GLint status = 0;
    glGetObjectParameterivARB(linked->getHandle(), GL_OBJECT_LINK_STATUS_ARB, &status);
    if (status == 0) {
        throw PixelProcessorException(PPE_COMPILATION_FAILED, linked->getLog());
    }
    return linked;
}

std::shared_ptr<GLShaderProgram> PixelProcessorGPU::generateShaderSource(
    const PixelProcessor& sourceOf, const std::vector<std::shared_ptr<PPUniformFreezeInfo>>& records,
    const std::vector<std::shared_ptr<PPExtraUniformParameterGPU>>& extras, std::string* kept)
{
    // The copy is taken before compiling, so it is character for character the text that the
    // driver gets. The start and end positions of frozen literals are offsets into this text.
    std::string text = generateShaderText(sourceOf, records, extras);
    if (kept) {
        *kept = text;
    }
    return compileProgram(text);
}

void PixelProcessorGPU::createGPUUniformParameters(const PixelProcessor& usedProgram)
{
    UniformParameterList& parameters = uniformParameterList();
    for (int k = 0; k < usedProgram.getNumUniformParameters(); ++k) {
        // Uniforms beyond the end of the records get a null record, which also covers a program
        // that was not reworked and has no records at all.
        const PPUniformFreezeInfo* record =
            k < static_cast<int>(freezeRecords.size()) ? freezeRecords[static_cast<size_t>(k)].get() : nullptr;
        parameters.push_back(PPUniformParameterGPU::create(*usedProgram.getUniformParameter(k), *program, record));
    }
}

// Runs after each link, in the constructor and after a rewritten source. Marking everything
// changed is what makes uploadUniforms send values that the previous program already had. Sampler
// names come from the client's program even when a rework was compiled, so a rework that renamed a
// sampler would end in the exception of lookupSamplerLocations.
void PixelProcessorGPU::attachLinkedProgram()
{
    // Locations belong to one program object, and a new one holds zeros
    // until every value is sent again.
    for (const auto& parameter : uniformParameterList()) {
        if (auto* gpu = dynamic_cast<PPUniformParameterGPU*>(parameter.get())) {
            gpu->setLocation(lookupLocation(*program, gpu->getName()));
            gpu->markChanged();
        }
    }
    for (const auto& extra : extraUniforms) {
        extra->setLocation(lookupLocation(*program, extra->getName()));
        extra->markChanged();
    }
    // glUniform calls act on the program in use, so this has to precede the upload and the sampler
    // set-up; the plain location lookups above name their program explicitly and do not need it.
    ProgramUse use(*program);
    uploadUniforms();
    lookupOffsetLocations();
    lookupSamplerLocations(*sourceProgram);
}

void PixelProcessorGPU::uploadUniforms()
{
    for (const auto& parameter : uniformParameterList()) {
        if (auto* gpu = dynamic_cast<PPUniformParameterGPU*>(parameter.get())) {
            gpu->upload();
        }
    }
    for (const auto& extra : extraUniforms) {
        extra->upload();
    }
}

void PixelProcessorGPU::lookupOffsetLocations()
{
    for (unsigned i = 0; i < offsetLocations.size(); ++i) {
        offsetLocations[i] =
            usesRectangleTextures() ? -1 : lookupLocation(*program, "input" + std::to_string(i) + "offset");
    }
}

void PixelProcessorGPU::lookupSamplerLocations(const PixelProcessor& samplerProgram)
{
    for (unsigned i = 0; i < samplerLocations.size(); ++i) {
        const auto descriptor = samplerProgram.getInputDescriptor(static_cast<int>(i));
        const int location = lookupLocation(*program, descriptor->getName());
        if (location < 0) {
            throw PixelProcessorException(PPE_COMPILATION_FAILED,
                                          "Could not find uniform sampler2D called " + descriptor->getName() +
                                              " (input: " + descriptor->getDeclaredName() + ")");
        }
        // Sampler i reads texture unit i from here on; processWindowGPU binds input i to the same
        // unit.
        glUniform1iARB(location, static_cast<GLint>(i));
        samplerLocations[i] = location;
        // No checked image needs to have size 0 by 0 for this to work: it is a marker that makes
        // the next refreshSamplerUnits treat a sized input as changed, since a new program has had
        // no refresh yet.
        lastInputSizes[i] = {0u, 0u};
    }
}

void PixelProcessorGPU::setInputOffsets(ImageGPU** inputs)
{
    if (usesRectangleTextures()) {
        return;
    }
    for (unsigned i = 0; i < offsetLocations.size(); ++i) {
        if (offsetLocations[i] < 0) {
            continue;
        }
        if (!inputs || !inputs[i]) {
            fail(kMissingInputs);
        }
        // The offset is the distance of one texel in the texture's own coordinates. 2D textures
        // run from 0 to 1, so a 256 x 128 input gets (0.00390625, 0.0078125); rectangle textures
        // are addressed in texels, so the step is 1.
        if (inputs[i]->getTarget() == GL_TEXTURE_2D) {
            glUniform2fARB(offsetLocations[i], 1.0f / static_cast<float>(inputs[i]->getWidth()),
                           1.0f / static_cast<float>(inputs[i]->getHeight()));
        } else {
            glUniform2fARB(offsetLocations[i], 1.0f, 1.0f);
        }
    }
}

// Dereferences each input without a check; both callers run requireImages first. With sizes
// unchanged it sends nothing.
void PixelProcessorGPU::refreshSamplerUnits(Image** inputs)
{
    for (unsigned i = 0; i < samplerLocations.size(); ++i) {
        const std::pair<unsigned, unsigned> size{inputs[i]->getWidth(), inputs[i]->getHeight()};
        if (size == lastInputSizes[i]) {
            continue;
        }
        lastInputSizes[i] = size;
        // Some drivers keep a sampler's texture set-up from before the input
        // changed size until the sampler's unit changes: it is moved away and
        // back.
        glUniform1iARB(samplerLocations[i], i == 0 ? 1 : static_cast<GLint>(i) - 1);
        glUniform1iARB(samplerLocations[i], static_cast<GLint>(i));
    }
}

// Copies the text between literals from the kept source and puts each new text in place of the old
// range. With "a=1.0;" and the literal {2, 5, "2.5"}, it appends "a=", then "2.5", then ";" from
// position 5. A new text may be longer or shorter than the old one, because positions refer to the
// kept source and not to the result.
std::string PixelProcessorGPU::spliceFrozenLiterals(const std::string& kept, const std::vector<FrozenLiteral>& literals)
{
    const auto size = static_cast<std::streamoff>(kept.size());
    std::string result;
    result.reserve(kept.size());
    std::streamoff position = 0;
    for (const FrozenLiteral& literal : literals) {
        // These tests keep the unsigned casts below from seeing a negative length or a position
        // past the end. Adjacent literals, where one starts exactly at the previous end, are
        // allowed.
        if (literal.start < position || literal.end < literal.start || literal.end > size) {
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, "String stream position inversion. This should never "
                                                             "happen.");
        }
        result.append(kept, static_cast<size_t>(position), static_cast<size_t>(literal.start - position));
        result += literal.text;
        position = literal.end;
    }
    // At this point the position is at most the source's size, so the append is in range and adds
    // nothing when the last literal ended the text.
    result.append(kept, static_cast<size_t>(position), std::string::npos);
    return result;
}

// Formats the current values with the generator's own constant writer. The order is fixed,
// operator uniforms and then extra ones, because rewriteKeptSource compares by index and
// spliceFrozenLiterals demands ascending positions.
std::vector<PixelProcessorGPU::FrozenLiteral> PixelProcessorGPU::frozenLiterals()
{
    std::vector<FrozenLiteral> literals;
    auto addLiteral = [&](const PPUniformParameterGPU& uniform) {
        const PPUniformFreezeInfo& info = uniform.getFreezeInfo();
        if (!info.frozen) {
            return;
        }
        std::ostringstream text;
        // GLSL needs a decimal point and no digit grouping, whatever global locale the application
        // has set.
        text.imbue(std::locale::classic());
        generateUniformConstantValue(text, uniform.getDataType(), uniform.getElementType(), uniform.getNumComponents(),
                                     uniform.getArrayLength(), uniform.getData());
        literals.push_back({info.literalStart, info.literalEnd, text.str()});
    };
    for (const auto& parameter : uniformParameterList()) {
        if (auto* gpu = dynamic_cast<PPUniformParameterGPU*>(parameter.get())) {
            addLiteral(*gpu);
        }
    }
    for (const auto& extra : extraUniforms) {
        addLiteral(*extra);
    }
    return literals;
}

std::optional<std::string> PixelProcessorGPU::rewriteKeptSource()
{
    if (!uniformParametersChanged()) {
        return std::nullopt;
    }
    for (const auto& extra : extraUniforms) {
        // Has to precede frozenLiterals, which reads the extra uniforms' data; the other way round
        // the source would get their previous values.
        extra->update(false);
    }
    // A new source is worth a new link only when a value written into it
    // changed: a merged nest's table or count, or a frozen uniform that bounds
    // a loop (the shader would otherwise keep looping to its first value).
    std::vector<FrozenLiteral> literals = frozenLiterals();
    bool differs = literals.size() != keptLiterals.size();
    // Only the texts are compared. If a frozen value goes from 4 to 6 the texts differ and a
    // relink follows; if the application writes 4 over 4, or changes only uniforms that are not
    // frozen, the linked program stays and uploads suffice.
    for (size_t i = 0; !differs && i < literals.size(); ++i) {
        differs = literals[i].text != keptLiterals[i].text;
    }
    if (!differs || literals.empty()) {
        return std::nullopt;
    }
    keptLiterals = literals;
    // Splices into the first kept source each time, not into the last result, since the stored
    // positions fit only that text.
    return spliceFrozenLiterals(*keptSource, literals);
}

void PixelProcessorGPU::processWindow(int sourceX, int sourceY, int width, int height, int destX, int destY,
                                      Image** inputs, Image** outputs)
{
    try {
        ImageOperatorGPU::processWindow(sourceX, sourceY, width, height, destX, destY, inputs, outputs);
    } catch (const OperatorException& failure) {
        // The walk's refusal of multi-tile images without a driver layout is
        // reported in this operator's own words.
        if (failure.getDetails() == kRandomAccessTiles) {
            fail("ProcessingEngine::PixelProcessorGPU::processWindow can't process random access tiled images yet.");
        }
        throw;
    }
}

void PixelProcessorGPU::processWindowGPUOffsets(const int* sourceX, const int* sourceY, int width, int height,
                                                int destX, int destY, ImageGPU** inputs, ImageGPU** outputs)
{
    // Only the first element of each array is used. Without inputs or without origin arrays the
    // origin becomes (0, 0), and a lack of inputs is then reported by processWindowGPU.
    const bool haveOrigin = getNumInputs() > 0 && sourceX && sourceY;
    processWindowGPU(haveOrigin ? sourceX[0] : 0, haveOrigin ? sourceY[0] : 0, width, height, destX, destY, inputs,
                     outputs);
}

void PixelProcessorGPU::processWindowGPU(int sourceX, int sourceY, int width, int height, int destX, int destY,
                                         ImageGPU** inputs, ImageGPU** outputs)
{
    const unsigned numInputs = getNumInputs();
    const unsigned numOutputs = getNumOutputs();
    requireImages(inputs, numInputs, kMissingInputs);
    requireImages(outputs, numOutputs, kMissingOutputs);
    if (numInputs == 0 || numOutputs == 0) {
        // Nothing to draw from or into: the draw is input 0 rendered into
        // output 0.
        fail(numInputs == 0 ? kMissingInputs : kMissingOutputs);
    }

    // Comes before the begin callback and before any scope object, so a failed link leaves no GL
    // state to unwind. Values that the callback writes still reach this draw through
    // uploadUniforms below, but values frozen into the source are not looked at again until the
    // next render.
    if (keptSource) {
        if (std::optional<std::string> rewritten = rewriteKeptSource()) {
            program = compileProgram(*rewritten);
            attachLinkedProgram();
        }
        if (isEmulatedInSoftware(program->getLog())) {
            throw PixelProcessorException(PPE_COMPILATION_FAILED, "Shader would be emulated in software");
        }
    } else {
        for (const auto& extra : extraUniforms) {
            extra->update(false);
        }
    }

    ImOpSocketArray<Image*> inputImages(inputs, numInputs);
    ImOpSocketArray<Image*> outputImages(outputs, numOutputs);

    if (ImOpProcessFunc begin = getBeginProcessFunc()) {
        begin(this, inputImages.data(), outputImages.data(), uniformParameterList(), getProcessUserData());
    }
    {
        // Only output 0 is drawn into and sets the frame buffer's size; further outputs are just
        // handed to the callbacks. The block's locals are destroyed in reverse order at its
        // closing brace: texture bindings, filters, program use, fixed-function state, write
        // handle, frame buffer. The end callback therefore runs with all of them released.
        ImageGPU& target = *outputs[0];
        const std::shared_ptr<GLFrameBuffer> frameBuffer = frameBufferCache->getFrameBuffer(
            GL_RGBA, static_cast<int>(target.getWidth()), static_cast<int>(target.getHeight()), frameBufferContext);
        GLFrameBufferUseHandle draw(*frameBuffer);
        ImageGPUWriteHandle write(target);
        write.attachToFrameBuffer(&draw);
        RenderStateScope state;
        ProgramUse use(*program);
        // This step and the two after it set uniforms of the program in use, so they need the
        // scope opened above and have to finish before the draw.
        refreshSamplerUnits(inputImages.data());
        uploadUniforms();
        setInputOffsets(inputs);

        // Declared before the bound handles so that it outlives them: the filters are given back
        // only after the other inputs have been released.
        ImOpSocketArray<std::unique_ptr<NearestSampling>> sampling(numInputs);
        for (unsigned i = 0; i < numInputs; ++i) {
            sampling[i] = std::make_unique<NearestSampling>(*inputs[i]);
        }
        // Input 0 brings its own texture to unit 0 as it draws; every other
        // input is bound to its sampler's unit for the draw.
        ImOpSocketArray<std::unique_ptr<ImageGPUUseHandle>> bound(numInputs);
        for (unsigned i = 1; i < numInputs; ++i) {
            bound[i] = std::make_unique<ImageGPUUseHandle>(*inputs[i]);
            bound[i]->bindTexture(GL_TEXTURE0 + i);
        }
        // Binding the other inputs works on higher units, so unit 0, which sampler 0 reads, is
        // made active again for the draw.
        glActiveTexture(GL_TEXTURE0);
        inputs[0]->drawGL(sourceX, sourceY, width, height, destX, destY, 1.0);
    }
    if (ImOpProcessFunc end = getEndProcessFunc()) {
        end(this, inputImages.data(), outputImages.data(), uniformParameterList(), getProcessUserData());
    }
}

void PixelProcessorGPU::processWindowMip(int /*x*/, int /*y*/, int level, int /*width*/, int /*height*/, int /*destX*/,
                                         int /*destY*/, MipMappedImage** inputs, MipMappedImage** outputs,
                                         bool /*fast*/)
{
    // Checked before the images and before the scale is derived; a level of -1 would make the
    // divisor below 0.
    if (level < 0 || level > 30) {
        fail("Invalid mip level passed to one of an operator's processing methods");
    }
    const unsigned numInputs = getNumInputs();
    const unsigned numOutputs = getNumOutputs();
    // Unlike the render, this path accepts an operator with no inputs or no outputs, because
    // nothing here reads input 0 or output 0.
    requireImages(inputs, numInputs, kMissingInputs);
    requireImages(outputs, numOutputs, kMissingOutputs);
    ImOpSocketArray<Image*> inputImages(inputs, numInputs);
    ImOpSocketArray<Image*> outputImages(outputs, numOutputs);

    // Level 0 gives 1, level 1 gives 0.5 and level 3 gives 0.25. The 1.0 keeps the division in
    // floating point.
    const double scale = 1.0 / (level + 1.0);
    if (ImOpPreviewFunc begin = getBeginPreviewFunc()) {
        begin(this, inputImages.data(), outputImages.data(), scale, uniformParameterList(), getPreviewUserData());
    }
    {
        // Follows the begin callback so that values written there are uploaded. The program is out
        // of use again before the end callback runs, but uniform values are kept in the program
        // object and remain for its next use.
        ProgramUse use(*program);
        refreshSamplerUnits(inputImages.data());
        uploadUniforms();
    }
    if (ImOpPreviewFunc end = getEndPreviewFunc()) {
        end(this, inputImages.data(), outputImages.data(), scale, uniformParameterList(), getPreviewUserData());
    }
}
} // namespace ProcessingEngine
