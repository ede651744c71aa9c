#pragma once

#include "GUI/display/wx/IDPRSCPUpdateListener.h"
#include "GUI/display/wx/IDPRendererUpdateListener.h"
#include "GUI/display/IDPUpdateListener.h"
#include "GUI/display/IDPViewState.h"
#include "GUI/display/ZTBUpdateListener.h"

#include <wx/scrolwin.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class wxGLCanvas;
class wxGLContext;
class wxIdleEvent;
class wxMouseEvent;
class wxPaintEvent;
class wxScrollWinEvent;
class wxSizeEvent;

namespace ProcessingEngine
{
class Image;
}

namespace GUI
{

class GEWindowEventEmitter;
class GestureGUIEngine;
class GestureGUIEngineLayer;
class IDPCoordinateConverter;
class ImageDisplayPanelRenderer;

/// The one OpenGL context that every OpenGL window of the program shares its
/// objects with: the first display panel's; empty before the first panel is
/// made and after `releaseSharedGLContext`.
std::shared_ptr<wxGLContext> getSharedGLContext();
/// Lets go of the program's hold on the shared context (panels keep their
/// own). Runs by itself when the toolkit shuts down, while the display is
/// still open; never leave it to static destruction.
void releaseSharedGLContext();

/// The window that shows a photograph: a scrolled window holding one OpenGL
/// canvas on which a pluggable renderer draws two image layers (0 the
/// processed output, 1 the source in the main frame's use) with zoom, a
/// second image scale, rotation about a point, scrolling and a highlighted
/// crop rectangle. Other objects observe it through `IDPUpdateListener`,
/// registered with a flag mask.
///
/// The panel is owned by the toolkit's window tree. Its view (zoom, scale,
/// offset, rotation, sizes, scroll area, crop rectangle) and the maths
/// relating window to image pixels live in an `IDPViewState`, which tools
/// reach through the panel's `IDPCoordinateConverter`. Window coordinates
/// have their origin at the bottom-left corner of the client area, y up.
///
/// The canvas's context is a compatibility-profile context (the engine uses
/// fixed-function state and ARB objects), created sharing objects with the
/// program's shared context, so a texture made in any panel draws in all.
/// All OpenGL calls of the panel happen in its paint handler with its own
/// context current. A renderer that throws while painting is reported once,
/// after the paint, through the toolkit's log (never a dialog inside the
/// paint). GUI thread only.
///
/// Panel, renderer, control panels and listeners unlink themselves from each
/// other when either side is destroyed; on destruction the panel notifies no
/// one.
class ImageDisplayPanel : public wxScrolled<wxWindow>,
                          public IDPRSCPUpdateListener,
                          public IDPRendererUpdateListener,
                          public ZTBUpdateListener,
                          private IDPViewHost
{
public:
    /// `glAttributes` is a toolkit attribute list ending with 0, or null for
    /// {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0}.
    ImageDisplayPanel(wxWindow* parent, const int* glAttributes, const wxString& name);
    ~ImageDisplayPanel() override;

    // ---- Layers and renderer

    /// `index` must be 0 or 1; anything else throws `Exception` "Internal
    /// Error" (kind ET_UNKNOWN) and changes nothing. The image size becomes
    /// the new image's; an empty image keeps the size while the other layer
    /// holds one and makes it 0 x 0 otherwise. A changed size recomputes the
    /// scroll area and is told (flag 0x01) with scale -1.0. Repaints.
    void setLayer(int index, std::shared_ptr<ProcessingEngine::Image> image);
    std::shared_ptr<ProcessingEngine::Image> getLayer(int index) const;
    /// A stand-in shown while both layers are empty (an image still being
    /// opened): `picture` is drawn stretched over a picture of `fullWidth` x
    /// `fullHeight`, which becomes the image size as a layer's would. Setting
    /// a layer to an image, emptying both layers, or null here lets go of it.
    /// Repaints.
    void setFirstLook(std::shared_ptr<ProcessingEngine::Image> picture, int fullWidth, int fullHeight);
    const std::shared_ptr<ProcessingEngine::Image>& getFirstLook() const { return firstLook; }
    const std::vector<std::shared_ptr<ProcessingEngine::Image>>& getLayers() const { return layers; }
    /// Nothing for the current renderer. Otherwise the new one (may be
    /// empty) is attached, the old one detached, the new one listened to,
    /// listeners with flag 0x40 told, and the panel repainted. A renderer
    /// that refuses the panel throws from its attaching and nothing changes.
    void setRenderer(std::shared_ptr<ImageDisplayPanelRenderer> renderer);
    std::shared_ptr<ImageDisplayPanelRenderer> getRenderer() const { return renderer; }

    std::shared_ptr<wxGLContext> getGLContext() const { return glContext; }
    wxGLCanvas* getCanvas() const { return canvas; }
    /// The converter between window and image pixels that this panel made for
    /// itself; the gesture engine is given this one.
    std::shared_ptr<IDPCoordinateConverter> getCoordinateConverter() const { return converter; }
    const IDPViewState& getViewState() const { return view; }

    // ---- Gestures

    /// The gesture GUI engine on the canvas, made with the panel and kept for
    /// its whole life.
    std::shared_ptr<GestureGUIEngine> getGestureGUIEngine() const { return gestureGUIEngine; }
    /// How every tool puts itself on the image.
    void addGestureGUILayer(std::shared_ptr<GestureGUIEngineLayer> layer, bool onTop);
    bool removeGestureGUILayer(std::shared_ptr<GestureGUIEngineLayer> layer);

    // ---- Listeners

    /// Appends a registration; a listener registered twice is told twice.
    void addUpdateListener(IDPUpdateListener* listener, int flags);
    /// Removes the most recent registration; false when there is none.
    bool removeUpdateListener(IDPUpdateListener* listener);

    /// Nothing when unchanged; otherwise stores it, tells listeners with flag
    /// 0x80 and repaints.
    void setOverlaysEnabled(bool enabled);
    bool getOverlaysEnabled() const { return overlaysEnabled; }

    // ---- View (see IDPViewState for the rules; each tells listeners with
    // flag 0x10 of a changed view)

    /// Keeps the image point under window point (x, y) in place; -1 means the
    /// window centre. Zoom must be finite and above 0; it is clamped into
    /// [0.01, 64]. An unchanged zoom does nothing.
    void setZoom(int x, int y, double zoom);
    /// Keeps the image point under the window centre in place; the same rules
    /// as the zoom.
    void setImageScale(double imageScale);
    /// Turns the view to `angle` (radians) about window point (centreX,
    /// centreY), which keeps its image point; the largest double as a
    /// coordinate means the window centre. `final` is handed to listeners
    /// (flag 0x10) unchanged. The current angle does nothing.
    void setRotation(int final, double angle, double centreX, double centreY);
    /// Centres the crop rectangle, or without one the whole (rotated) image.
    void centreView();
    /// In rotated-image pixels. Unchanged values do nothing unless `final`.
    /// Listeners with flag 0x08 are told.
    void setCropRect(int final, double x, double y, double width, double height);
    /// Width and height -1; nothing when already so. Listeners with 0x08 are
    /// told (x, y, -1, -1, true).
    void clearCropRect();

    // ---- Scrolling

    /// Recomputes the rotated bounds, the virtual scroll area and the
    /// scrollbars, and brings the offset back into range.
    void updateVirtualSize();
    /// Moves the view so that the offset is (x, y), within range.
    void setScrollPosition(double x, double y);
    /// Brings the offset into range and reports a change.
    void clampScroll();

    // ---- Reading

    double getZoom() const { return view.getZoom(); }
    double getImageScale() const { return view.getImageScale(); }
    double getScale() const { return view.getScale(); }
    double getRotationAngle() const { return view.getRotationAngle(); }
    double getScrollX() const { return view.getScrollX(); }
    double getScrollY() const { return view.getScrollY(); }
    /// The canvas's device pixels per toolkit pixel (2 on a screen GTK
    /// scales by 2): the view, its scrolling, the drawing, the overlays and
    /// the gesture engine's window positions are all in device pixels, those
    /// OpenGL draws, so a picture fits and a drag follows the pointer on any
    /// screen.
    int getPixelRatio() const { return view.getPixelRatio(); }
    int getClientWidth() const { return view.getClientWidth(); }
    int getClientHeight() const { return view.getClientHeight(); }
    /// The bounding box, in image pixels (unrotated, clamped to the image),
    /// of what the window shows, and the display scale. False when no image
    /// is set, the window has no area or shows no part of the image.
    bool getViewedImageRegion(double* x, double* y, double* width, double* height, double* scale) const;

    // ---- Drawing

    /// Called at every draw, with the context current, before the layers are
    /// drawn: the owner of the images brings what is in view up to date there
    /// (an empty function: nothing). What it throws ends the draw as a
    /// renderer's failure would.
    void setDrawPreparation(std::function<void()> prepare) { drawPreparation = std::move(prepare); }

    // ---- Listener interfaces

    /// Switches to the renderer selected in a super control panel.
    void rendererSelected(std::shared_ptr<ImageDisplayPanelRenderer> renderer) override;
    /// A change of the current renderer repaints at the next idle time (once
    /// per burst of changes).
    void rendererUpdated(ImageDisplayPanelRenderer* renderer, int value, void* data) override;
    /// A zoom chosen in a zoom toolbar: zoom about the window centre, then,
    /// when `centre` (fit to window), centre the view.
    void zoomChanged(double zoom, bool centre, int final) override;

    /// Repaints without erasing (true: with erasing), at the toolkit's next
    /// paint.
    void repaint(bool erase = false);
    /// Draws the view now: context current, viewport and scissor the client
    /// size, the renderer's drawing (or a cleared canvas), then the buffers
    /// swapped. The paint handler's work. Throws `GLException` code 6 when
    /// the context cannot be made current (the canvas is not on screen), and
    /// whatever the renderer throws.
    void render();
    /// Draws the view now, as the paint handler would, also while the
    /// toolkit holds its own painting back (a paint on demand through the
    /// toolkit does nothing then); nothing while the canvas is not on
    /// screen. For a caller about to keep the GUI thread busy.
    void paintNow();

protected:
    /// The toolkit's scroll request in scroll units (-1 keeps an axis),
    /// mapped through the same relation as the scrollbars.
    void DoScroll(int x, int y) override;

private:
    /// The canvas's device pixels per toolkit pixel, measured now.
    int pixelRatio() const;
    wxSize toDevicePixels(const wxSize& size) const;

    // IDPViewHost
    void measureClientSize(int* width, int* height) override;
    void setScrollbars(int unitX, int unitY, int countX, int countY, int posX, int posY) override;
    void scrollOffsetChanged() override;
    /// Greys the scrollbars (inactive) or gives them back to the pointer.
    void setScrollbarsActive(bool active);

    void onCanvasPaint(wxPaintEvent& event);
    /// `render`, a failure reported once (as the paint handler reports it).
    void renderReportingFailures();
    void onPanelSize(wxSizeEvent& event);
    void onCanvasSize(wxSizeEvent& event);
    void onScrollEvent(wxScrollWinEvent& event);
    void onIdle(wxIdleEvent& event);
    void onPanelMouseWheel(wxMouseEvent& event);

    void updateRendererCropRect();
    void notifyView();
    /// The scroll report: every change of the offset goes to the view
    /// listeners (and, once the gesture engine is attached, to its window
    /// handlers).
    void reportScroll();
    void reportPaintFailure(std::exception_ptr failure);

    std::shared_ptr<wxGLContext> glContext;
    std::vector<std::shared_ptr<ProcessingEngine::Image>> layers;
    std::shared_ptr<ImageDisplayPanelRenderer> renderer;
    wxGLCanvas* canvas = nullptr;
    IDPViewState view;
    IDPUpdateEmitter updateEmitter;
    std::shared_ptr<IDPCoordinateConverter> converter;
    std::shared_ptr<GestureGUIEngine> gestureGUIEngine;
    /// The gesture engine's window emitter, through which the panel reports
    /// its scrolling.
    std::shared_ptr<GEWindowEventEmitter> windowEventEmitter;
    bool rendererRedrawPending = false;
    bool overlaysEnabled = true;
    /// A paint failure was reported and no paint has succeeded since.
    bool paintFailureReported = false;
    std::function<void()> drawPreparation;
    std::shared_ptr<ProcessingEngine::Image> firstLook;
};

} // namespace GUI
