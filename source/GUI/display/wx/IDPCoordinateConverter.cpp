/*
 * Answers each coordinate question from the display panel's view state, fetched anew at every
 * call, so no scale, angle or size is kept here that could go stale. The two point conversions
 * check the coordinate system first and otherwise hand back the view state's own result.
 */
#include "GUI/display/wx/IDPCoordinateConverter.h"

#include "GUI/display/wx/ImageDisplayPanel.h"
#include "foundation/Exception.h"

namespace GUI
{

IDPCoordinateConverter::IDPCoordinateConverter(ImageDisplayPanel* panel) : panel(panel) {}

bool IDPCoordinateConverter::screenToVirtual(double* x, double* y, bool clamp, int coordinateSystem)
{
    // Systems 0 and 1 pass and 2 throws, before x or y has been read or changed.
    if (coordinateSystem > 1)
        throw Exception(ET_INVALID_PARAMETERS,
                        "An unrecognised coordinate system was passed to GUI::IDPCoordinateConverter::screenToVirtual");
    return panel->getViewState().screenToVirtual(x, y, clamp, coordinateSystem);
}

bool IDPCoordinateConverter::virtualToScreen(double* x, double* y, int coordinateSystem)
{
    if (coordinateSystem > 1)
        throw Exception(ET_INVALID_PARAMETERS,
                        "An unrecognised coordinate system was passed to GUI::IDPCoordinateConverter::virtualToScreen");
    return panel->getViewState().virtualToScreen(x, y, coordinateSystem);
}

double IDPCoordinateConverter::getScale()
{
    return panel->getViewState().getScale();
}

double IDPCoordinateConverter::getRotation()
{
    return panel->getViewState().getRotationAngle();
}

void IDPCoordinateConverter::getWindowSize(int* width, int* height)
{
    // Either pointer may be null when the caller wants only one of the two sizes.
    if (width)
        *width = panel->getViewState().getClientWidth();
    if (height)
        *height = panel->getViewState().getClientHeight();
}

int IDPCoordinateConverter::getWindowWidth()
{
    return panel->getViewState().getClientWidth();
}

int IDPCoordinateConverter::getWindowHeight()
{
    return panel->getViewState().getClientHeight();
}

} // namespace GUI
