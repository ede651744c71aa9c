/*
 * Ties a GPU uniform parameter to an updater that is asked to refresh it and to a prelude text
 * that is written to a stream unchanged.
 */
#include "engine/pixelprocessor/PPExtraUniformParameterGPU.h"

#include "engine/pixelprocessor/PixelProcessorException.h"

#include <ostream>

namespace ProcessingEngine
{
PPExtraUniformParameterGPU::PPExtraUniformParameterGPU(
    int arrayLength, PixelProcessor* owner, int dataType, int numComponents, int elementType, const char* prelude,
    const PPUniformFreezeInfo* freezeRecord, const std::shared_ptr<PPExtraUniformParameterGPUUpdater>& updater)
    : PPUniformParameterGPU(dataType, numComponents, elementType, owner, arrayLength, freezeRecord),
      prelude(prelude ? prelude : ""), updater(updater)
{
    if (!updater)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR,
            "A NULL updater was passed to ProcessingEngine::PPExtraUniformParameterGPU::PPExtraUniformParameterGPU");
}

void PPExtraUniformParameterGPU::writePrelude(std::ostream& stream) const
{
    stream << prelude;
}

bool PPExtraUniformParameterGPU::update(bool force)
{
    // The constructor refuses a null updater, so it is called without a test. When it answers
    // false, the parameter is not marked as changed, even if force is set.
    if (!updater->update(*this, force))
        return false;
    markChanged();
    return true;
}
} // namespace ProcessingEngine
