#pragma once

#include "GUI/display/IDPWindowRect.h"

#include <cstdint>

namespace GUI
{

/// What the view state needs of the window that shows it: the client size as
/// the toolkit measures it now, the scrollbars, and word that the scroll
/// offset moved. The image display panel implements it over its toolkit
/// window; tests implement it with a scripted client size.
class IDPViewHost
{
public:
    virtual ~IDPViewHost() = default;

    /// The client area's size in the window's own (device) pixels, measured
    /// now (showing or hiding a scrollbar changes it).
    virtual void measureClientSize(int* width, int* height) = 0;
    /// Sets the toolkit's scrollbars without refreshing: device pixels per
    /// unit (a multiple of the pixel ratio), unit counts and positions per
    /// axis (the vertical position counts from the top). All zero hides them.
    virtual void setScrollbars(int unitX, int unitY, int countX, int countY, int posX, int posY) = 0;
    /// The scroll offset was changed by clamping: repaint and report it.
    virtual void scrollOffsetChanged() = 0;
};

/// The toolkit's scrollbar settings that match a view (see
/// `IDPViewState::getScrollbars`).
struct IDPScrollbars
{
    int unitX = 0;
    int unitY = 0;
    int countX = 0;
    int countY = 0;
    int posX = 0;
    int posY = 0;
};

/// The view as the display draws it (see `IDPViewState::getDrawnView`).
struct IDPDrawnView
{
    double scrollX = 0.0;
    double scrollY = 0.0;
    double scale = 1.0;
    /// (cos, -sin, sin, cos) of the angle, row by row.
    double matrix[4] = {1.0, 0.0, 0.0, 1.0};
    double rotationCentreX = 0.0;
    double rotationCentreY = 0.0;
    /// The source-image point under the window's bottom-left corner.
    double originX = 0.0;
    double originY = 0.0;
    /// Each pixel of the picture covers a whole square of window pixels
    /// (scale x scale of them): the scale is a whole number, the angle a
    /// multiple of a right angle and the offset whole.
    bool wholePixels = false;
};

/// The view of the image display panel without any toolkit or OpenGL: zoom,
/// image scale and their product the display scale, the scroll offset, the
/// rotation (angle, matrix, rotated bounds and the rotation centre), the image
/// and client sizes, the virtual scroll area with its margins and scroll
/// units, and the crop rectangle; with the maths that relates window pixels to
/// image pixels and the view operations that keep a chosen image point in
/// place.
///
/// Window coordinates have their origin at the bottom-left corner of the
/// client area, y up. Coordinate system 0 is the source image's pixel grid;
/// system 1 the image turned by the angle and shifted so that its bounding
/// box starts at (0, 0). Rotated point (x, y) is drawn at window point
/// (x * scale - scrollX, y * scale - scrollY).
///
/// Invariants once constructed: scale == zoom * imageScale; zoom and image
/// scale are finite and within [kMinScaleFactor, kMaxScaleFactor]; the
/// rotation matrix is (cos, -sin, sin, cos) of the angle, row by row. After
/// `clampScroll` the offset lies within the scrollbars' own range
/// [-margin, virtual - client - margin] on each axis (centred when that range
/// is empty).
///
/// The state is owned by its panel. The host, when given, is not owned and
/// must outlive the state (the panel is both). Without a host the client size
/// is the one last set, there are no scrollbars and no reports.
class IDPViewState
{
public:
    static constexpr double kMinScaleFactor = 0.01;
    static constexpr double kMaxScaleFactor = 64.0;
    /// Scrollbar passes of `updateVirtualSize` before it gives up waiting for
    /// the client size to settle.
    static constexpr int kMaxScrollbarPasses = 4;

    explicit IDPViewState(IDPViewHost* host = nullptr);

    /// Back to the start: offset 0, zoom, image scale and scale 1, angle 0,
    /// bounds, sizes and margins 0, units 1, no crop rectangle (x and y 0,
    /// width and height -1).
    void reset();

    // ---- Sizes

    /// Stores the displayed image's size in source pixels; false when it is
    /// unchanged. Does not recompute the scroll area.
    bool setImageSize(int width, int height);
    bool hasImage() const { return imageWidth > 0 && imageHeight > 0; }
    /// Stores the client size as measured elsewhere (used without a host).
    void setClientSize(int width, int height);
    /// The window's pixels per toolkit (logical) pixel, at least 1: 2 on a
    /// HiDPI screen that the toolkit scales by 2. Every size and position
    /// here is in the window's own (device) pixels, which OpenGL draws; the
    /// toolkit's scrollbars count in logical pixels, so a scroll unit is a
    /// whole number of them. Takes effect at the next `updateVirtualSize`.
    void setPixelRatio(int ratio);
    int getPixelRatio() const { return pixelRatio; }

    // ---- View operations (each false when it changed nothing)

    /// A zoom or image scale as the setters take it: false for a value that is
    /// not finite or not above 0; otherwise the value clamped into
    /// [kMinScaleFactor, kMaxScaleFactor] is written to `clamped`.
    static bool acceptScaleFactor(double value, double* clamped);

    /// Sets the zoom, keeping the image point under window point (x, y) in
    /// place; a negative x or y means the window centre (half the client
    /// size, truncated). Recomputes the scroll area.
    bool setZoom(int x, int y, double zoom);
    /// Sets the image scale, keeping the image point under the window centre
    /// in place. Does not recompute the scroll area: the panel tells its
    /// listeners first and then calls `updateVirtualSize`.
    bool setImageScale(double imageScale);
    /// Turns the view to `angle` (radians) about window point (centreX,
    /// centreY), which keeps its image point; the largest double as either
    /// coordinate means half the client size on that axis. Recomputes the
    /// rotated bounds and the scroll area.
    bool setRotation(double angle, double centreX, double centreY);
    /// Moves the offset to (x, y) within the allowed range and sets the
    /// scrollbars to match; a move is reported to the host. Values that are
    /// not finite are refused.
    bool setScrollPosition(double x, double y);
    /// The offset that centres the crop rectangle's middle, or without one
    /// the middle of the rotated bounds, in the window; then
    /// `setScrollPosition` to it.
    bool centreView();

    // ---- Scroll area

    /// Without an image: hides the scrollbars and changes nothing else.
    /// Otherwise recomputes the rotated bounds, the margins (the client size
    /// measured now), the virtual size and the scroll units (a multiple of
    /// the pixel ratio), then sets the
    /// scrollbars and clamps the offset until the client size stays the same
    /// (at most kMaxScrollbarPasses passes), and clamps once more.
    void updateVirtualSize();
    /// Measures the client size and brings the offset into the scrollbars'
    /// range; true (and the host told) when the offset moved.
    bool clampScroll();
    /// The scrollbar settings of the current offset. A scrollbar spans the
    /// picture (its rotated bounds at the display scale) and, where the view
    /// reaches past the picture into the margin, the view too: a whole
    /// picture in view gives a thumb as long as the trough, and a picture
    /// twice the client's width a thumb of half of it. Units as
    /// `updateVirtualSize` sets them, unit counts trunc(span / unit),
    /// positions from the span's left end and from its top (the toolkit's
    /// vertical position counts from the top).
    IDPScrollbars getScrollbars() const;
    /// Pixels per scroll unit for a virtual length: 1 below 2147483647 pixels
    /// and one more for each further multiple of it.
    static int calcScrollUnit(double virtualLength);
    /// The offset on one axis (0 horizontal, 1 vertical) that the toolkit's
    /// scrollbar position `position` stands for, the inverse of the positions
    /// of the settings last given to the host (which hold while a person
    /// drags a thumb, though the span of the offset reached may differ).
    double offsetForScrollPosition(int orientation, int position) const;
    /// Sets one axis' offset to what scrollbar position `position` stands
    /// for; true when it changed. No clamping: a position inside the
    /// scrollbar's range is inside the allowed range.
    bool scrollAxisToPosition(int orientation, int position);
    /// The toolkit's `Scroll` request in scroll units (-1 keeps an axis),
    /// given the scrollbars' current positions: each position is bounded to
    /// [0, count - max(1, client / unit)], the offset set to what the
    /// positions stand for and clamped. False when no position changes; the
    /// new positions are written to the outputs either way.
    bool scrollToUnits(int x, int y, int currentX, int currentY, int* newX, int* newY);
    /// One line of the line-up / line-down scrollbar events: a twentieth of
    /// the scrollable length, times `increment` (-1 or +1), cut so that the
    /// position stays within [0, count - client / unit].
    int lineIncrement(int orientation, int increment, int position) const;

    // ---- Crop rectangle (rotated-image pixels)

    /// Stores it; false when all four are unchanged.
    bool setCropRect(double x, double y, double width, double height);
    /// Width and height -1 (x and y stay); false when already so.
    bool clearCropRect();
    bool hasCropRect() const { return cropWidth >= 0.0 && cropHeight >= 0.0; }
    /// The crop rectangle in window pixels as the renderer takes it:
    /// (floor(cropX * scale - scrollX), floor(cropY * scale - scrollY),
    /// ceil(scale * cropWidth), ceil(scale * cropHeight)); without one
    /// (0, 0, cropWidth, cropHeight).
    IDPWindowRect getWindowCropRect() const;

    // ---- Conversions

    /// The source-image point under the window's bottom-left corner.
    void getViewOrigin(double* originX, double* originY) const;
    /// The view as it is drawn. At a whole display scale (1, 2, 4, ...,
    /// within a rounding error of one) with the picture upright or turned by
    /// right angles, the offset is rounded to whole window pixels, and the
    /// scale and the matrix to their exact values, so that every pixel of the
    /// picture lands on whole pixels of the window instead of being
    /// resampled across a fraction of one; otherwise the view as it is.
    /// The stored offset and every conversion stay unrounded.
    IDPDrawnView getDrawnView() const;
    /// `getWindowCropRect` for the view as it is drawn.
    IDPWindowRect getWindowCropRect(const IDPDrawnView& drawn) const;
    /// Window to image in place, as `GECoordinateConverter::screenToVirtual`
    /// (null pointers count as 0 and are not written; false when the scale is
    /// 0). A system above 1 throws `Exception` of kind ET_INVALID_PARAMETERS.
    bool screenToVirtual(double* x, double* y, bool clamp, int coordinateSystem) const;
    /// Image to window in place, as `GECoordinateConverter::virtualToScreen`.
    bool virtualToScreen(double* x, double* y, int coordinateSystem) const;

    // ---- Reading

    double getScale() const { return scale; }
    double getZoom() const { return zoom; }
    double getImageScale() const { return imageScale; }
    double getScrollX() const { return scrollX; }
    double getScrollY() const { return scrollY; }
    double getRotationAngle() const { return rotationAngle; }
    /// Four doubles (cos, -sin, sin, cos) of the angle.
    const double* getRotationMatrix() const { return rotationMatrix; }
    double getRotationCentreX() const { return rotationCentreX; }
    double getRotationCentreY() const { return rotationCentreY; }
    double getRotatedWidth() const { return rotatedWidth; }
    double getRotatedHeight() const { return rotatedHeight; }
    int getImageWidth() const { return imageWidth; }
    int getImageHeight() const { return imageHeight; }
    int getClientWidth() const { return clientWidth; }
    int getClientHeight() const { return clientHeight; }
    double getVirtualWidth() const { return virtualWidth; }
    double getVirtualHeight() const { return virtualHeight; }
    double getMarginX() const { return marginX; }
    double getMarginY() const { return marginY; }
    int getScrollUnitX() const { return scrollUnitX; }
    int getScrollUnitY() const { return scrollUnitY; }
    double getCropX() const { return cropX; }
    double getCropY() const { return cropY; }
    double getCropWidth() const { return cropWidth; }
    double getCropHeight() const { return cropHeight; }

private:
    void measureClientSize(int* width, int* height);
    void updateRotatedBounds();
    IDPWindowRect windowCropRectAt(double atScrollX, double atScrollY, double atScale) const;
    void applyScrollbars();

    /// What a scrollbar spans, as offsets: [lowX, highX] horizontally and
    /// [lowY, highY] vertically.
    struct Span
    {
        double lowX = 0.0;
        double highX = 0.0;
        double lowY = 0.0;
        double highY = 0.0;
    };
    Span currentSpan() const;
    IDPScrollbars scrollbarsOf(const Span& span) const;

    IDPViewHost* host;

    double scrollX = 0.0;
    double scrollY = 0.0;
    double rotationAngle = 0.0;
    double rotationMatrix[4] = {1.0, 0.0, 0.0, 1.0};
    double rotationCentreX = 0.0;
    double rotationCentreY = 0.0;
    double rotatedWidth = 0.0;
    double rotatedHeight = 0.0;
    double scale = 1.0;
    double imageScale = 1.0;
    double zoom = 1.0;
    std::int32_t imageWidth = 0;
    std::int32_t imageHeight = 0;
    std::int32_t clientWidth = 0;
    std::int32_t clientHeight = 0;
    double virtualWidth = 0.0;
    double virtualHeight = 0.0;
    double marginX = 0.0;
    double marginY = 0.0;
    std::int32_t scrollUnitX = 1;
    std::int32_t scrollUnitY = 1;
    std::int32_t pixelRatio = 1;
    /// The span of the scrollbars last given to the host.
    Span shownSpan;
    double cropX = 0.0;
    double cropY = 0.0;
    double cropWidth = -1.0;
    double cropHeight = -1.0;
};

} // namespace GUI
