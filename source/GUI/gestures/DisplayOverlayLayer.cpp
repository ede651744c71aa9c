/*
 * Supplies the default layer behaviour: opacity handed down by multiplication, enable notices
 * ignored.
 */
#include "GUI/gestures/DisplayOverlayLayer.h"

namespace GUI
{

double DisplayOverlayLayer::remainingOpacity(double remaining)
{
    return transparency * remaining;
}

void DisplayOverlayLayer::setOverlaysEnabled(bool) {}

} // namespace GUI
