/*
 * Lets program-building code write to vector targets with plain assignment syntax. An assignment
 * operator passes its source to the shared assign method, which appends an assignment operation to
 * the program and copies no data itself. The handles also act as values: their accessor requests
 * are forwarded to the held write accessor. The output handles add only a narrower constructor
 * argument type.
 */
#include "engine/pixelprocessor/PPVectorWriteAccessorPtr.h"

#include "engine/pixelprocessor/PPAssignmentOperation.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
PPVectorWriteAccessorPtr::PPVectorWriteAccessorPtr(const std::shared_ptr<PPVectorWriteAccessor>& accessor)
    : PPSharedPtr<PPVectorWriteAccessor>(accessor)
{}

void PPVectorWriteAccessorPtr::assign(const PPData& source) const
{
    const std::shared_ptr<PPVectorWriteAccessor>& target = *this;
    PixelProcessor* program = target->getPixelProcessor();
    // Programs are compared by address, so an equal but separate program is refused. The test
    // comes before the source is asked for a read accessor, so a failure adds no operation.
    if (source.getPixelProcessor() != program)
        throw PixelProcessorException(
            PPE_OBJECT_ERROR, "Cannot copy data from the data objects that belong to different pixel processors.");
    auto assignment = std::make_shared<PPAssignmentOperation>(program, target, source.createReadAccessor());
    program->addOperation(assignment);
}

// checkedHandleElementType receives the required count of 1 and delivers the element type for the
// scalar base.
PPVectorWriteAccessor1Ptr::PPVectorWriteAccessor1Ptr(const std::shared_ptr<PPVectorWriteAccessor>& accessor)
    : PPVectorWriteAccessorPtr(accessor),
      PPScalar(checkedHandleElementType(accessor, 1,
                                        "ProcessingEngine::PPVectorWriteAccessor1Ptr::PPVectorWriteAccessor1Ptr"))
{}

std::shared_ptr<PPDataReadAccessor> PPVectorWriteAccessor1Ptr::createReadAccessor() const
{
    return (*this)->createReadAccessor();
}

std::shared_ptr<PPDataWriteAccessor> PPVectorWriteAccessor1Ptr::createWriteAccessor() const
{
    return (*this)->createWriteAccessor();
}

PixelProcessor* PPVectorWriteAccessor1Ptr::getPixelProcessor() const
{
    return (*this)->getPixelProcessor();
}

// This assigns to the target in the program, not to the handle, which keeps referring to the same
// accessor.
PPVectorWriteAccessor1Ptr& PPVectorWriteAccessor1Ptr::operator=(const PPScalar& source)
{
    assign(source);
    return *this;
}

PPVectorWriteAccessor3Ptr::PPVectorWriteAccessor3Ptr(const std::shared_ptr<PPVectorWriteAccessor>& accessor)
    : PPVectorWriteAccessorPtr(accessor), PPVectorNum<3>(checkedHandleElementType(
                                              accessor, 3,
                                              "ProcessingEngine::PPVectorWriteAccessor3Ptr::PPVectorWriteAccessor3Ptr"))
{}

std::shared_ptr<PPDataReadAccessor> PPVectorWriteAccessor3Ptr::createReadAccessor() const
{
    return (*this)->createReadAccessor();
}

std::shared_ptr<PPDataWriteAccessor> PPVectorWriteAccessor3Ptr::createWriteAccessor() const
{
    return (*this)->createWriteAccessor();
}

PixelProcessor* PPVectorWriteAccessor3Ptr::getPixelProcessor() const
{
    return (*this)->getPixelProcessor();
}

std::shared_ptr<PPDataAccessor> PPVectorWriteAccessor3Ptr::createSwizzleAccessor(const PPSwizzle& swizzle) const
{
    // The swizzle goes on unchanged to the accessor: for a variable write accessor showing
    // {2,1,0}, {0} selects element 0 of the variable, not element 2.
    return (*this)->createSwizzleAccessor(swizzle);
}

PPVectorWriteAccessor3Ptr& PPVectorWriteAccessor3Ptr::operator=(const PPVectorNum<3>& source)
{
    assign(source);
    return *this;
}

// The accessor reaches the base as a PPVectorWriteAccessor, so the one-element requirement applies
// to outputs as well.
PPOutputAccessor1Ptr::PPOutputAccessor1Ptr(const std::shared_ptr<PPOutputAccessor>& accessor)
    : PPVectorWriteAccessor1Ptr(accessor)
{}

PPOutputAccessor3Ptr::PPOutputAccessor3Ptr(const std::shared_ptr<PPOutputAccessor>& accessor)
    : PPVectorWriteAccessor3Ptr(accessor)
{}
} // namespace ProcessingEngine
