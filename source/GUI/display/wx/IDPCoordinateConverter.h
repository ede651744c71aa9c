#pragma once

#include "GUI/gestures/GECoordinateConverter.h"

namespace GUI
{

class ImageDisplayPanel;

/// The coordinate converter of an image display panel: reads the panel's
/// current view at every call (see `GECoordinateConverter` for the rules).
/// A coordinate system above 1 throws `Exception` of kind
/// ET_INVALID_PARAMETERS naming this class's operation. The panel makes it
/// and outlives its use (the panel's gesture engine holds it); GUI thread
/// only.
class IDPCoordinateConverter : public GECoordinateConverter
{
public:
    explicit IDPCoordinateConverter(ImageDisplayPanel* panel);

    bool screenToVirtual(double* x, double* y, bool clamp, int coordinateSystem) override;
    bool virtualToScreen(double* x, double* y, int coordinateSystem) override;
    double getScale() override;
    double getRotation() override;
    void getWindowSize(int* width, int* height) override;
    int getWindowWidth() override;
    int getWindowHeight() override;

private:
    ImageDisplayPanel* panel;
};

} // namespace GUI
