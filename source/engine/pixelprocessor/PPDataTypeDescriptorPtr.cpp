/*
 * Turns socket descriptors into handles that act as vectors when a program is built. An input or
 * output handle first runs boundDescriptor, which creates the descriptor and binds it to socket 0,
 * and then hands the result to the base handle. Later requests for a read, a write or a swizzle
 * look at the descriptor's socket type and make a new accessor for the same descriptor. The
 * binding therefore has to be in place before a handle can produce any accessor.
 */
#include "engine/pixelprocessor/PPDataTypeDescriptorPtr.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPInputAccessor.h"
#include "engine/pixelprocessor/PPOutputAccessor.h"
#include "engine/pixelprocessor/PPVectorWriteAccessorPtr.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

namespace ProcessingEngine
{
namespace
{
// Runs inside the base initializer of the input and output handles, so a null program has to be
// caught here, before it is dereferenced for the binding.
std::shared_ptr<PPDataTypeDescriptor> boundDescriptor(const char* name, int socketKind,
                                                      const std::shared_ptr<DataTypeDescriptor>& type,
                                                      const std::shared_ptr<PixelProcessor>& program)
{
    if (!program)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPDataTypeDescriptorPtr");
    auto descriptor = std::make_shared<PPDataTypeDescriptor>(name, program.get(), type);
    // Binding before the return matters because the socket type decides between reading and
    // writing; an unassigned descriptor is refused both.
    program->setSocketType(descriptor, socketKind, 0);
    return descriptor;
}
} // namespace

PPDataTypeDescriptorPtr::PPDataTypeDescriptorPtr(const std::shared_ptr<PPDataTypeDescriptor>& descriptor)
    : PPSharedPtr<PPDataTypeDescriptor>(descriptor), PPVectorNum<4>(PPET_FLOAT)
{
    if (!descriptor)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "A NULL pointer was passed to ProcessingEngine::PPDataTypeDescriptorPtr");
}

std::shared_ptr<PPDataReadAccessor> PPDataTypeDescriptorPtr::createReadAccessor() const
{
    // The handle is itself the shared pointer. Naming it lets the arrow reach the descriptor, and
    // the same object is then passed on as the accessor's descriptor argument.
    const auto& descriptor = *this;
    if (descriptor->getSocketType() != PPST_INPUT)
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "Invalid operation: Cannot read data from an output socket (or unassigned one)");
    return std::make_shared<PPInputAccessor>(descriptor->getPixelProcessor(), descriptor);
}

std::shared_ptr<PPDataWriteAccessor> PPDataTypeDescriptorPtr::createWriteAccessor() const
{
    const auto& descriptor = *this;
    if (descriptor->getSocketType() != PPST_OUTPUT)
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "Invalid operation: Cannot write data to an input socket (or unassigned one)");
    return std::make_shared<PPOutputAccessor>(descriptor->getPixelProcessor(), descriptor);
}

PixelProcessor* PPDataTypeDescriptorPtr::getPixelProcessor() const
{
    return (*this)->getPixelProcessor();
}

std::shared_ptr<PPDataAccessor> PPDataTypeDescriptorPtr::createSwizzleAccessor(const PPSwizzle& swizzle) const
{
    const auto& descriptor = *this;
    // The socket type alone picks the accessor, so the caller does not say whether it wants to
    // read or write and gets the result as the common base type.
    switch (descriptor->getSocketType()) {
    case PPST_INPUT:
        return std::make_shared<PPInputAccessor>(swizzle, descriptor->getPixelProcessor(), descriptor);
    case PPST_OUTPUT:
        return std::make_shared<PPOutputAccessor>(swizzle, descriptor->getPixelProcessor(), descriptor);
    default:
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR,
            "Invalid (or unallocated) socket type in ProcessingEngine::PPDataTypeDescriptorPtr::createSwizzleAccessor");
    }
}

PPInputDataTypeDescriptorPtr::PPInputDataTypeDescriptorPtr(const std::shared_ptr<DataTypeDescriptor>& type,
                                                           const std::shared_ptr<PixelProcessor>& program)
    : PPDataTypeDescriptorPtr(boundDescriptor("input", PPST_INPUT, type, program))
{}

PPOutputDataTypeDescriptorPtr::PPOutputDataTypeDescriptorPtr(const std::shared_ptr<DataTypeDescriptor>& type,
                                                             const std::shared_ptr<PixelProcessor>& program)
    : PPDataTypeDescriptorPtr(boundDescriptor("output", PPST_OUTPUT, type, program))
{}

// Makes the output accessor without testing the socket type, unlike createSwizzleAccessor; it
// relies on the constructor having bound the descriptor as an output.
PPOutputAccessor1Ptr PPOutputDataTypeDescriptorPtr::a() const
{
    // Entry 3 of the swizzle table is {3}.
    return PPOutputAccessor1Ptr(std::make_shared<PPOutputAccessor>(swizzleTable[3], getPixelProcessor(), *this));
}

// Selects components 0 to 2, so component 3 is not part of the write; a() covers that one. As
// there, the socket type is not tested.
PPOutputAccessor3Ptr PPOutputDataTypeDescriptorPtr::rgb() const
{
    // Entry 56 of the swizzle table is {0,1,2}.
    return PPOutputAccessor3Ptr(std::make_shared<PPOutputAccessor>(swizzleTable[56], getPixelProcessor(), *this));
}
} // namespace ProcessingEngine
