#pragma once

#include "foundation/EnableSharedFromThis.h"
#include "foundation/ModificationClock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ProcessingEngine
{
/// A named value, or array of values, that parameterises an image operator
/// and ends up in a shader uniform (for example the 4 x 4 colour transform
/// "transform"). Always held by shared pointer.
///
/// Type: a pixel-processor data type (scalar, vector or matrix; structures are
/// refused), the component count of one value (16 for a 4 x 4 matrix), the
/// element type of a component and the array length. The storage holds the
/// array elements one after another, zero-filled at construction; a bool
/// takes 4 bytes here.
///
/// A parameter may be linked to a source parameter: it then keeps no values
/// of its own, reads and writes go to the source, and the source lists it as a
/// dependant (by weak pointer) so that every change of the source marks it
/// changed too. Linked parameters are made by `createLinked`, and copies of
/// linked parameters must register with their source after construction
/// (`registerWithSource`), since no self-pointer exists inside a constructor.
///
/// The changed flag is set at construction and by every write; the GPU form
/// clears it once it has uploaded the value. GUI thread only.
class UniformParameter : public EnableSharedFromThis<UniformParameter>
{
public:
    /// Stores the name (empty for null) and the type, sizes the storage with
    /// `getPPElementTypeSize` (whose `Exception` for an element type outside 1
    /// to 4 comes first), refuses `PPDT_STRUCTURE` with `OperatorException`
    /// code 2 "Uniform variable structures not supported.", and an array
    /// length or component count below 1 with code 2 as well; allocates the
    /// zero-filled storage and sets the changed flag.
    UniformParameter(int arrayLength, const char* name, int dataType, int numComponents, int elementType);

    /// Copies name, type, sizes and link. A copy of a linked parameter keeps
    /// no values (call `registerWithSource` once it is owned); otherwise it
    /// gets its own storage holding the source's values. Sets the changed
    /// flag; the dependants list starts empty.
    UniformParameter(const UniformParameter& source);

    UniformParameter& operator=(const UniformParameter&) = delete;
    ~UniformParameter() override = default;

    /// A new parameter linked to `source` (to `source`'s own source when
    /// `source` is linked itself), registered as its dependant.
    static std::shared_ptr<UniformParameter> createLinked(const std::shared_ptr<UniformParameter>& source);

    /// A copy of `source` that is registered with the source parameter when
    /// `source` is linked.
    static std::shared_ptr<UniformParameter> createCopy(const UniformParameter& source);

    /// Copies `count` elements from `source` to the elements starting at
    /// `first` and marks the parameter changed. A run outside the array (first
    /// < 0, count < 0 or first + count > array length) or a null source with a
    /// count above 0 throws `OperatorException` code 1 "Array index out of
    /// bounds" resp. a null-pointer text and changes nothing.
    virtual void setValues(const void* source, int first, int count);

    /// Copies one element to element `index`; an index outside the array
    /// throws as `setValues`.
    virtual void setValue(const void* source, int index);

    /// Copies the whole value; a null source does nothing (the changed flag
    /// stays as it was).
    virtual void setAll(const void* source);

    /// The first byte of array element `index`, or null for an index outside
    /// the array (callers check the index first).
    virtual const void* getValue(int index) const;

    /// The first byte of the whole value.
    virtual const void* getData() const;

    virtual int getArrayLength() const { return arrayLength; }

    /// Sets the changed flag and marks every dependant that still exists;
    /// dependants that no longer exist are dropped on the way.
    virtual void markChanged();

    const std::string& getParameterName() const { return name; }
    int getDataType() const { return dataType; }
    int getNumComponents() const { return numComponents; }
    int getElementType() const { return elementType; }
    int getSizeInBytes() const { return sizeInBytes; }
    int getBytesPerElement() const { return bytesPerElement; }
    bool hasChanged() const { return changed; }
    /// The `ModificationClock` stamp of the latest write (of the source's,
    /// for a linked parameter) or of construction. Unlike the changed flag it
    /// is never cleared, so any number of readers can tell whether the value
    /// changed since they last used it.
    std::uint64_t getLastChange() const;
    /// The GPU form clears the flag once it has uploaded the value.
    void clearChanged() { changed = false; }

    const std::shared_ptr<UniformParameter>& getLinkedSource() const { return linkedSource; }
    /// The number of dependants in the list (dead ones are counted until the
    /// next `markChanged` drops them).
    int getNumDependants() const { return static_cast<int>(dependants.size()); }

    /// Enters this parameter in its source's dependants list; nothing when it
    /// is not linked or already listed there. Call once the parameter is
    /// owned by a shared pointer.
    void registerWithSource();

private:
    std::string name;
    std::vector<unsigned char> storage;
    int dataType;
    int numComponents;
    int elementType;
    int arrayLength;
    int sizeInBytes = 0;
    int bytesPerElement = 0;
    std::shared_ptr<UniformParameter> linkedSource;
    std::vector<std::weak_ptr<UniformParameter>> dependants;
    bool changed = true;
    std::uint64_t lastChange = ModificationClock::tick();
};
} // namespace ProcessingEngine
