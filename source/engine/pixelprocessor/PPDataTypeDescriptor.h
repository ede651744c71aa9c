#pragma once

#include "engine/pixelprocessor/PPDataObject.h"

#include <memory>

namespace ProcessingEngine
{
class DataTypeDescriptor;

/// One socket of a program: a 4-element float vector (one RGBA pixel) with
/// array length 1, whatever its `DataTypeDescriptor`. Created unassigned and
/// bound once to a socket by `PixelProcessor::setSocketType`; the type
/// descriptor object is shared with clones and the operator's socket.
class PPDataTypeDescriptor : public PPDataObject
{
public:
    PPDataTypeDescriptor(const char* declaredName, PixelProcessor* owner,
                         const std::shared_ptr<DataTypeDescriptor>& dataTypeDescriptor);
    /// Copy form: same name, type object, socket index and socket type, a new
    /// owner and object name.
    PPDataTypeDescriptor(PixelProcessor* owner, const PPDataTypeDescriptor& source);
    ~PPDataTypeDescriptor() override = default;

    int getDataType() const override;
    int getNumElements() const override { return 4; }
    int getElementType() const override;
    std::shared_ptr<PPDataObject> clone(PixelProcessor* owner) const override;

    /// The owning program (the same as `getPixelProcessor`).
    PixelProcessor* getOwner() const { return getPixelProcessor(); }

    const std::shared_ptr<DataTypeDescriptor>& getDataTypeDescriptor() const { return dataTypeDescriptor; }
    int getSocketIndex() const { return socketIndex; }
    /// `PPST_UNASSIGNED` until bound, then `PPST_INPUT` or `PPST_OUTPUT`.
    int getSocketType() const { return socketType; }

    const char* getClassName() const override { return "ProcessingEngine::PPDataTypeDescriptor"; }

private:
    friend class PixelProcessor;

    std::shared_ptr<DataTypeDescriptor> dataTypeDescriptor;
    int socketIndex = 0;
    int socketType;
};
} // namespace ProcessingEngine
