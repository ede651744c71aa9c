#include "engine/pixelprocessor/PixelProcessorGPUWorkarounds.h"

#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorGPU.h"
#include "foundation/GLShader.h"
#include "foundation/GLShaderProgram.h"

#include <GL/glew.h>

namespace ProcessingEngine
{
namespace
{
std::shared_ptr<PixelProcessorGPUWorkarounds>& instanceSlot()
{
    static std::shared_ptr<PixelProcessorGPUWorkarounds> instance;
    return instance;
}
} // namespace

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

PixelProcessorGPUWorkarounds::PixelProcessorGPUWorkarounds(bool uniformLoopsUnsupported,
                                                           bool nestedLoopsUnsupported)
    : uniformLoopsUnsupported(uniformLoopsUnsupported), nestedLoopsUnsupported(nestedLoopsUnsupported)
{
}

PixelProcessorGPUWorkarounds::~PixelProcessorGPUWorkarounds() = default;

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

bool PixelProcessorGPUWorkarounds::probeShader(const char* fragmentSource)
{
    GLShaderProgram program;
    program.attachVertexShader(std::make_unique<GLVertexShader>(GLShaderProgram::kDefaultVertexShaderSource));
    program.attachFragmentShader(std::make_unique<GLFragmentShader>(fragmentSource));
    glLinkProgramARB(program.getHandle());
    GLint status = 0;
    glGetObjectParameterivARB(program.getHandle(), GL_OBJECT_LINK_STATUS_ARB, &status);
    return status != 0 && !PixelProcessorGPU::isEmulatedInSoftware(program.getLog());
}

void PixelProcessorGPUWorkarounds::collectForLoops(const PPCodeBlock& block,
                                                   std::vector<std::shared_ptr<PPForLoop>>& loops)
{
    for (const auto& operation : block.getOperations()) {
        auto inner = std::dynamic_pointer_cast<PPCodeBlock>(operation);
        if (!inner) {
            continue;
        }
        if (auto loop = std::dynamic_pointer_cast<PPForLoop>(inner)) {
            loops.push_back(loop);
        }
        collectForLoops(*inner, loops);
    }
}

std::shared_ptr<PixelProcessor> PixelProcessorGPUWorkarounds::reworkPixelProcessor(
    const std::shared_ptr<PixelProcessor>& program, std::vector<std::shared_ptr<PPUniformFreezeInfo>>& /*freezeRecords*/,
    std::vector<std::shared_ptr<PPExtraUniformParameterGPU>>& /*extraUniforms*/, bool& /*keepSource*/)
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
    throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                  "ProcessingEngine::PixelProcessorGPUWorkarounds::reworkPixelProcessor is not "
                                  "available: this driver needs loops rewritten, which is not part of this build yet");
}
} // namespace ProcessingEngine
