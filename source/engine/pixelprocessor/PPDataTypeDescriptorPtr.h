#pragma once

#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/pixelprocessor/PPSharedPtr.h"
#include "engine/pixelprocessor/PPVector.h"

/// Building handles of a program's sockets. A socket handle is a 4-element
/// float vector that reads its input socket or writes its output socket
/// through new socket accessors. Misuse throws `PixelProcessorException`;
/// nothing is created then.

namespace ProcessingEngine
{
class DataTypeDescriptor;
class PPOutputAccessor1Ptr;
class PPOutputAccessor3Ptr;

/// The handle of one socket descriptor.
class PPDataTypeDescriptorPtr : public PPSharedPtr<PPDataTypeDescriptor>, public PPVectorNum<4>
{
public:
    explicit PPDataTypeDescriptorPtr(const std::shared_ptr<PPDataTypeDescriptor>& descriptor);
    PPDataTypeDescriptorPtr(const PPDataTypeDescriptorPtr&) = default;
    ~PPDataTypeDescriptorPtr() override = default;

    /// A new input accessor; only for an input socket, else `PPE_OBJECT_ERROR`
    /// "Invalid operation: Cannot read data from an output socket (or
    /// unassigned one)".
    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    /// A new output accessor; only for an output socket, else
    /// `PPE_OBJECT_ERROR` "Invalid operation: Cannot write data to an input
    /// socket (or unassigned one)".
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override;
    /// A new input or output accessor restricted to `swizzle`; an unbound
    /// socket throws `PPE_UNKNOWN_ERROR` "Invalid (or unallocated) socket type
    /// in ProcessingEngine::PPDataTypeDescriptorPtr::createSwizzleAccessor".
    std::shared_ptr<PPDataAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const override;

    PPDataTypeDescriptorPtr& operator=(const PPDataTypeDescriptorPtr&) = delete;
};

/// Creates the descriptor "input" of `program` and binds it to input socket 0.
class PPInputDataTypeDescriptorPtr : public PPDataTypeDescriptorPtr
{
public:
    PPInputDataTypeDescriptorPtr(const std::shared_ptr<DataTypeDescriptor>& type,
                                 const std::shared_ptr<PixelProcessor>& program);
    ~PPInputDataTypeDescriptorPtr() override = default;
};

/// Creates the descriptor "output" of `program` and binds it to output socket
/// 0.
class PPOutputDataTypeDescriptorPtr : public PPDataTypeDescriptorPtr
{
public:
    PPOutputDataTypeDescriptorPtr(const std::shared_ptr<DataTypeDescriptor>& type,
                                  const std::shared_ptr<PixelProcessor>& program);
    ~PPOutputDataTypeDescriptorPtr() override = default;
};
} // namespace ProcessingEngine
