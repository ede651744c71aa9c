/*
 * Holds a shader parameter's values as raw bytes and passes on changes to parameters linked to it.
 * An unlinked parameter owns its storage; a linked one forwards reads and writes to its source,
 * whose markChanged then stamps the source and the dependants still alive. Links made here go
 * straight to an unlinked root, so forwarding takes one step. A linked object must be owned by a
 * shared pointer before it registers, which is why the two factory functions construct first and
 * register afterwards.
 */
#include "engine/operators/UniformParameter.h"

#include "engine/operators/OperatorException.h"
#include "engine/types/PPDataTypes.h"

#include <algorithm>
#include <cstring>

namespace ProcessingEngine
{
namespace
{
void throwOutOfBounds()
{
    throw OperatorException(OE_OPERATOR_ERROR, "Array index out of bounds");
}
} // namespace

UniformParameter::UniformParameter(int arrayLength, const char* name, int dataType, int numComponents, int elementType)
    : name(name ? name : ""), dataType(dataType), numComponents(numComponents), elementType(elementType),
      arrayLength(arrayLength)
{
    const int elementSize = getPPElementTypeSize(elementType);
    if (dataType == PPDT_STRUCTURE)
        throw OperatorException(OE_UNKNOWN_ERROR, "Uniform variable structures not supported.");
    // Without at least one element of at least one component the bytes per
    // element cannot be computed and every access would be out of bounds.
    if (arrayLength < 1 || numComponents < 1)
        throw OperatorException(OE_UNKNOWN_ERROR, "Invalid array length or component count passed to "
                                                  "ProcessingEngine::UniformParameter::UniformParameter");
    // With 16 components of 4 bytes and an array of 3, the total is 192 bytes and one element
    // takes 64.
    sizeInBytes = numComponents * elementSize * arrayLength;
    bytesPerElement = sizeInBytes / arrayLength;
    storage.assign(sizeInBytes, 0);
}

// The changed flag and the change stamp are left out of the initialiser list on purpose of their
// defaults: the copy starts as changed, with a new clock stamp instead of the source's.
UniformParameter::UniformParameter(const UniformParameter& source)
    : EnableSharedFromThisInternal(), EnableSharedFromThis<UniformParameter>(), name(source.name),
      dataType(source.dataType), numComponents(source.numComponents), elementType(source.elementType),
      arrayLength(source.arrayLength), sizeInBytes(source.sizeInBytes), bytesPerElement(source.bytesPerElement),
      linkedSource(source.linkedSource)
{
    if (!linkedSource) {
        storage.assign(sizeInBytes, 0);
        if (const void* values = source.getData())
            std::memcpy(storage.data(), values, sizeInBytes);
    }
}

std::shared_ptr<UniformParameter> UniformParameter::createLinked(const std::shared_ptr<UniformParameter>& source)
{
    if (!source)
        throw OperatorException(OE_UNKNOWN_ERROR,
                                "A NULL pointer was passed to ProcessingEngine::UniformParameter::createLinked");
    // Linking to a linked parameter goes to its root: if B is linked to A, a parameter linked to B
    // gets A as its source. markChanged relies on this flat structure.
    std::shared_ptr<UniformParameter> root = source->linkedSource ? source->linkedSource : source;
    auto linked = std::make_shared<UniformParameter>(*root);
    // Copying the unlinked root also copied its values. They are released here, since reads and
    // writes will go to the root.
    linked->storage.clear();
    linked->storage.shrink_to_fit();
    linked->linkedSource = root;
    linked->registerWithSource();
    return linked;
}

std::shared_ptr<UniformParameter> UniformParameter::createCopy(const UniformParameter& source)
{
    auto copy = std::make_shared<UniformParameter>(source);
    copy->registerWithSource();
    return copy;
}

void UniformParameter::registerWithSource()
{
    if (!linkedSource)
        return;
    auto self = EnableSharedFromThis<UniformParameter>::sharedFromThis();
    auto& list = linkedSource->dependants;
    // A second entry for the same parameter would mark it twice per change. Expired entries lock
    // to null and so cannot match.
    const bool listed = std::any_of(list.begin(), list.end(),
                                    [&](const std::weak_ptr<UniformParameter>& entry) { return entry.lock() == self; });
    if (!listed)
        list.push_back(self);
}

void UniformParameter::setValues(const void* source, int first, int count)
{
    // Comparing with arrayLength - count avoids overflow in first + count. For length 4, first 3
    // and count 2, 3 > 2 throws. The test for a negative count must come first.
    if (first < 0 || count < 0 || first > arrayLength - count)
        throwOutOfBounds();
    if (!source && count > 0)
        throw OperatorException(OE_OPERATOR_ERROR,
                                "A NULL pointer was passed to ProcessingEngine::UniformParameter::setValues");
    // A linked parameter keeps no values: the write goes to the source, which
    // marks this parameter changed as one of its dependants.
    if (linkedSource)
        return linkedSource->setValues(source, first, count);
    if (count > 0)
        std::memcpy(storage.data() + static_cast<std::size_t>(first) * bytesPerElement, source,
                    static_cast<std::size_t>(count) * bytesPerElement);
    // A run of 0 elements copies nothing but still counts as a change.
    markChanged();
}

void UniformParameter::setValue(const void* source, int index)
{
    if (index < 0 || index >= arrayLength)
        throwOutOfBounds();
    setValues(source, index, 1);
}

void UniformParameter::setAll(const void* source)
{
    if (!source)
        return;
    if (linkedSource)
        return linkedSource->setAll(source);
    std::memcpy(storage.data(), source, sizeInBytes);
    markChanged();
}

const void* UniformParameter::getValue(int index) const
{
    if (linkedSource)
        return linkedSource->getValue(index);
    if (index < 0 || index >= arrayLength)
        return nullptr;
    return storage.data() + static_cast<std::size_t>(index) * bytesPerElement;
}

const void* UniformParameter::getData() const
{
    if (linkedSource)
        return linkedSource->getData();
    return storage.data();
}

std::uint64_t UniformParameter::getLastChange() const
{
    // A link made after the source's last write keeps its own later stamp: own 7 and source 5 give
    // 7, so readers notice the new parameter.
    return linkedSource ? std::max(lastChange, linkedSource->getLastChange()) : lastChange;
}

void UniformParameter::markChanged()
{
    changed = true;
    lastChange = ModificationClock::tick();
    // A dependant's own markChanged may not touch this list (dependants are
    // linked to a root, which has no source), so walking it in place is safe.
    for (auto entry = dependants.begin(); entry != dependants.end();) {
        // The locked pointer keeps the dependant alive until its markChanged returns.
        if (auto dependant = entry->lock()) {
            dependant->markChanged();
            ++entry;
        } else {
            entry = dependants.erase(entry);
        }
    }
}
} // namespace ProcessingEngine
