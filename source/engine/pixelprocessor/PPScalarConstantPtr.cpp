/*
 * Wraps a scalar constant node in a handle that passes accessor and program requests on to it. The
 * float and int forms create their node first and hand it to the common constructor.
 */
#include "engine/pixelprocessor/PPScalarConstantPtr.h"

#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
const std::shared_ptr<PPScalarConstant>& checkedScalarConstant(const std::shared_ptr<PPScalarConstant>& constant)
{
    if (!constant)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPScalarConstantPtr");
    return constant;
}
} // namespace

// The pointer base comes first in the class declaration, so the null check runs before `constant`
// is dereferenced for its element type. Reordering the bases would break that.
PPScalarConstantPtr::PPScalarConstantPtr(const std::shared_ptr<PPScalarConstant>& constant)
    : PPSharedPtr<PPScalarConstant>(checkedScalarConstant(constant)), PPScalar(constant->getElementType())
{}

std::shared_ptr<PPDataReadAccessor> PPScalarConstantPtr::createReadAccessor() const
{
    return (*this)->createReadAccessor();
}

std::shared_ptr<PPDataWriteAccessor> PPScalarConstantPtr::createWriteAccessor() const
{
    // A plain `PPScalarConstant` answers this by throwing, so the handle cannot be written to
    // either.
    return (*this)->createWriteAccessor();
}

PixelProcessor* PPScalarConstantPtr::getPixelProcessor() const
{
    return (*this)->getPixelProcessor();
}

PPScalarConstantFloatPtr::PPScalarConstantFloatPtr(float value, PixelProcessor* program)
    : PPScalarConstantPtr(std::make_shared<PPScalarConstant>(value, program))
{}

// Only the raw pointer is passed on, and the node stores it as a plain back pointer, so it does
// not keep the program alive.
PPScalarConstantFloatPtr::PPScalarConstantFloatPtr(float value, const std::shared_ptr<PixelProcessor>& program)
    : PPScalarConstantFloatPtr(value, program.get())
{}

PPScalarConstantIntPtr::PPScalarConstantIntPtr(int value, PixelProcessor* program)
    : PPScalarConstantPtr(std::make_shared<PPScalarConstant>(value, program))
{}

PPScalarConstantIntPtr::PPScalarConstantIntPtr(int value, const std::shared_ptr<PixelProcessor>& program)
    : PPScalarConstantIntPtr(value, program.get())
{}
} // namespace ProcessingEngine
