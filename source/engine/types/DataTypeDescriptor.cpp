/*
 * Base rules for socket types: null, or a descriptor of a derived class, counts as incompatible.
 */
#include "engine/types/DataTypeDescriptor.h"

#include <typeinfo>

namespace ProcessingEngine
{
bool DataTypeDescriptor::isCompatible(const DataTypeDescriptor* other) const
{
    return other && typeid(*other) == typeid(*this);
}

std::string DataTypeDescriptor::getName(int) const
{
    return "(unknown)";
}
} // namespace ProcessingEngine
