/*
 * Makes an assignment target answer a request for a write accessor with a shared pointer to
 * itself, so no second node arises, and throw on a request for a read instead of returning an
 * empty pointer.
 */
#include "engine/pixelprocessor/PPDataWriteAccessor.h"

#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
PPDataWriteAccessor::PPDataWriteAccessor(PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataAccessor(owner, arrayIndex)
{}

std::shared_ptr<PPDataReadAccessor> PPDataWriteAccessor::createReadAccessor() const
{
    throw PixelProcessorException(PPE_COMPILATION_FAILED, "Cannot read from a write accessor");
}

std::shared_ptr<PPDataWriteAccessor> PPDataWriteAccessor::createWriteAccessor() const
{
    return sharedAs<PPDataWriteAccessor>();
}
} // namespace ProcessingEngine
