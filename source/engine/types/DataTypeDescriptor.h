#pragma once

#include <string>

namespace ProcessingEngine
{
/// The type of an image-operator socket, held by shared pointer by operator
/// sockets and by the program's socket descriptors. Two descriptors are
/// compatible when they have exactly the same dynamic class.
class DataTypeDescriptor
{
public:
    virtual ~DataTypeDescriptor() = default;

    virtual bool isCompatible(const DataTypeDescriptor* other) const;

    /// "(unknown)"; the argument is not read (callers pass 1).
    virtual std::string getName(int form) const;
};
} // namespace ProcessingEngine
