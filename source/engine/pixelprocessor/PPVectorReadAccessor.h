#pragma once

#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPSwizzle.h"
#include "engine/pixelprocessor/PPVector.h"

namespace ProcessingEngine
{
/// Base of the swizzle-capable read accessors. The `PPVector` length is the
/// visible element count: the underlying vector length without a swizzle,
/// else the number of swizzle entries. A swizzle is checked against the
/// underlying length when the accessor is made ("Swizzle indices exceed the
/// vector length", `PPE_COMPILATION_FAILED`). One visible element makes the
/// accessor report itself as a scalar.
class PPVectorReadAccessor : public virtual PPDataReadAccessor, public PPVector
{
public:
    /// No swizzle: all `vectorLength` elements visible.
    PPVectorReadAccessor(int elementType, PixelProcessor* owner, int vectorLength,
                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    /// Visible through `swizzle`.
    PPVectorReadAccessor(const PPSwizzle& swizzle, int elementType, int vectorLength, PixelProcessor* owner,
                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    /// One element `elementIndex`: swizzle {elementIndex}.
    PPVectorReadAccessor(int elementIndex, int elementType, int vectorLength, PixelProcessor* owner,
                         const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPVectorReadAccessor() override = default;

    int getDataType() const override;
    int getNumElements() const override { return length; }
    int getElementType() const override { return elementType; }

    const PPSwizzle& getSwizzle() const { return swizzle; }

    /// A new accessor of the same data showing `swizzle` of the underlying
    /// vector (swizzles are not composed). The base throws `Exception`
    /// `ET_UNKNOWN` "Method ProcessingEngine::PPVectorReadAccessor::
    /// createSwizzleAccessor was not overridden by child class" followed by the
    /// class name.
    virtual std::shared_ptr<PPVectorReadAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const;

    const char* getClassName() const override { return "ProcessingEngine::PPVectorReadAccessor"; }

protected:
    /// Throws the "not overridden" `Exception` with `text` followed by the
    /// class name of this object unless its run-time class is exactly `T`.
    template <class T>
    void requireExactClass(const char* text) const;

    PPSwizzle swizzle;
};

/// The "not overridden" error of the swizzle makers: `Exception` kind
/// `ET_UNKNOWN`, details `text` followed directly by `className`.
[[noreturn]] void throwSwizzleNotOverridden(const char* text, const char* className);
} // namespace ProcessingEngine

#include <typeinfo>

namespace ProcessingEngine
{
template <class T>
void PPVectorReadAccessor::requireExactClass(const char* text) const
{
    if (typeid(*this) != typeid(T))
        throwSwizzleNotOverridden(text, getClassName());
}
} // namespace ProcessingEngine
