/*
 * Builds a fragment program from GLSL text on the first draw and runs the caller's drawing with it
 * active. The text comes in a rectangle and a 2D variant, which must match the kind of texture the
 * pictures use. Each draw goes through prepare, which either has a finished program or reports
 * that there is none, in which case the drawing runs plain. Uniform locations are looked up once
 * after the build and their values are set again at each draw.
 */
#include "GUI/display/wx/IDPPictureProgram.h"

#include "foundation/Exception.h"
#include "foundation/GLShader.h"
#include "foundation/GLShaderProgram.h"
#include "foundation/ImageGPU.h"

namespace GUI
{
namespace
{
/// A grey of 0..255 as a GLSL float expression, free of the locale's
/// decimal separator.
std::string greyExpression(int grey)
{
    // The added .0 makes both operands floats: 128 becomes (128.0 / 255.0).
    return "(" + std::to_string(grey) + ".0 / 255.0)";
}
} // namespace

IDPPictureProgram::IDPPictureProgram() = default;

IDPPictureProgram::~IDPPictureProgram() = default;

std::string IDPPictureProgram::sharedSource(bool rectangleTextures)
{
    // In the rectangle variant with wholePixels set, a coordinate of 7.3 is read at 7.5, the
    // centre of texel 7.
    std::string text = "uniform vec2 checkerOrigin;\n"
                       "uniform float checkSize;\n"
                       "uniform float wholePixels;\n"
                       "vec2 pictureCoord(vec2 st)\n"
                       "{\n";
    // Rectangle textures count in texels: a texel's centre is a whole
    // coordinate plus a half. Reading there, not between two texels, keeps
    // a pixel of the picture from taking on its neighbours' colours.
    if (rectangleTextures)
        text += "    return wholePixels > 0.5 ? floor(st) + 0.5 : st;\n";
    else
        text += "    return st;\n";
    // With the origin at 0 and a check size of 8, the fragment at (20.5, 3.5) lies in cell (2, 0),
    // whose even sum gives the light grey; at (12.5, 3.5) the cell is (1, 0) and dark. GLSL's mod
    // rounds down, so the pattern also alternates properly left of and below the origin.
    text += "}\n"
            "vec3 overChecks(vec4 texel)\n"
            "{\n"
            "    vec2 cell = floor((gl_FragCoord.xy - checkerOrigin) / checkSize);\n"
            "    float grey = mod(cell.x + cell.y, 2.0) < 0.5 ? " +
            greyExpression(IDPPictureStyle::kLightCheck) + " : " + greyExpression(IDPPictureStyle::kDarkCheck) +
            ";\n"
            "    return mix(vec3(grey), texel.rgb, clamp(texel.a, 0.0, 1.0));\n"
            "}\n";
    return text;
}

std::string IDPPictureProgram::pictureSource(bool rectangleTextures)
{
    const std::string sampler = rectangleTextures ? "sampler2DRect" : "sampler2D";
    const std::string lookup = rectangleTextures ? "texture2DRect" : "texture2D";
    return "uniform " + sampler + " picture;\n" + "uniform float brightness;\n" + sharedSource(rectangleTextures) +
           "void main()\n"
           "{\n"
           "    vec4 texel = " +
           lookup +
           "(picture, pictureCoord(gl_TexCoord[0].st));\n"
           "    gl_FragColor = vec4(overChecks(texel) * brightness, 1.0);\n"
           "}\n";
}

IDPPictureProgram::StyleUniforms IDPPictureProgram::findStyleUniforms(GLhandleARB handle, const std::string& log)
{
    StyleUniforms found;
    found.checkerOrigin = glGetUniformLocationARB(handle, "checkerOrigin");
    found.checkSize = glGetUniformLocationARB(handle, "checkSize");
    found.wholePixels = glGetUniformLocationARB(handle, "wholePixels");
    // wholePixels is left out of this test because the 2D source declares it without reading it,
    // and a linker may drop such a uniform and report -1.
    if (found.checkerOrigin == -1 || found.checkSize == -1)
        throw Exception("An unknown error occurred",
                        "Error: Could not obtain the checkerboard's GLSL uniform variables. Log: \n" + log);
    return found;
}

void IDPPictureProgram::setStyleUniforms(const StyleUniforms& uniforms, const IDPPictureStyle& style)
{
    // These calls act on the program in use, so beginUse has to come first.
    glUniform2fARB(uniforms.checkerOrigin, static_cast<float>(style.checkerOriginX),
                   static_cast<float>(style.checkerOriginY));
    glUniform1fARB(uniforms.checkSize, static_cast<float>(style.checkSize));
    if (uniforms.wholePixels != -1)
        glUniform1fARB(uniforms.wholePixels, style.wholePixels ? 1.0f : 0.0f);
}

bool IDPPictureProgram::prepare()
{
    if (program)
        return true;
    if (unavailable)
        return false;
    if (!ProcessingEngine::isGLSLAvailable()) {
        unavailable = true;
        return false;
    }
    // Set before building: a build that throws is not tried at every paint.
    unavailable = true;
    // The sampler type in the source depends on the texture target, so the engine is asked which
    // one it chooses, here for a 1 x 1 size.
    const bool rectangles =
        ProcessingEngine::ImageGPU::chooseTextureTarget(1, 1) == static_cast<GLenum>(GL_TEXTURE_RECTANGLE_ARB);
    auto built = std::make_unique<ProcessingEngine::GLShaderProgram>(pictureSource(rectangles).c_str());
    const GLhandleARB handle = built->getHandle();
    picture = glGetUniformLocationARB(handle, "picture");
    brightness = glGetUniformLocationARB(handle, "brightness");
    if (picture == -1 || brightness == -1)
        throw Exception("An unknown error occurred",
                        "Error: Could not obtain the picture's GLSL uniform variables. Log: \n" + built->getLog());
    styleUniforms = findStyleUniforms(handle, built->getLog());
    // The program is stored only after every required uniform was found. A throw before this point
    // leaves it null with unavailable still true, so later calls return false without building
    // again.
    program = std::move(built);
    unavailable = false;
    return true;
}

void IDPPictureProgram::draw(const IDPPictureStyle& style, float colourScale, const std::function<void()>& drawing)
{
    if (!prepare()) {
        drawing();
        return;
    }
    program->beginUse();
    try {
        // The value is the number of the texture unit, not the name of a texture.
        glUniform1iARB(picture, 0);
        glUniform1fARB(brightness, colourScale);
        setStyleUniforms(styleUniforms, style);
        drawing();
    } catch (...) {
        // The program is also released when the drawing throws; otherwise it would stay active for
        // whatever is drawn next.
        program->endUse();
        throw;
    }
    program->endUse();
}

} // namespace GUI
