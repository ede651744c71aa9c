#pragma once

#include "GUI/colourchooser/ColourWheelModel.h"

#include <wx/glcanvas.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace ProcessingEngine
{
class RGBColourSpace;
}

namespace GUI
{

class ColourWheelCtrlListener;

/// An OpenGL colour picker: a ring of saturated hues around a triangle whose
/// corners are the pure hue, black and white, turned so that its hue corner
/// points at the chosen hue; markers show the hue and the saturation/value,
/// and four discs in the corners show the colour. Dragging on the ring
/// changes the hue, inside the triangle the saturation and value; dragging
/// far outside the triangle turns it. The maths and the drag logic live in a
/// `ColourWheelModel`; this window draws its arrays and feeds it events.
///
/// A child window owned by its parent. Its OpenGL context is the one given
/// to the constructor or, without one, a context of its own (the wheel's
/// drawing needs no objects of the display panel's shared context). The
/// colour exists from construction (pure red), the geometry from the first
/// size event. Listeners are not owned; the list is emptied on destruction.
/// Colour-space arguments may be null for "sRGB". GUI thread only.
class ColourWheelCtrl : public wxGLCanvas
{
public:
    /// `attributes`: an OpenGL attribute list ended by 0, or null for the
    /// toolkit's defaults (RGBA, double buffered).
    ColourWheelCtrl(wxWindow* parent, const int* attributes, const wxPoint& position, const wxSize& size, long style,
                    const wxString& name, std::shared_ptr<wxGLContext> context);
    ~ColourWheelCtrl() override;

    void addListener(ColourWheelCtrlListener* listener);

    /// Stores the colour when it differs exactly from the stored one, redraws
    /// and tells the listeners (final); else does nothing.
    void setColourRGB(float red, float green, float blue, bool final,
                      std::shared_ptr<ProcessingEngine::RGBColourSpace> space = nullptr);
    /// As `setColourRGB`; listeners are told with final true.
    void setColourXYZ(float x, float y, float z);
    /// Hue in radians (any value), saturation and value. A grey keeps its
    /// colour but still turns the triangle to the hue, without a report.
    void setColourHSV(float hue, float saturation, float value, bool final,
                      std::shared_ptr<ProcessingEngine::RGBColourSpace> space = nullptr);
    Eigen::Vector3f getColourXYZ() const { return model.getColourXYZ(); }
    Eigen::Vector3f getColourRGB(std::shared_ptr<ProcessingEngine::RGBColourSpace> space = nullptr) const;

    /// Derives hue, saturation, value and the markers from the colour and
    /// repaints at once.
    void updateGUI();
    /// Rebuilds the geometry for a client area of `width` x `height` pixels.
    void generateVertexArrays(int width, int height);

    const ColourWheelModel& getModel() const { return model; }
    std::shared_ptr<wxGLContext> getGLContext() const { return context; }

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void draw();
    void reportPaintFailure(std::exception_ptr failure);
    void releaseCapture();

    std::shared_ptr<wxGLContext> context;
    std::vector<ColourWheelCtrlListener*> listeners;
    ColourWheelModel model;
    bool paintFailureReported = false;
};

} // namespace GUI
