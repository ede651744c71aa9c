/*
 * Makes a read accessor usable wherever data is asked for a read, by handing out a shared pointer
 * to itself rather than a new node, and throws when asked for a write.
 */
#include "engine/pixelprocessor/PPDataReadAccessor.h"

#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
PPDataReadAccessor::PPDataReadAccessor(PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataAccessor(owner, arrayIndex)
{}

std::shared_ptr<PPDataReadAccessor> PPDataReadAccessor::createReadAccessor() const
{
    return sharedAs<PPDataReadAccessor>();
}

std::shared_ptr<PPDataWriteAccessor> PPDataReadAccessor::createWriteAccessor() const
{
    throw PixelProcessorException(PPE_COMPILATION_FAILED, "Cannot write to a read accessor");
}
} // namespace ProcessingEngine
