#pragma once

#include "GUI/display/wx/IDPPictureProgram.h"
#include "GUI/display/wx/ImageDisplayPanelRenderer.h"
#include "GUI/display/IDPUpdateListener.h"
#include "GUI/gestures/IDPWRGestureGUILayer.h"

#include <GL/glew.h>

#include <memory>
#include <string>

namespace ProcessingEngine
{
class GLShaderProgram;
class MultiTexture;
} // namespace ProcessingEngine

namespace GUI
{

class IDPWRGestureGUILayer;

/// The see-through renderer: the whole window shows one layer (the display
/// mode, layer 0 at start) except a circular window of `getRadius` pixels
/// (100 at start) around the mouse pointer, which shows the other layer (the
/// previous mode). Radius and rim are in the toolkit's pixels, so the window
/// looks the same on a screen the toolkit scales (drawn at the panel's pixel
/// ratio). The circle's rim is a soft cross-fade 10 pixels wide, done
/// by a GLSL fragment program; without GLSL the window is a hard-edged
/// square. Both layers are drawn in the panel's picture style, over the
/// checkerboard where they are transparent (the programs blend what each
/// layer shows over it). Holding SPACE swaps the layers and holding H hides the tools'
/// overlays, through a gesture GUI layer that the renderer installs, on top,
/// on the panel it is attached to. Its control panel is an
/// `IDPWindowRendererCP`.
///
/// Change codes told to the update listeners (`rendererUpdated` with this
/// renderer as data): 0 display mode, 1 window moved, 2 radius set, 3 the
/// attached panel switched its overlays on or off.
///
/// Held by shared pointer; draws for at most one panel at a time. The two
/// programs are built at the first draw in which the window meets the clip
/// rectangle and kept until the renderer is destroyed; a build that throws
/// turns the programs off for every window renderer of the process. Draws run
/// in the panel's repaint with its context current; GUI thread only.
class IDPWindowRenderer : public ImageDisplayPanelRenderer, public IDPUpdateListener, public IDPWindowRendererControl
{
public:
    enum ChangeCode
    {
        WRC_DISPLAY_MODE = 0,
        WRC_WINDOW_MOVED = 1,
        WRC_RADIUS = 2,
        WRC_OVERLAYS = 3
    };

    /// Throws `Exception` ET_OUT_OF_MEMORY "Could not create mouse handler"
    /// when its gesture layer cannot be made.
    IDPWindowRenderer();
    ~IDPWindowRenderer() override;

    /// Nothing for the current mode; otherwise the previous mode becomes the
    /// current one and code 0 is told. Modes are layer indices.
    void setDisplayMode(int mode) override;
    /// The window's centre in window pixels; code 1.
    void setWindowCentre(float x, float y) override;
    /// A negative radius counts as 0; code 2 also when unchanged.
    void setRadius(int radius);
    /// The panel's overlays on (off); nothing without a panel or when they
    /// already are.
    void showOverlays() override;
    void hideOverlays() override;

    /// A null panel throws `Exception` ET_NULL_POINTER; while attached (to
    /// any panel) it throws "IDPWindowRenderer can only be used by one display
    /// panel at a time." (ET_UNKNOWN). Installs the gesture layer on top and
    /// listens to the panel's overlays (0x80).
    void attachToPanel(ImageDisplayPanel* panel) override;
    /// Another panel than the attached one throws ET_INVALID_PARAMETERS.
    void detachFromPanel(ImageDisplayPanel* panel) override;
    void draw(double originX, double originY, const double* matrix, double scale, int windowWidth, int windowHeight,
              const Layers& layers) override;
    IDPRendererControlPanel* createControlPanel(wxWindow* parent) override;
    void overlaysEnabledChanged(ImageDisplayPanel* panel, bool enabled) override;

    int getDisplayMode() const { return displayMode; }
    int getPreviousMode() const { return previousMode; }
    float getWindowCentreX() const { return windowCentreX; }
    float getWindowCentreY() const { return windowCentreY; }
    double getRadius() const { return windowRadius; }
    double getFadeLength() const { return fadeLength; }
    ImageDisplayPanel* getPanel() const { return panel; }
    std::shared_ptr<IDPWRGestureGUILayer> getGestureLayer() const { return gestureLayer; }
    /// Whether this renderer holds a cross-fade (fade) program now.
    bool hasCrossFadeProgram() const { return crossFade.program != nullptr; }
    bool hasFadeProgram() const { return fade.program != nullptr; }

    /// The process-wide switch of the programs: true at start, false for good
    /// once a build threw, and what `isGLSLAvailable` says after a build that
    /// gave no program. Tests force it to reach the hard-edged square.
    static bool areShadersUsable();
    static void setShadersUsable(bool usable);

    /// The fragment sources, for rectangle or 2D textures.
    static std::string crossFadeSource(bool rectangleTextures);
    static std::string fadeSource(bool rectangleTextures);

private:
    /// A built program and the locations of its uniforms.
    struct Program
    {
        std::unique_ptr<ProcessingEngine::GLShaderProgram> program;
        GLint inputImage1 = -1;
        GLint inputImage2 = -1;
        GLint centre = -1;
        GLint radius = -1;
        GLint fadeLength = -1;
        IDPPictureProgram::StyleUniforms style;
    };
    friend class CFShaderMultiTextureExtra;
    friend class FIShaderMultiTextureExtra;

    void notify(int code);
    /// Builds `target` from `source`; with two images for the cross-fade.
    static void buildProgram(Program& target, const std::string& source, bool twoImages);
    void buildPrograms();
    void setUniforms(const Program& target, bool twoImages);

    int displayMode = 0;
    int previousMode = 1;
    float windowCentreX = kSeeThroughOffCanvas;
    float windowCentreY = kSeeThroughOffCanvas;
    double windowRadius = 100.0;
    /// The panel's device pixels per toolkit pixel at the draw under way.
    int drawnPixelRatio = 1;
    const double fadeLength = 10.0;
    /// The panel drawn for while attached; it detaches the renderer before it
    /// goes (its destructor and `setRenderer`).
    ImageDisplayPanel* panel = nullptr;
    std::shared_ptr<IDPWRGestureGUILayer> gestureLayer;
    Program crossFade;
    Program fade;
    std::unique_ptr<ProcessingEngine::MultiTexture> multiTexture;
    std::unique_ptr<ProcessingEngine::MultiTexture> singleMultiTexture;
};

} // namespace GUI
