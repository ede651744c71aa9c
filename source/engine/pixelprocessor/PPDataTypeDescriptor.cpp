/*
 * Builds and copies socket descriptors whose reported type is fixed, while the DataTypeDescriptor
 * is only carried along and has no influence on it.
 */
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"

#include "engine/types/DataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"

namespace ProcessingEngine
{
PPDataTypeDescriptor::PPDataTypeDescriptor(const char* declaredName, PixelProcessor* owner,
                                           const std::shared_ptr<DataTypeDescriptor>& dataTypeDescriptor)
    : PPDataObject(declaredName, owner), dataTypeDescriptor(dataTypeDescriptor), socketType(PPST_UNASSIGNED)
{}

// The copy takes over the binding its source has at this moment, so copying a descriptor before it
// is bound gives an unassigned one.
PPDataTypeDescriptor::PPDataTypeDescriptor(PixelProcessor* owner, const PPDataTypeDescriptor& source)
    : PPDataObject(source.getDeclaredName().c_str(), owner), dataTypeDescriptor(source.dataTypeDescriptor),
      socketIndex(source.socketIndex), socketType(source.socketType)
{}

int PPDataTypeDescriptor::getDataType() const
{
    return PPDT_VECTOR;
}

int PPDataTypeDescriptor::getElementType() const
{
    return PPET_FLOAT;
}

std::shared_ptr<PPDataObject> PPDataTypeDescriptor::clone(PixelProcessor* owner) const
{
    // Passing the owner first selects the copy form rather than the constructor that takes a name.
    return std::make_shared<PPDataTypeDescriptor>(owner, *this);
}
} // namespace ProcessingEngine
