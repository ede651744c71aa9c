#pragma once

#include "GUI/display/IDPPictureStyle.h"

#include <GL/glew.h>

#include <functional>
#include <memory>
#include <string>

namespace ProcessingEngine
{
class GLShaderProgram;
}

namespace GUI
{

/// The fragment program the display draws a picture with: the picture over
/// the checkerboard of an `IDPPictureStyle` where it is transparent (the
/// result is opaque), read at its pixels' centres when the style says its
/// pixels land on whole window pixels, times a brightness.
///
/// The program also lends its GLSL to the see-through window's programs
/// (`sharedSource`): the uniforms `checkerOrigin` (vec2), `checkSize` and
/// `wholePixels` (floats), a function `pictureCoord` that turns the texture
/// coordinate of a fragment into the one to read at, and `overChecks`, which
/// puts a texel over the checkerboard at that fragment.
///
/// Owned by the renderer or preview that draws with it; built at its first
/// use and deleted with it, with an OpenGL context of the program's shared
/// group current. GUI thread only.
class IDPPictureProgram
{
public:
    /// Locations of the style's uniforms in a linked program.
    struct StyleUniforms
    {
        GLint checkerOrigin = -1;
        GLint checkSize = -1;
        GLint wholePixels = -1;
    };

    IDPPictureProgram();
    ~IDPPictureProgram();
    IDPPictureProgram(const IDPPictureProgram&) = delete;
    IDPPictureProgram& operator=(const IDPPictureProgram&) = delete;

    /// The shared declarations and functions, for rectangle or 2D textures
    /// (2D ones are read as they are: their coordinates are not texels).
    static std::string sharedSource(bool rectangleTextures);
    /// The whole fragment source of the picture program.
    static std::string pictureSource(bool rectangleTextures);

    /// The style's uniforms of `program`; throws `Exception` when the
    /// checkerboard's are missing (`wholePixels` may be, for 2D textures).
    static StyleUniforms findStyleUniforms(GLhandleARB program, const std::string& log);
    /// Sets them on the program in use.
    static void setStyleUniforms(const StyleUniforms& uniforms, const IDPPictureStyle& style);

    /// Runs `drawing` (draws of images through the fixed-function texturing
    /// of texture unit 0) with the program active and set to `style` and
    /// `brightness`. Copies the drawing makes on the way (tile borders, mip
    /// levels) run without it, as every copy of the engine does. Without GLSL
    /// the drawing runs as it is (the stored colour under transparent pixels
    /// shows). A program that fails to build throws once; the drawings after
    /// it run without it.
    void draw(const IDPPictureStyle& style, float brightness, const std::function<void()>& drawing);

    /// Whether the program is built and used.
    bool isBuilt() const { return program != nullptr; }

private:
    bool prepare();

    std::unique_ptr<ProcessingEngine::GLShaderProgram> program;
    GLint picture = -1;
    GLint brightness = -1;
    StyleUniforms styleUniforms;
    /// No GLSL, or a build that failed: draw without the program.
    bool unavailable = false;
};

} // namespace GUI
