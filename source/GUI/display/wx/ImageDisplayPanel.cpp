#include "GUI/display/wx/ImageDisplayPanel.h"

#include "GUI/common/wx/GLContextMaker.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "GUI/display/IDPPictureStyle.h"
#include "GUI/display/wx/IDPCoordinateConverter.h"
#include "GUI/display/wx/ImageDisplayPanelRenderer.h"
#include "GUI/display/wx/PanZoomGUILayer.h"
#include "GUI/gestures/DisplayOverlay.h"
#include "GUI/gestures/GEWindowEventEmitter.h"
#include "GUI/gestures/wx/GestureGUIEngineWxWidgets.h"
#include "foundation/Exception.h"
#include "foundation/GLException.h"
#include "foundation/GLSupport.h"
#include "foundation/Image.h"

#include <GL/glew.h>

#include <wx/dcclient.h>
#include <wx/glcanvas.h>
#include <wx/log.h>
#include <wx/module.h>
#include <wx/sizer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <utility>

#include <gtk/gtk.h>

namespace GUI
{
namespace
{
std::shared_ptr<wxGLContext>& sharedContextSlot()
{
    static std::shared_ptr<wxGLContext> slot;
    return slot;
}

/// Releases the shared context when the toolkit shuts down: the X display
/// must still be open when a GLX context is destroyed, which static
/// destruction does not guarantee.
class SharedGLContextModule : public wxModule
{
public:
    bool OnInit() override { return true; }
    void OnExit() override { releaseSharedGLContext(); }

private:
    wxDECLARE_DYNAMIC_CLASS(SharedGLContextModule);
};
wxIMPLEMENT_DYNAMIC_CLASS(SharedGLContextModule, wxModule);

const int kDefaultGLAttributes[] = {WX_GL_RGBA, WX_GL_DOUBLEBUFFER, 0};

/// The panel's eight window-scroll events.
std::array<wxEventTypeTag<wxScrollWinEvent>, 8> scrollEventTypes()
{
    return {wxEVT_SCROLLWIN_TOP,    wxEVT_SCROLLWIN_BOTTOM,   wxEVT_SCROLLWIN_LINEUP,     wxEVT_SCROLLWIN_LINEDOWN,
            wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE};
}

/// Puts classic scrollbars beside the canvas, shown whenever the panel is,
/// with or without a picture: the canvas's size (what the picture is drawn
/// and fitted to) then never depends on the scroll state, so an open does
/// not change it. Under GTK's default overlay scrolling the scrollbars are
/// indicators of their own above the content that fade in at every change
/// of the scroll range and out a second later, taking and giving back room
/// as they do (the canvas, and the picture on it, shrank and grew during
/// every open) and lying under the canvas's own window, out of reach; so
/// overlay scrolling is turned off.
void showClassicScrollbars(wxScrolled<wxWindow>* panel)
{
    panel->ShowScrollbars(wxSHOW_SB_ALWAYS, wxSHOW_SB_ALWAYS);
    if (!panel->GetHandle())
        return;
    // The toolkit has no call for it; its window with scroll bars is GTK's
    // scrolled window.
    gtk_scrolled_window_set_overlay_scrolling(reinterpret_cast<GtkScrolledWindow*>(panel->GetHandle()), FALSE);
}
} // namespace

std::shared_ptr<wxGLContext> getSharedGLContext()
{
    return sharedContextSlot();
}

void releaseSharedGLContext()
{
    sharedContextSlot().reset();
}

ImageDisplayPanel::ImageDisplayPanel(wxWindow* parent, const int* glAttributes, const wxString& name)
    : wxScrolled<wxWindow>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxHSCROLL | wxVSCROLL | wxBORDER_NONE | wxTAB_TRAVERSAL | wxWANTS_CHARS, name),
      layers(2), view(this)
{
    showClassicScrollbars(this);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    canvas = new wxGLCanvas(this, wxID_ANY, glAttributes ? glAttributes : kDefaultGLAttributes, wxDefaultPosition,
                            wxDefaultSize, 0, "GLCanvas");
    sizer->Add(canvas, 1, wxEXPAND, 0);
    SetSizer(sizer);
    SetTargetWindow(canvas);

    // A compatibility profile: the engine draws with fixed-function state and
    // ARB objects, which a core profile does not have. PlatformDefaults asks
    // for direct rendering on X11: wxWidgets 3.2 leaves that flag
    // uninitialised otherwise, and an indirect context is refused with
    // BadValue by X servers that disable indirect GLX (Xvfb by default).
    wxGLContextAttrs contextAttributes;
    contextAttributes.PlatformDefaults().CompatibilityProfile().EndList();
    std::shared_ptr<wxGLContext>& shared = sharedContextSlot();
    if (!shared) {
        glContext = GLContextMaker::make(canvas, nullptr, contextAttributes);
        shared = glContext;
    } else {
        glContext = GLContextMaker::make(canvas, shared.get(), contextAttributes);
    }

    Bind(wxEVT_SIZE, &ImageDisplayPanel::onPanelSize, this);
    canvas->Bind(wxEVT_SIZE, &ImageDisplayPanel::onCanvasSize, this);
    canvas->Bind(wxEVT_PAINT, &ImageDisplayPanel::onCanvasPaint, this);
    for (const auto& type : scrollEventTypes())
        Bind(type, &ImageDisplayPanel::onScrollEvent, this);
    Bind(wxEVT_IDLE, &ImageDisplayPanel::onIdle, this);
    // The wheel acts through the canvas (the pan and zoom layer), not on the
    // panel itself.
    Bind(wxEVT_MOUSEWHEEL, &ImageDisplayPanel::onPanelMouseWheel, this);

    view.setPixelRatio(pixelRatio());
    converter = std::make_shared<IDPCoordinateConverter>(this);
    gestureGUIEngine = std::make_shared<GestureGUIEngineWxWidgets>(canvas, converter);
    windowEventEmitter = gestureGUIEngine->getWindowEventEmitter();

    SetMinSize(wxSize(100, 100));
    Centre();
    installPanZoomGUILayer(this);
}

ImageDisplayPanel::~ImageDisplayPanel()
{
    // The renderer first, while the gesture engine it may have put a layer
    // into still exists.
    if (renderer) {
        renderer->removeListener(static_cast<IDPRendererUpdateListener*>(this));
        renderer->detachFromPanel(this);
        renderer.reset();
    }
    // The engine's adapters unbind from the canvas, which is still alive
    // here; installed layers are told they are no longer installed.
    windowEventEmitter.reset();
    gestureGUIEngine.reset();
    canvas->Unbind(wxEVT_SIZE, &ImageDisplayPanel::onCanvasSize, this);
    canvas->Unbind(wxEVT_PAINT, &ImageDisplayPanel::onCanvasPaint, this);
    // The toolkit destroys the canvas before the panel's own GTK widget, and
    // taking that widget down ends a scrollbar's slide (a page, a click in the
    // trough) with one more change of its value: nothing of this panel may
    // hear it.
    for (const auto& type : scrollEventTypes())
        Unbind(type, &ImageDisplayPanel::onScrollEvent, this);
    Unbind(wxEVT_SIZE, &ImageDisplayPanel::onPanelSize, this);
    Unbind(wxEVT_IDLE, &ImageDisplayPanel::onIdle, this);
}

// ---- Layers and renderer

void ImageDisplayPanel::setLayer(int index, std::shared_ptr<ProcessingEngine::Image> image)
{
    if (index != 0 && index != 1)
        throw Exception("Internal Error", "Illegal parameters were passed to GUI::ImageDisplayPanel::setLayer");
    int width = 0;
    int height = 0;
    if (image) {
        width = static_cast<int>(image->getWidth());
        height = static_cast<int>(image->getHeight());
    } else if (layers[1 - index]) {
        width = view.getImageWidth();
        height = view.getImageHeight();
    }
    // A real picture replaces the stand-in; so does emptying the panel.
    if (image || !layers[1 - index])
        firstLook.reset();
    layers[index] = std::move(image);
    if (view.setImageSize(width, height)) {
        view.updateVirtualSize();
        updateEmitter.notify(IDPU_IMAGE_SIZE,
                             [&](IDPUpdateListener& l) { l.imageSizeChanged(this, width, height, -1.0); });
    }
    repaint();
}

void ImageDisplayPanel::setFirstLook(std::shared_ptr<ProcessingEngine::Image> picture, int fullWidth, int fullHeight)
{
    firstLook = std::move(picture);
    if (firstLook && !layers[0] && !layers[1] && fullWidth > 0 && fullHeight > 0 &&
        view.setImageSize(fullWidth, fullHeight)) {
        view.updateVirtualSize();
        updateEmitter.notify(IDPU_IMAGE_SIZE,
                             [&](IDPUpdateListener& l) { l.imageSizeChanged(this, fullWidth, fullHeight, -1.0); });
    }
    repaint();
}

std::shared_ptr<ProcessingEngine::Image> ImageDisplayPanel::getLayer(int index) const
{
    if (index != 0 && index != 1)
        return nullptr;
    return layers[index];
}

void ImageDisplayPanel::setRenderer(std::shared_ptr<ImageDisplayPanelRenderer> newRenderer)
{
    if (newRenderer == renderer)
        return;
    // The new renderer first: one that refuses this panel (it draws for
    // another) throws before anything has changed.
    if (newRenderer)
        newRenderer->attachToPanel(this);
    if (renderer) {
        renderer->removeListener(static_cast<IDPRendererUpdateListener*>(this));
        renderer->detachFromPanel(this);
    }
    renderer = std::move(newRenderer);
    if (renderer)
        renderer->addListener(this);
    const std::shared_ptr<ImageDisplayPanelRenderer> current = renderer;
    updateEmitter.notify(IDPU_RENDERER, [&](IDPUpdateListener& l) { l.rendererChanged(this, current); });
    repaint();
}

void ImageDisplayPanel::rendererSelected(std::shared_ptr<ImageDisplayPanelRenderer> selected)
{
    setRenderer(std::move(selected));
}

void ImageDisplayPanel::rendererUpdated(ImageDisplayPanelRenderer* updated, int /*value*/, void* /*data*/)
{
    if (updated == renderer.get())
        rendererRedrawPending = true;
}

void ImageDisplayPanel::zoomChanged(double zoom, bool centre, int /*final*/)
{
    setZoom(-1, -1, zoom);
    if (centre)
        centreView();
}

// ---- Listeners

void ImageDisplayPanel::addUpdateListener(IDPUpdateListener* listener, int flags)
{
    updateEmitter.addUpdateListener(listener, flags);
}

bool ImageDisplayPanel::removeUpdateListener(IDPUpdateListener* listener)
{
    return updateEmitter.removeUpdateListener(listener);
}

void ImageDisplayPanel::addGestureGUILayer(std::shared_ptr<GestureGUIEngineLayer> layer, bool onTop)
{
    gestureGUIEngine->addLayer(layer, onTop);
}

bool ImageDisplayPanel::removeGestureGUILayer(std::shared_ptr<GestureGUIEngineLayer> layer)
{
    return gestureGUIEngine ? gestureGUIEngine->removeLayer(layer) : false;
}

void ImageDisplayPanel::setOverlaysEnabled(bool enabled)
{
    if (enabled == overlaysEnabled)
        return;
    overlaysEnabled = enabled;
    if (gestureGUIEngine && gestureGUIEngine->getDisplayOverlay())
        gestureGUIEngine->getDisplayOverlay()->setOverlaysEnabled(enabled);
    updateEmitter.notify(IDPU_OVERLAYS, [&](IDPUpdateListener& l) { l.overlaysEnabledChanged(this, enabled); });
    repaint();
}

void ImageDisplayPanel::notifyView()
{
    const double sx = view.getScrollX();
    const double sy = view.getScrollY();
    const double imageScale = view.getImageScale();
    const double zoom = view.getZoom();
    const double scale = view.getScale();
    updateEmitter.notify(IDPU_ROTATION_AND_VIEW,
                         [&](IDPUpdateListener& l) { l.viewChanged(this, sx, sy, imageScale, zoom, scale); });
}

// ---- View

void ImageDisplayPanel::setZoom(int x, int y, double zoom)
{
    if (!view.setZoom(x, y, zoom))
        return;
    notifyView();
    repaint();
}

void ImageDisplayPanel::setImageScale(double imageScale)
{
    if (!view.setImageScale(imageScale))
        return;
    const double sx = view.getScrollX();
    const double sy = view.getScrollY();
    const double scale = view.getScale();
    notifyView();
    // A listener may have changed the view meanwhile; then it is theirs.
    if (view.getScrollX() == sx && view.getScrollY() == sy && view.getScale() == scale) {
        view.updateVirtualSize();
        if (view.getScrollX() != sx || view.getScrollY() != sy)
            notifyView();
    }
    repaint();
}

void ImageDisplayPanel::setRotation(int final, double angle, double centreX, double centreY)
{
    const double sx = view.getScrollX();
    const double sy = view.getScrollY();
    if (!view.setRotation(angle, centreX, centreY))
        return;
    updateEmitter.notify(IDPU_ROTATION_AND_VIEW, [&](IDPUpdateListener& l) { l.rotationChanged(this, angle, final); });
    if (view.getScrollX() != sx || view.getScrollY() != sy)
        notifyView();
    repaint(true);
}

void ImageDisplayPanel::centreView()
{
    view.centreView();
    repaint();
}

void ImageDisplayPanel::setCropRect(int final, double x, double y, double width, double height)
{
    if (!view.setCropRect(x, y, width, height) && !final)
        return;
    updateRendererCropRect();
    updateEmitter.notify(IDPU_CROP_RECT_AND_RESIZE,
                         [&](IDPUpdateListener& l) { l.cropRectChanged(this, x, y, width, height, final != 0); });
    repaint(true);
}

void ImageDisplayPanel::clearCropRect()
{
    if (!view.clearCropRect())
        return;
    const double x = view.getCropX();
    const double y = view.getCropY();
    updateEmitter.notify(IDPU_CROP_RECT_AND_RESIZE,
                         [&](IDPUpdateListener& l) { l.cropRectChanged(this, x, y, -1.0, -1.0, true); });
    if (renderer) {
        double rx = 0, ry = 0;
        renderer->getCropRect(&rx, &ry, nullptr, nullptr);
        renderer->setCropRect(rx, ry, -1.0, -1.0);
    }
    // Otherwise the dimmed surround would stay on screen until something
    // else repaints.
    repaint(true);
}

void ImageDisplayPanel::updateRendererCropRect()
{
    if (!renderer)
        return;
    // Around the picture as it is drawn.
    const IDPWindowRect rect = view.getWindowCropRect(view.getDrawnView());
    renderer->setCropRect(rect.x, rect.y, rect.width, rect.height);
}

bool ImageDisplayPanel::getViewedImageRegion(double* x, double* y, double* width, double* height, double* scale) const
{
    const int cw = view.getClientWidth();
    const int ch = view.getClientHeight();
    const double s = view.getScale();
    if (!view.hasImage() || cw <= 0 || ch <= 0 || !(s > 0.0))
        return false;
    double originX = 0.0, originY = 0.0;
    view.getViewOrigin(&originX, &originY);
    // The window's corners in image pixels, as the renderers map them.
    const double* m = view.getRotationMatrix();
    const double c = m[0];
    const double r = m[2];
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    bool first = true;
    for (const auto& [wx, wy] :
         {std::pair<double, double>{0.0, 0.0}, {double(cw), 0.0}, {0.0, double(ch)}, {double(cw), double(ch)}}) {
        const double ix = originX + (c * wx + r * wy) / s;
        const double iy = originY + (-r * wx + c * wy) / s;
        x0 = first ? ix : std::min(x0, ix);
        y0 = first ? iy : std::min(y0, iy);
        x1 = first ? ix : std::max(x1, ix);
        y1 = first ? iy : std::max(y1, iy);
        first = false;
    }
    x0 = std::max(x0, 0.0);
    y0 = std::max(y0, 0.0);
    x1 = std::min(x1, double(view.getImageWidth()));
    y1 = std::min(y1, double(view.getImageHeight()));
    if (x1 <= x0 || y1 <= y0)
        return false;
    *x = x0;
    *y = y0;
    *width = x1 - x0;
    *height = y1 - y0;
    *scale = s;
    return true;
}

// ---- Scrolling

void ImageDisplayPanel::updateVirtualSize()
{
    view.updateVirtualSize();
}

void ImageDisplayPanel::setScrollPosition(double x, double y)
{
    view.setScrollPosition(x, y);
    repaint();
}

void ImageDisplayPanel::clampScroll()
{
    view.clampScroll();
}

int ImageDisplayPanel::pixelRatio() const
{
    // GTK scales a window by a whole factor (GDK_SCALE), and the canvas's
    // OpenGL drawable has that many pixels per toolkit pixel.
    return std::max(1, static_cast<int>(std::lround(canvas->GetContentScaleFactor())));
}

wxSize ImageDisplayPanel::toDevicePixels(const wxSize& size) const
{
    return size * pixelRatio();
}

void ImageDisplayPanel::measureClientSize(int* width, int* height)
{
    const wxSize client = toDevicePixels(GetClientSize());
    *width = client.x;
    *height = client.y;
}

void ImageDisplayPanel::setScrollbars(int unitX, int unitY, int countX, int countY, int posX, int posY)
{
    // The toolkit counts the scrollbars in its own pixels; the view's units
    // are whole numbers of them.
    const int ratio = view.getPixelRatio();
    SetScrollbars(unitX / ratio, unitY / ratio, countX, countY, posX, posY, true);
    // wxGTK sets a position before the range it belongs to, and GTK cuts it
    // to the old range: a view panned past the picture's end (which lengthens
    // the range) would show its thumb short of the trough's end.
    const int positions[2] = {posX, posY};
    int* kept[2] = {&m_xScrollPosition, &m_yScrollPosition};
    for (const int orientation : {wxHORIZONTAL, wxVERTICAL}) {
        const int axis = orientation == wxHORIZONTAL ? 0 : 1;
        if (GetScrollPos(orientation) != positions[axis] && GetScrollRange(orientation) > positions[axis]) {
            SetScrollPos(orientation, positions[axis], false);
            *kept[axis] = positions[axis];
        }
    }
    // Shown without a picture too (so that the canvas keeps its size), but
    // greyed: there is nothing to move.
    setScrollbarsActive(countX > 0 || countY > 0);
    // wxGTK: showing or hiding the scrollbars changes the client area without
    // a size event of the panel; the canvas must follow, or the view (client
    // size) and the canvas (where GL draws and the pointer is read) differ
    // and the image under the pointer is off by the scrollbars' width.
    const wxSize client = GetClientSize();
    if (canvas && canvas->GetSize() != client)
        canvas->SetSize(client);
}

void ImageDisplayPanel::setScrollbarsActive(bool active)
{
#ifdef __WXGTK__
    for (GtkRange* bar : m_scrollBar)
        if (bar)
            gtk_widget_set_sensitive(GTK_WIDGET(bar), active ? TRUE : FALSE);
#else
    (void)active;
#endif
}

void ImageDisplayPanel::scrollOffsetChanged()
{
    repaint();
    reportScroll();
}

void ImageDisplayPanel::reportScroll()
{
    if (windowEventEmitter) {
        windowEventEmitter->emitScroll(GetId(), static_cast<int>(view.getScrollX()),
                                       static_cast<int>(view.getScrollY()), gestureGUIEngine->getTime());
    }
    notifyView();
}

void ImageDisplayPanel::onScrollEvent(wxScrollWinEvent& event)
{
    int inc = CalcScrollInc(event);
    if (inc == 0) {
        event.Skip();
        return;
    }
    const int orientation = event.GetOrientation() == wxHORIZONTAL ? 0 : 1;
    int& position = orientation == 0 ? m_xScrollPosition : m_yScrollPosition;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_LINEUP || type == wxEVT_SCROLLWIN_LINEDOWN)
        inc = view.lineIncrement(orientation, inc, position);
    position += inc;
    SetScrollPos(orientation == 0 ? wxHORIZONTAL : wxVERTICAL, position, true);
    if (view.scrollAxisToPosition(orientation, position)) {
        repaint(true);
        reportScroll();
    }
}

void ImageDisplayPanel::DoScroll(int x, int y)
{
    int newX = 0;
    int newY = 0;
    if (!view.scrollToUnits(x, y, m_xScrollPosition, m_yScrollPosition, &newX, &newY))
        return;
    m_xScrollPosition = newX;
    m_yScrollPosition = newY;
    SetScrollPos(wxHORIZONTAL, newX, true);
    SetScrollPos(wxVERTICAL, newY, true);
    repaint();
}

// ---- Events

void ImageDisplayPanel::repaint(bool erase)
{
    canvas->Refresh(erase);
}

void ImageDisplayPanel::onPanelSize(wxSizeEvent& event)
{
    canvas->SetSize(GetClientSize());
    event.Skip();
}

void ImageDisplayPanel::onCanvasSize(wxSizeEvent& event)
{
    // A window moved to a screen of another scale is resized too.
    view.setPixelRatio(pixelRatio());
    view.updateVirtualSize();
    const wxSize outer = toDevicePixels(GetSize());
    // Measured here: without a picture the view keeps the size it last had
    // one with, and the zoom toolbar fits the next picture to this.
    const wxSize client = toDevicePixels(GetClientSize());
    const int cw = client.x;
    const int ch = client.y;
    updateEmitter.notify(IDPU_CROP_RECT_AND_RESIZE,
                         [&](IDPUpdateListener& l) { l.windowResized(this, cw, ch, outer.x, outer.y); });
    repaint();
    event.Skip();
}

void ImageDisplayPanel::onIdle(wxIdleEvent& event)
{
    if (rendererRedrawPending) {
        repaint();
        canvas->Update();
        rendererRedrawPending = false;
    }
    event.Skip();
}

void ImageDisplayPanel::onPanelMouseWheel(wxMouseEvent& /*event*/) {}

void ImageDisplayPanel::onCanvasPaint(wxPaintEvent& event)
{
    wxPaintDC dc(canvas);
    event.Skip();
    renderReportingFailures();
}

void ImageDisplayPanel::paintNow()
{
    // The toolkit's own paint on demand (`Update`) paints nothing while the
    // top-level window waits for the window system to confirm a size it
    // asked for; a caller that then keeps this thread busy (an open decoding
    // the picture) would leave the canvas black, or showing an older frame
    // at its older size, until it returns. GL draws on the canvas's window
    // directly, whatever the toolkit waits for.
    renderReportingFailures();
    // Pushes the drawing to the window system and paints what the toolkit
    // itself has pending.
    canvas->Update();
}

void ImageDisplayPanel::renderReportingFailures()
{
    if (!glContext || !canvas->IsShownOnScreen())
        return;
    try {
        render();
        paintFailureReported = false;
    } catch (...) {
        reportPaintFailure(std::current_exception());
    }
}

void ImageDisplayPanel::render()
{
    // The toolkit refuses while the canvas is not realised on screen.
    if (!glContext || !canvas->SetCurrent(*glContext))
        throw ProcessingEngine::GLException("No valid OpenGL context", "", 6);
    ProcessingEngine::GlewInit();
    const int cw = view.getClientWidth();
    const int ch = view.getClientHeight();
    glViewport(0, 0, cw, ch);
    glScissor(0, 0, cw, ch);
    if (drawPreparation)
        drawPreparation();
    if (firstLook && !layers[0] && !layers[1] && view.hasImage()) {
        // The stand-in covers the full picture's area: its pixels are the
        // full picture's shrunk by k.
        glClear(GL_COLOR_BUFFER_BIT);
        const double k = double(firstLook->getWidth()) / view.getImageWidth();
        double originX = 0.0;
        double originY = 0.0;
        view.getViewOrigin(&originX, &originY);
        ProcessingEngine::setOpaqueWhite();
        firstLook->drawGLMatrix2x2(originX * k, originY * k, cw, ch, 0.0, 0.0, view.getRotationMatrix(),
                                   view.getScale() / k, true);
    } else if (renderer) {
        // Drawn from the view rounded to whole pixels where the zoom is
        // whole: the picture is not resampled across a fraction of a pixel.
        const IDPDrawnView drawn = view.getDrawnView();
        updateRendererCropRect();
        IDPPictureStyle style;
        // The checks sit on the picture's corner and move with it.
        style.checkerOriginX = -drawn.scrollX;
        style.checkerOriginY = -drawn.scrollY;
        style.checkSize = IDPPictureStyle::kCheckSize * view.getPixelRatio();
        style.wholePixels = drawn.wholePixels;
        renderer->setPictureStyle(style);
        // Renderers draw textures modulated by the current colour.
        ProcessingEngine::setOpaqueWhite();
        renderer->draw(drawn.originX, drawn.originY, drawn.matrix, drawn.scale, cw, ch, layers);
    } else {
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (overlaysEnabled && gestureGUIEngine) {
        // Where the picture is drawn.
        const IDPDrawnView drawn = view.getDrawnView();
        gestureGUIEngine->drawOverlays(cw, ch, drawn.scrollX, drawn.scrollY, drawn.scale, view.getVirtualWidth(),
                                       view.getVirtualHeight(), drawn.matrix, drawn.rotationCentreX,
                                       drawn.rotationCentreY);
    }
    glFlush();
    canvas->SwapBuffers();
}

void ImageDisplayPanel::reportPaintFailure(std::exception_ptr failure)
{
    // A failure while painting recurs on every paint: say it once.
    if (paintFailureReported)
        return;
    paintFailureReported = true;
    logErrorAfterEvent(this, failure);
}

} // namespace GUI
