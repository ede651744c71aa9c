#pragma once

#include <Eigen/Core>

#include <functional>
#include <vector>

namespace ProcessingEngine
{
class RGBColourSpace;
}

namespace GUI
{

/// The window-free side of the colour wheel: a colour kept as XYZ, its
/// hue/saturation/value view, the geometry of the hue ring, the turning
/// triangle and the markers as client-side vertex arrays, and the mouse
/// logic that turns pointer positions into colour edits.
///
/// Geometry uses the wheel frame: origin at the window centre, x right,
/// y up, one unit per pixel. An angle is measured from the upward direction
/// counter-clockwise, so the point at angle t and radius r is
/// (-r sin t, r cos t). Triangle coordinates are the wheel frame turned by
/// -hue, so that the hue corner always lies on the positive y axis. Window
/// positions given to the pointer functions have y downward.
///
/// Vertex arrays hold five floats per vertex (x, y, red, green, blue); the
/// corner disc holds two (x, y). They exist from the first
/// `generateVertexArrays` on and are reused while their sizes stay the same.
///
/// Owned by its window; GUI thread only. Colour-space arguments may be null
/// for the default space ("sRGB"). Functions that change the colour call
/// `onChanged` (final) after storing it, and every change of the derived
/// state calls `onRedraw`; both may be empty.
class ColourWheelModel
{
public:
    /// Where a pointer lies: outside the wheel, on the ring or inside it.
    enum Area
    {
        AREA_OUTSIDE = 0,
        AREA_RING = 1,
        AREA_INNER = 2
    };
    enum DragMode
    {
        DRAG_NONE = 0,
        DRAG_RING = 1,
        DRAG_TRIANGLE = 2
    };

    static constexpr float kEpsilon = 1.1920929e-6f;
    static constexpr float kRingFraction = 0.15f;
    static constexpr float kMinimumMarkerAngle = 3.14159265358979f / 128.0f;
    static constexpr float kMarkerFraction = 0.05f;
    static constexpr float kRotateThreshold = 18.0f;

    /// Colour (0, 0, 0), hue 0, no geometry, no drag.
    ColourWheelModel();

    /// Stores the colour when any XYZ component differs (exactly) from the
    /// stored one, derives the rest and reports (final); else does nothing.
    void setColourRGB(float red, float green, float blue, bool final,
                      const ProcessingEngine::RGBColourSpace* space = nullptr);
    /// The same change test; reports with final true.
    void setColourXYZ(float x, float y, float z);
    /// Sets the colour from hue (radians, any value: brought into 0..2pi),
    /// saturation and value. When the colour does not change (a grey), the
    /// requested hue is still taken, so the triangle turns without a report.
    void setColourHSV(float hue, float saturation, float value, bool final,
                      const ProcessingEngine::RGBColourSpace* space = nullptr);
    Eigen::Vector3f getColourXYZ() const { return colour; }
    Eigen::Vector3f getColourRGB(const ProcessingEngine::RGBColourSpace* space = nullptr) const;

    /// The derived state (see `updateGUI`).
    const Eigen::Vector3f& getRGB() const { return rgb; }
    float getHue() const { return hue; }
    float getSaturation() const { return saturation; }
    float getValue() const { return value; }
    const Eigen::Vector3f& getHueColour() const { return hueColour; }
    const Eigen::Vector2f& getMarkerPosition() const { return markerPosition; }

    /// Recomputes RGB, hue (kept when the colour has no chroma), saturation,
    /// value, hue colour and marker position from the colour, then redraws.
    void updateGUI();
    /// Places the saturation/value marker in triangle coordinates.
    void updateMarkerPosition();

    /// Builds the geometry for a window of `width` x `height` pixels. When
    /// the triangle would be smaller than a pixel the ring array is released
    /// and nothing else changes (nothing is drawn). Throws `Exception` kind
    /// `ET_OUT_OF_MEMORY` ("Could not allocate a vertex array") when an array
    /// cannot be allocated; its count is 0 then.
    void generateVertexArrays(int width, int height);

    float getInnerRadius() const { return innerRadius; }
    float getOuterRadius() const { return outerRadius; }
    float getTriangleSize() const { return triangleSize; }
    float getCornerOffset() const { return cornerOffset; }
    const std::vector<float>& getRingArray() const { return ringArray; }
    int getRingCount() const { return ringCount; }
    const std::vector<float>& getHueMarkerArray() const { return hueMarkerArray; }
    int getHueMarkerCount() const { return hueMarkerCount; }
    /// Hue corner, black corner, white corner; five floats each. The hue
    /// corner's colour is the hue colour.
    const float* getTriangleArray() const { return triangle; }
    const std::vector<float>& getSVMarkerArray() const { return svMarkerArray; }
    int getSVMarkerCount() const { return svMarkerCount; }
    const std::vector<float>& getCornerDiscArray() const { return cornerDiscArray; }
    int getCornerDiscCount() const { return cornerDiscCount; }

    /// Area of window position (x, y); `angle` is set to the pointer's angle
    /// when it is more than one pixel from the centre and left as given
    /// otherwise.
    int findWheelArea(float x, float y, float& angle) const;
    /// Window position to triangle coordinates.
    Eigen::Vector2f windowToTriangle(float x, float y) const;
    /// Whether a point in triangle coordinates lies strictly inside the
    /// triangle grown by `margin` (shrunk when negative).
    bool isInsideTriangle(const Eigen::Vector2f& point, float margin) const;
    /// Value and saturation (clamped to 0..1) of a point in triangle
    /// coordinates; inverts `updateMarkerPosition`.
    void triangleToSV(const Eigen::Vector2f& point, float& value, float& saturation) const;

    /// Left button pressed at a window position. True when a drag began (the
    /// window captures the mouse then).
    bool leftDown(float x, float y);
    /// Pointer moved. False when the left button is no longer held, which
    /// ends the drag (the window releases the mouse); true otherwise.
    bool motion(float x, float y, bool leftHeld);
    /// Left button released. True when a drag ended (the window releases
    /// the mouse); the drag's last report is then its one final report.
    bool leftUp(float x, float y);
    /// The window lost the mouse capture: a drag in progress ends with its
    /// final report.
    void captureLost();
    /// A triangle drag step at a window position in `area`.
    void editTriangle(int area, float x, float y, bool final);

    int getDragMode() const { return dragMode; }
    bool isRotateMode() const { return rotateMode; }

    /// The fully saturated colour of hue sector `k` (0..5) at fraction `f`
    /// of it. Throws `Exception` kind `ET_UNKNOWN` with `where` as details
    /// for any other sector.
    static Eigen::Vector3f sectorColour(int k, float f, const char* where);

    std::function<void(bool final)> onChanged;
    std::function<void()> onRedraw;

private:
    bool storeColour(const Eigen::Vector3f& xyz);
    void slideOrTurn(const Eigen::Vector2f& p, bool final);

    Eigen::Vector3f colour;
    Eigen::Vector3f rgb;
    float hue;
    float saturation;
    float value;
    Eigen::Vector3f hueColour;
    Eigen::Vector2f markerPosition;
    int windowWidth;
    int windowHeight;
    float innerRadius;
    float outerRadius;
    float triangleSize;
    std::vector<float> ringArray;
    int ringCount;
    std::vector<float> hueMarkerArray;
    int hueMarkerCount;
    float triangle[15];
    std::vector<float> svMarkerArray;
    int svMarkerCount;
    std::vector<float> cornerDiscArray;
    int cornerDiscCount;
    float cornerOffset;
    int dragMode;
    bool rotateMode;
};

} // namespace GUI
