/*
 * Draws two picture layers in one window: the display mode's layer over the whole of it and the
 * previous mode's layer in a circle around a movable centre. The setters store a value and tell
 * the listeners a change code; the next draw uses what is stored. A draw finds its clip rectangle,
 * has the fragment programs built if the circle meets it, splits the area into pieces and draws
 * each with a program or plainly. Programs belong to one renderer, but the switch that stops their
 * building is shared by the whole process.
 */
#include "GUI/display/wx/IDPWindowRenderer.h"

#include "GUI/display/wx/IDPPictureProgram.h"
#include "GUI/display/wx/IDPWindowRendererCP.h"
#include "GUI/display/wx/ImageDisplayPanel.h"
#include "GUI/display/IDPSeeThroughLayout.h"
#include "foundation/Exception.h"
#include "foundation/GLAttribScope.h"
#include "foundation/GLShader.h"
#include "foundation/GLShaderProgram.h"
#include "foundation/Image.h"
#include "foundation/ImageGPU.h"
#include "foundation/MipMappedImage.h"
#include "foundation/MultiTexture.h"
#include "foundation/MultiTextureExtra.h"

#include <new>
#include <vector>

namespace GUI
{
namespace
{
// Returned by reference so that the getter, the setter and the build code work on one variable. It
// stops further builds; a program that a renderer already holds stays in use when the flag turns
// false.
bool& shadersUsableFlag()
{
    static bool usable = true;
    return usable;
}

/// The part both programs share: the picture's uniforms and functions, and
/// the weight of the outside layer at this fragment, 0 inside radius -
/// fadeLength / 2, 1 beyond radius + fadeLength / 2.
std::string programHead(bool rectangleTextures, bool twoImages)
{
    // The sampler type has to agree with the texture target the layers are uploaded to, and
    // rectangle textures are addressed in texels instead of 0 to 1.
    const std::string sampler = rectangleTextures ? "sampler2DRect" : "sampler2D";
    std::string text = "uniform " + sampler + " inputImage1;\n";
    if (twoImages)
        text += "uniform " + sampler + " inputImage2;\n";
    // With radius 100 and fadeLength 10 the weight is 0 up to a distance of 95, 0.25 at 97.5, 0.5
    // at 100 and 1 from 105 on. The text ends inside main, so each caller has to append the
    // gl_FragColor line and the closing brace.
    text += "uniform vec2 centre;\n"
            "uniform float radius;\n"
            "uniform float fadeLength;\n" +
            IDPPictureProgram::sharedSource(rectangleTextures) +
            "void main()\n"
            "{\n"
            "    float dist = distance(centre, gl_FragCoord.st);\n"
            "    float weight = clamp((dist - (radius - fadeLength / 2.0)) / fadeLength, 0.0, 1.0);\n"
            "    vec2 at = pictureCoord(gl_TexCoord[0].st);\n";
    return text;
}

/// A layer's texel at the fragment, over the checkerboard.
std::string lookup(bool rectangleTextures, const char* sampler)
{
    // For 2D textures and inputImage1 this gives "overChecks(texture2D(inputImage1, at))"; the
    // variable "at" is the one programHead declares in main.
    return std::string("overChecks(") + (rectangleTextures ? "texture2DRect(" : "texture2D(") + sampler + ", at))";
}

bool usesRectangleTextures()
{
    // Asks for the target of a 1 by 1 image and takes the answer for every layer, since a program
    // is built for one sampler type.
    return ProcessingEngine::ImageGPU::chooseTextureTarget(1, 1) == GL_TEXTURE_RECTANGLE_ARB;
}

std::shared_ptr<ProcessingEngine::Image> layerAt(const ImageDisplayPanelRenderer::Layers& layers, int index)
{
    // A mode is any int a caller passed to setDisplayMode, so it is checked here. The result is
    // null for an index outside the list as well as for an empty entry, and draw treats both as a
    // missing layer.
    if (index < 0 || index >= static_cast<int>(layers.size()))
        return nullptr;
    return layers[static_cast<std::size_t>(index)];
}
} // namespace

/// Activates the cross-fade program around one multi-texture draw: the
/// inside layer on unit 0, the outside layer on unit 1.
class CFShaderMultiTextureExtra : public ProcessingEngine::MultiTextureExtra
{
public:
    explicit CFShaderMultiTextureExtra(IDPWindowRenderer* renderer) : renderer(renderer) {}
    void preDraw(unsigned, unsigned, double, double) override
    {
        // Uniform calls act on the program in use, so beginUse has to come first. Centre, radius,
        // rim and style are not set here: setUniforms stored them in the program object just
        // before, and they survive the endUse in between.
        const auto& p = renderer->crossFade;
        p.program->beginUse();
        glUniform1iARB(p.inputImage1, 0);
        glUniform1iARB(p.inputImage2, 1);
    }
    void postDraw() override { renderer->crossFade.program->endUse(); }

private:
    IDPWindowRenderer* renderer; // the drawing renderer; lives on its stack
};

/// Activates the fade program around one draw of the outside layer alone.
class FIShaderMultiTextureExtra : public ProcessingEngine::MultiTextureExtra
{
public:
    explicit FIShaderMultiTextureExtra(IDPWindowRenderer* renderer) : renderer(renderer) {}
    void preDraw(unsigned, unsigned, double, double) override
    {
        // The outside layer is the single image of this draw, so it sits on unit 0 and is read
        // through inputImage1, which in the cross-fade program stands for the inside layer.
        const auto& p = renderer->fade;
        p.program->beginUse();
        glUniform1iARB(p.inputImage1, 0);
    }
    void postDraw() override { renderer->fade.program->endUse(); }

private:
    IDPWindowRenderer* renderer; // the drawing renderer; lives on its stack
};

// The two-image multi-texture is made at once, the one-image version at the first draw that needs
// it. The gesture layer receives a plain pointer to this renderer, so that pointer keeps nothing
// alive.
IDPWindowRenderer::IDPWindowRenderer() : multiTexture(std::make_unique<ProcessingEngine::MultiTexture>(2))
{
    try {
        gestureLayer = std::make_shared<IDPWRGestureGUILayer>(this);
    } catch (const std::bad_alloc&) {
        throw Exception(ET_OUT_OF_MEMORY, "Could not create mouse handler");
    }
}

IDPWindowRenderer::~IDPWindowRenderer()
{
    // While attached the panel holds the renderer, so it is detached here
    // already; the layer goes with the last holder.
    singleMultiTexture.reset();
    multiTexture.reset();
    fade.program.reset();
    crossFade.program.reset();
}

bool IDPWindowRenderer::areShadersUsable()
{
    return shadersUsableFlag();
}

void IDPWindowRenderer::setShadersUsable(bool usable)
{
    shadersUsableFlag() = usable;
}

std::string IDPWindowRenderer::crossFadeSource(bool rectangleTextures)
{
    // Each layer over the checkerboard first, so that the rim blends what
    // each shows.
    return programHead(rectangleTextures, true) + "    gl_FragColor = vec4(weight * " +
           lookup(rectangleTextures, "inputImage2") + " + (1.0 - weight) * " +
           lookup(rectangleTextures, "inputImage1") + ", 1.0);\n}\n";
}

std::string IDPWindowRenderer::fadeSource(bool rectangleTextures)
{
    // There is no second layer to blend with, so the outside layer is multiplied by its weight and
    // runs to black towards the centre: half brightness at the radius itself, black inside the
    // rim.
    return programHead(rectangleTextures, false) + "    gl_FragColor = vec4(weight * " +
           lookup(rectangleTextures, "inputImage1") + ", 1.0);\n}\n";
}

// ---- Changes

void IDPWindowRenderer::notify(int code)
{
    // The data pointer is this object as an IDPWindowRenderer. Because it travels as void*, a
    // listener has to cast it back to exactly that type; a cast to one of the bases could give a
    // wrong address.
    notifyListeners([this, code](IDPRendererUpdateListener& l) { l.rendererUpdated(this, code, this); });
}

void IDPWindowRenderer::setDisplayMode(int mode)
{
    // Ignoring the current mode keeps the two modes different, which they are from the start (0
    // and 1). Setting 1 gives outside 1 and inside 0, and setting 0 again swaps them back; without
    // the test a repeated call would put the same layer in both places.
    if (mode == displayMode)
        return;
    previousMode = displayMode;
    displayMode = mode;
    notify(WRC_DISPLAY_MODE);
}

void IDPWindowRenderer::setWindowCentre(float x, float y)
{
    // Unlike the radius, the centre is not multiplied by the pixel ratio later, and it is compared
    // with gl_FragCoord. It therefore has to arrive in device pixels with y counted upwards from
    // the bottom of the window.
    windowCentreX = x;
    windowCentreY = y;
    notify(WRC_WINDOW_MOVED);
}

void IDPWindowRenderer::setRadius(int radius)
{
    windowRadius = radius < 0 ? 0.0 : radius;
    notify(WRC_RADIUS);
}

void IDPWindowRenderer::showOverlays()
{
    // No change code is told from here. WRC_OVERLAYS goes out from overlaysEnabledChanged when the
    // panel reports the switch, so a switch made elsewhere reaches the listeners by the same path.
    if (panel && !panel->getOverlaysEnabled())
        panel->setOverlaysEnabled(true);
}

void IDPWindowRenderer::hideOverlays()
{
    if (panel && panel->getOverlaysEnabled())
        panel->setOverlaysEnabled(false);
}

void IDPWindowRenderer::overlaysEnabledChanged(ImageDisplayPanel*, bool)
{
    notify(WRC_OVERLAYS);
}

// ---- Panel

void IDPWindowRenderer::attachToPanel(ImageDisplayPanel* newPanel)
{
    if (!newPanel)
        throw Exception(ET_NULL_POINTER, "");
    // The check covers the panel already attached too, so attaching twice throws. Radius, centre,
    // pixel ratio and gesture layer exist once per renderer and can serve one panel at a time.
    if (panel)
        throw Exception("An unknown error occurred",
                        "IDPWindowRenderer can only be used by one display panel at a time.");
    panel = newPanel;
    panel->addGestureGUILayer(gestureLayer, true);
    panel->addUpdateListener(this, IDPU_OVERLAYS);
}

void IDPWindowRenderer::detachFromPanel(ImageDisplayPanel* oldPanel)
{
    if (!panel || oldPanel != panel)
        throw Exception(ET_INVALID_PARAMETERS, "");
    // Undoes attachToPanel in reverse order, and clears the pointer last because both calls need
    // it. A null pointer is what allows the next attachToPanel.
    panel->removeUpdateListener(this);
    panel->removeGestureGUILayer(gestureLayer);
    panel = nullptr;
}

IDPRendererControlPanel* IDPWindowRenderer::createControlPanel(wxWindow* parent)
{
    return new IDPWindowRendererCP(this, parent);
}

// ---- Programs

void IDPWindowRenderer::buildProgram(Program& target, const std::string& source, bool twoImages)
{
    // The old program is dropped only after the new source has been turned into a program object.
    // From there until the last line the target holds no program, so both an early return and a
    // throw leave it empty, which callers read as "draw without it".
    auto program = std::make_unique<ProcessingEngine::GLShaderProgram>(source.c_str());
    target.program.reset();
    const GLhandleARB handle = program->getHandle();
    glLinkProgramARB(handle);
    GLint status = 0;
    glGetObjectParameterivARB(handle, GL_OBJECT_LINK_STATUS_ARB, &status);
    // A driver that would run the program in software is no better than the
    // hard-edged square.
    if (status == 0 || program->getLog().find("software") != std::string::npos)
        return;
    Program built;
    built.inputImage1 = glGetUniformLocationARB(handle, "inputImage1");
    // A one-image program has no inputImage2. The 0 keeps the field from failing the test for -1
    // below, the value OpenGL returns for a uniform it does not find.
    built.inputImage2 = twoImages ? glGetUniformLocationARB(handle, "inputImage2") : 0;
    built.centre = glGetUniformLocationARB(handle, "centre");
    built.radius = glGetUniformLocationARB(handle, "radius");
    built.fadeLength = glGetUniformLocationARB(handle, "fadeLength");
    built.style = IDPPictureProgram::findStyleUniforms(handle, program->getLog());
    if (built.inputImage1 == -1 || built.inputImage2 == -1 || built.centre == -1 || built.radius == -1 ||
        built.fadeLength == -1) {
        std::vector<char> log(1000, '\0');
        program->writeLog(log.data(), static_cast<int>(log.size()));
        throw Exception("An unknown error occurred",
                        std::string("Error: Could not obtain GLSL uniform variables ") + ". Log: \n" + log.data());
    }
    // Samplers are bound to units 0 and 1 once here. The locations are gathered in a local Program
    // and moved to the target as the last step, so a program never appears there with only some of
    // its locations.
    program->beginUse();
    glUniform1iARB(built.inputImage1, 0);
    if (twoImages)
        glUniform1iARB(built.inputImage2, 1);
    program->endUse();
    built.program = std::move(program);
    target = std::move(built);
}

void IDPWindowRenderer::buildPrograms()
{
    if (!shadersUsableFlag())
        return;
    try {
        const bool rectangles = usesRectangleTextures();
        // Each program is built if it is not there yet. A build that gives none without throwing
        // leaves the decision to isGLSLAvailable: if that still says yes, the next draw that meets
        // the clip rectangle tries again.
        if (!crossFade.program) {
            buildProgram(crossFade, crossFadeSource(rectangles), true);
            if (!crossFade.program)
                shadersUsableFlag() = ProcessingEngine::isGLSLAvailable();
        }
        if (shadersUsableFlag() && !fade.program) {
            buildProgram(fade, fadeSource(rectangles), false);
            if (!fade.program)
                shadersUsableFlag() = ProcessingEngine::isGLSLAvailable();
        }
    } catch (const Exception& e) {
        // Every window renderer draws hard edges from now on.
        shadersUsableFlag() = false;
        throw Exception(e);
    }
}

void IDPWindowRenderer::setUniforms(const Program& target, bool twoImages)
{
    // Converts toolkit pixels to device pixels, the unit of gl_FragCoord: radius 100 and rim 10
    // become 200 and 20 at a pixel ratio of 2. The ratio is the one draw stored, so this belongs
    // inside a draw.
    target.program->beginUse();
    glUniform2fARB(target.centre, windowCentreX, windowCentreY);
    glUniform1fARB(target.radius, static_cast<float>(windowRadius * drawnPixelRatio));
    glUniform1fARB(target.fadeLength, static_cast<float>(fadeLength * drawnPixelRatio));
    IDPPictureProgram::setStyleUniforms(target.style, getPictureStyle());
    glUniform1iARB(target.inputImage1, 0);
    if (twoImages)
        glUniform1iARB(target.inputImage2, 1);
    target.program->endUse();
}

// ---- Drawing

void IDPWindowRenderer::draw(double originX, double originY, const double* matrix, double scale, int windowWidth,
                             int windowHeight, const Layers& layers)
{
    // Clears before the scissor is set, because glClear respects the scissor box and would
    // otherwise leave old pixels outside the crop. Pieces without a layer to draw keep this clear
    // colour.
    glClear(GL_COLOR_BUFFER_BIT);
    std::shared_ptr<ProcessingEngine::Image> outside = layerAt(layers, displayMode);
    std::shared_ptr<ProcessingEngine::Image> inside = layerAt(layers, previousMode);
    if (!outside && !inside)
        return;

    // The radius and the rim are set in the toolkit's pixels, the window is
    // drawn in device pixels: on a screen the toolkit scales the window looks
    // as large as on any other.
    drawnPixelRatio = panel ? panel->getPixelRatio() : 1;
    const double radius = windowRadius * drawnPixelRatio;
    const double rim = fadeLength * drawnPixelRatio;

    IDPWindowRect clip = {0.0, 0.0, static_cast<double>(windowWidth), static_cast<double>(windowHeight)};
    IDPWindowRect crop;
    const bool cropped = getCropRect(&crop.x, &crop.y, &crop.width, &crop.height);
    {
        // The scope ends before drawCropSurround is called, so the scissor state is restored by
        // then and the surround can paint outside the crop.
        ProcessingEngine::GLAttribScope scissor(cropped ? GL_SCISSOR_BIT : 0);
        if (cropped) {
            glScissor(static_cast<GLint>(crop.x), static_cast<GLint>(crop.y), static_cast<GLsizei>(crop.width),
                      static_cast<GLsizei>(crop.height));
            glEnable(GL_SCISSOR_TEST);
            clip = crop;
        }
        // When the display mode names no layer nothing is drawn here, even if the inside layer
        // exists. A mode within the list whose entry is empty does go on, and the inside layer can
        // then still appear in its piece.
        const bool modeNamesLayer = displayMode >= 0 && displayMode < static_cast<int>(layers.size());
        if (modeNamesLayer) {
            // Programs are built only once the window meets the clip rectangle.
            const double left = windowCentreX - radius;
            const double right = windowCentreX + radius;
            const double bottom = windowCentreY - radius;
            const double top = windowCentreY + radius;
            // Tests the circle's bounding square, and a square that just touches the clip counts
            // as meeting it. The layout below depends on whether a program exists, so building has
            // to come before it.
            const bool meetsClip =
                !(top < clip.y || right < clip.x || left > clip.x + clip.width || bottom > clip.y + clip.height);
            if (meetsClip)
                buildPrograms();
            const bool shaded = crossFade.program || fade.program;
            const std::vector<IDPSeeThroughPiece> pieces = calcSeeThroughLayout(
                windowCentreX, windowCentreY, radius, rim, shaded, clip, windowWidth, windowHeight);

            double ox = originX;
            double oy = originY;
            double s = scale;
            // At small scales both layers come from the same mip level, so the
            // rim blends pixels of one resolution.
            auto mipOutside = std::dynamic_pointer_cast<ProcessingEngine::MipMappedImage>(outside);
            auto mipInside = std::dynamic_pointer_cast<ProcessingEngine::MipMappedImage>(inside);
            // One source position and one scale serve both images in the shared draw, so both must
            // have the same resolution. The smaller level index wins, together with the scale left
            // over for it. With scale 0.25 and a rest of 1, an origin of 400 becomes 100 and s
            // becomes 1.
            if (meetsClip && scale <= 0.5 && mipOutside && mipInside) {
                double restOutside = scale;
                double restInside = scale;
                const int levelOutside = mipOutside->calcMipmapIndex(scale, &restOutside);
                const int levelInside = mipInside->calcMipmapIndex(scale, &restInside);
                const int level = levelInside < levelOutside ? levelInside : levelOutside;
                const double rest = levelInside < levelOutside ? restInside : restOutside;
                ox *= scale / rest;
                oy *= scale / rest;
                outside = mipOutside->getMipmap(static_cast<std::uint32_t>(level), ProcessingEngine::TA_READ);
                inside = mipInside->getMipmap(static_cast<std::uint32_t>(level), ProcessingEngine::TA_READ);
                s = rest;
            }

            const double c = matrix[0];
            const double sn = matrix[2];
            // Maps a window pixel to a pixel of the image being drawn: rotate by the matrix,
            // divide by the scale, add the origin. With c = 1, sn = 0, s = 2 and ox = 10, window x
            // 100 gives 60.
            const auto sourceX = [&](double x, double y) { return ox + (c * x + sn * y) / s; };
            const auto sourceY = [&](double x, double y) { return oy + (-sn * x + c * y) / s; };
            const auto drawRegion = [&](ProcessingEngine::Image& image, const IDPWindowRect& r) {
                drawPicture(image, sourceX(r.x, r.y), sourceY(r.x, r.y), r.width, r.height, r.x, r.y, matrix, s);
            };

            for (const IDPSeeThroughPiece& piece : pieces) {
                const IDPWindowRect& r = piece.rect;
                if (piece.part == IDPSeeThroughPiece::STP_OUTSIDE) {
                    if (outside)
                        drawRegion(*outside, r);
                    continue;
                }
                // The see-through piece depends on what is there. Both layers and the cross-fade
                // program give the soft rim; an inside layer without either is drawn plainly over
                // the whole piece; an outside layer alone is faded if its program exists;
                // otherwise the piece stays cleared.
                if (inside && crossFade.program) {
                    ProcessingEngine::GLAttribScope state(GL_TEXTURE_BIT | GL_ENABLE_BIT);
                    setUniforms(crossFade, true);
                    if (outside) {
                        ProcessingEngine::Image* const images[2] = {inside.get(), outside.get()};
                        CFShaderMultiTextureExtra extra(this);
                        multiTexture->drawGLMatrix2x2(images, &extra, sourceX(r.x, r.y), sourceY(r.x, r.y), r.width,
                                                      r.height, r.x, r.y, matrix, s, true);
                    } else {
                        drawRegion(*inside, r);
                    }
                } else if (inside) {
                    drawRegion(*inside, r);
                } else if (outside && fade.program) {
                    ProcessingEngine::GLAttribScope state(GL_TEXTURE_BIT | GL_ENABLE_BIT);
                    setUniforms(fade, false);
                    // Made once and kept, since this case arises only while the previous mode
                    // names no layer.
                    if (!singleMultiTexture) {
                        try {
                            singleMultiTexture = std::make_unique<ProcessingEngine::MultiTexture>(1);
                        } catch (const std::bad_alloc&) {
                            throw Exception(ET_OUT_OF_MEMORY, "");
                        }
                    }
                    ProcessingEngine::Image* const images[1] = {outside.get()};
                    FIShaderMultiTextureExtra extra(this);
                    singleMultiTexture->drawGLMatrix2x2(images, &extra, sourceX(r.x, r.y), sourceY(r.x, r.y), r.width,
                                                        r.height, r.x, r.y, matrix, s, true);
                }
            }
        }
    }
    // The surround is given layer 1 whatever the display mode is, so swapping the layers does not
    // change it.
    if (cropped)
        drawCropSurround(originX, originY, matrix, scale, windowWidth, windowHeight, layerAt(layers, 1));
}

} // namespace GUI
