/*
 * The operation chooses which hooks to call; this generator receives them with the same state.
 */
#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include "engine/pixelprocessor/PPOperation.h"

namespace ProcessingEngine
{
void PixelProcessorImpl::generateOperation(PPOperation& operation, PPCompilerState& state)
{
    operation.generateCode(*this, state);
}
} // namespace ProcessingEngine
