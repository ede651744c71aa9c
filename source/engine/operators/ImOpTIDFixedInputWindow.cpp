/*
 * Hands out a copy of one stored window whichever input index is asked for, so changing that
 * window changes the answer for all inputs.
 */
#include "engine/operators/ImOpTIDFixedInputWindow.h"

namespace ProcessingEngine
{
ImOpTIDFixedInputWindow::ImOpTIDFixedInputWindow(unsigned numInputs, unsigned numOutputs)
    : ImOpTiledImageDriver(numInputs, numOutputs)
{}

ImOpTIDFixedInputWindow::~ImOpTIDFixedInputWindow() = default;

bool ImOpTIDFixedInputWindow::getFixedInputWindow(unsigned, ImOpTIDInputWindow* out)
{
    if (!out) {
        return false;
    }
    *out = window;
    return true;
}
} // namespace ProcessingEngine
