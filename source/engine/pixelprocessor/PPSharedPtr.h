#pragma once

#include <memory>

namespace ProcessingEngine
{
class PPDataAccessor;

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

/// The element type of the accessor a fixed-length vector handle wraps.
/// Throws `PixelProcessorException` `PPE_UNKNOWN_ERROR` "A NULL pointer was
/// passed to " + `handleName` for a null accessor, and the handle's
/// component-count message unless the accessor shows `count` elements
/// (`handleName` is the handle's qualified constructor).
int checkedHandleElementType(const std::shared_ptr<PPDataAccessor>& accessor, int count, const char* handleName);
} // namespace ProcessingEngine
