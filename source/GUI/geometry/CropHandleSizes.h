#pragma once

namespace GUI
{

/// The sizes of the crop tool's handles for a crop region of cropWidth x
/// cropHeight image pixels shown at `scale` window pixels per image pixel:
/// the margin (half the thickness across the edge line) and the lengths of
/// the horizontal and vertical handles. A handle is a third of its edge less
/// 4 window pixels, kept within 2..32 window pixels; the margin is 2 window
/// pixels when drawing (windowUnits true) and 2.5 window pixels, given in
/// image pixels, when hit-testing (windowUnits false), so the pointer catches
/// a handle half a pixel beyond what is drawn.
///
/// Returns false and writes nothing when the scale is practically 0; null
/// outputs are skipped. Shared by the crop layer and its overlay.
bool calcCropHandleSizes(bool windowUnits, double cropWidth, double cropHeight, double scale, double* margin,
                         double* lengthX, double* lengthY);

} // namespace GUI
