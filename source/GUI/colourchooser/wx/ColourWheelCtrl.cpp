#include "GUI/colourchooser/wx/ColourWheelCtrl.h"

#include "GUI/colourchooser/wx/ColourWheelCtrlListener.h"
#include "GUI/common/wx/GLContextMaker.h"
#include "GUI/common/wx/WindowHelpers.h"
#include "foundation/Exception.h"
#include "foundation/RGBColourSpace.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <wx/dcclient.h>
#include <wx/log.h>

#include <algorithm>

namespace GUI
{

namespace
{
constexpr GLsizei kStride = 5 * sizeof(float);
constexpr double kDegreesPerRadian = 57.29577951308232;
} // namespace

ColourWheelCtrl::ColourWheelCtrl(wxWindow* parent, const int* attributes, const wxPoint& position, const wxSize& size,
                                 long style, const wxString& name, std::shared_ptr<wxGLContext> givenContext)
    : wxGLCanvas(parent, wxID_ANY, attributes, position, size, style, name), context(std::move(givenContext))
{
    if (!context) {
        // As the display panel's: a compatibility profile for fixed-function
        // drawing, and PlatformDefaults for a direct context on X11 (Xvfb
        // refuses indirect GLX contexts).
        wxGLContextAttrs contextAttributes;
        contextAttributes.PlatformDefaults().CompatibilityProfile().EndList();
        context = GLContextMaker::make(this, nullptr, contextAttributes);
    }
    Bind(wxEVT_PAINT, &ColourWheelCtrl::onPaint, this);
    Bind(wxEVT_SIZE, &ColourWheelCtrl::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &ColourWheelCtrl::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &ColourWheelCtrl::onLeftUp, this);
    Bind(wxEVT_MOTION, &ColourWheelCtrl::onMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ColourWheelCtrl::onCaptureLost, this);
    model.onChanged = [this](bool final) {
        // A listener may register another while being told; index, not iterators.
        for (size_t i = 0; i < listeners.size(); ++i)
            listeners[i]->colourWheelChanged(this, final);
    };
    model.onRedraw = [this]() {
        Refresh(true);
        Update();
    };
    SetMinSize(wxSize(100, 100));
    setColourRGB(1.0f, 0.0f, 0.0f, true);
}

ColourWheelCtrl::~ColourWheelCtrl()
{
    listeners.clear();
    model.onChanged = nullptr;
    model.onRedraw = nullptr;
    if (HasCapture())
        ReleaseMouse();
}

void ColourWheelCtrl::addListener(ColourWheelCtrlListener* listener)
{
    listeners.push_back(listener);
}

void ColourWheelCtrl::setColourRGB(float red, float green, float blue, bool final,
                                   std::shared_ptr<ProcessingEngine::RGBColourSpace> space)
{
    model.setColourRGB(red, green, blue, final, space.get());
}

void ColourWheelCtrl::setColourXYZ(float x, float y, float z)
{
    model.setColourXYZ(x, y, z);
}

void ColourWheelCtrl::setColourHSV(float hue, float saturation, float value, bool final,
                                   std::shared_ptr<ProcessingEngine::RGBColourSpace> space)
{
    model.setColourHSV(hue, saturation, value, final, space.get());
}

Eigen::Vector3f ColourWheelCtrl::getColourRGB(std::shared_ptr<ProcessingEngine::RGBColourSpace> space) const
{
    return model.getColourRGB(space.get());
}

void ColourWheelCtrl::updateGUI()
{
    model.updateGUI();
}

void ColourWheelCtrl::generateVertexArrays(int width, int height)
{
    model.generateVertexArrays(width, height);
}

void ColourWheelCtrl::onSize(wxSizeEvent& event)
{
    event.Skip();
    const wxSize client = GetClientSize();
    try {
        model.generateVertexArrays(client.x, client.y);
        model.updateMarkerPosition();
    } catch (...) {
        // Out of memory for the arrays as much as the project's own errors:
        // nothing of it may reach the toolkit from inside a size event.
        reportPaintFailure(std::current_exception());
    }
    Refresh(true);
}

void ColourWheelCtrl::onPaint(wxPaintEvent& event)
{
    wxPaintDC dc(this);
    try {
        draw();
        paintFailureReported = false;
    } catch (...) {
        // Whatever the failure (the driver's, the library's, the project's),
        // it is told once after the paint and the control stays usable.
        reportPaintFailure(std::current_exception());
    }
    event.Skip();
}

void ColourWheelCtrl::draw()
{
    if (model.getRingCount() == 0 || !context || !IsShownOnScreen() || !SetCurrent(*context))
        return;
    // The viewport is set here on the whole client area: a context shared
    // with other canvases finds their viewports left behind.
    const wxSize client = GetClientSize();
    const wxSize device = ToPhys(client);
    glViewport(0, 0, device.x, device.y);

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_MULTISAMPLE);

    // The wheel is laid out, and the mouse read, in the toolkit's pixels;
    // the viewport covers the canvas's device pixels (twice as many on a
    // screen GTK scales by 2), so the wheel fills the canvas on any screen.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(-client.x / 2.0, client.x / 2.0, -client.y / 2.0, client.y / 2.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT);

    glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);

    const float* ring = model.getRingArray().data();
    glVertexPointer(2, GL_FLOAT, kStride, ring);
    glColorPointer(3, GL_FLOAT, kStride, ring + 2);
    glDrawArrays(GL_QUAD_STRIP, 0, model.getRingCount());

    glPushMatrix();
    glRotated(model.getHue() * kDegreesPerRadian, 0.0, 0.0, 1.0);
    float triangle[15];
    std::copy(model.getTriangleArray(), model.getTriangleArray() + 15, triangle);
    const Eigen::Vector3f& hueColour = model.getHueColour();
    triangle[2] = hueColour.x();
    triangle[3] = hueColour.y();
    triangle[4] = hueColour.z();
    glVertexPointer(2, GL_FLOAT, kStride, triangle);
    glColorPointer(3, GL_FLOAT, kStride, triangle + 2);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    const float* hueMarker = model.getHueMarkerArray().data();
    glVertexPointer(2, GL_FLOAT, kStride, hueMarker);
    glColorPointer(3, GL_FLOAT, kStride, hueMarker + 2);
    glDrawArrays(GL_LINE_STRIP, 0, model.getHueMarkerCount());
    glTranslatef(model.getMarkerPosition().x(), model.getMarkerPosition().y(), 0.0f);
    const float* svMarker = model.getSVMarkerArray().data();
    glVertexPointer(2, GL_FLOAT, kStride, svMarker);
    glColorPointer(3, GL_FLOAT, kStride, svMarker + 2);
    glDrawArrays(GL_LINE_STRIP, 0, model.getSVMarkerCount());
    glPopMatrix();

    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, model.getCornerDiscArray().data());
    const float t = model.getCornerOffset();
    const float offsets[4][2] = {{t, t}, {-t, t}, {t, -t}, {-t, -t}};
    const Eigen::Vector3f& rgb = model.getRGB();
    for (const auto& offset : offsets) {
        glPushMatrix();
        glTranslatef(offset[0], offset[1], 0.0f);
        glColor3f(rgb.x(), rgb.y(), rgb.z());
        glDrawArrays(GL_TRIANGLE_FAN, 0, model.getCornerDiscCount());
        glPopMatrix();
    }

    glPopClientAttrib();
    glPopAttrib();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glFlush();
    SwapBuffers();
}

void ColourWheelCtrl::reportPaintFailure(std::exception_ptr failure)
{
    // A failure while painting recurs on every paint: say it once.
    if (paintFailureReported)
        return;
    paintFailureReported = true;
    logErrorAfterEvent(this, failure);
}

void ColourWheelCtrl::releaseCapture()
{
    if (HasCapture())
        ReleaseMouse();
}

void ColourWheelCtrl::onLeftDown(wxMouseEvent& event)
{
    if (model.leftDown(event.GetX(), event.GetY()) && !HasCapture())
        CaptureMouse();
}

void ColourWheelCtrl::onMotion(wxMouseEvent& event)
{
    if (!model.motion(event.GetX(), event.GetY(), event.LeftIsDown()))
        releaseCapture();
}

void ColourWheelCtrl::onLeftUp(wxMouseEvent& event)
{
    if (model.leftUp(event.GetX(), event.GetY()))
        releaseCapture();
}

void ColourWheelCtrl::onCaptureLost(wxMouseCaptureLostEvent&)
{
    model.captureLost();
}

} // namespace GUI
