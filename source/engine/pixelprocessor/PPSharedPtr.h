#pragma once

#include <memory>

namespace ProcessingEngine
{
/// A shared pointer to a node (or data object) of class `T`: the node part of
/// every building handle. Copying a handle copies the pointer, so the copy
/// names the same node.
template <class T>
class PPSharedPtr : public std::shared_ptr<T>
{
public:
    PPSharedPtr() = default;
    PPSharedPtr(std::shared_ptr<T> pointer) : std::shared_ptr<T>(std::move(pointer)) {}
};
} // namespace ProcessingEngine
