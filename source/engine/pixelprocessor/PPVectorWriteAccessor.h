#pragma once

#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PPSwizzle.h"
#include "engine/pixelprocessor/PPVector.h"
#include "engine/pixelprocessor/PPVectorReadAccessor.h"

namespace ProcessingEngine
{
/// Base of the swizzle-capable write accessors; as `PPVectorReadAccessor`.
/// A scalar source may be assigned to any vector target; otherwise the
/// visible counts must be equal (element types are not compared).
class PPVectorWriteAccessor : public PPDataWriteAccessor, public PPVector
{
public:
    PPVectorWriteAccessor(int elementType, PixelProcessor* owner, int vectorLength,
                          const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    PPVectorWriteAccessor(const PPSwizzle& swizzle, int elementType, int vectorLength, PixelProcessor* owner,
                          const std::shared_ptr<PPDataReadAccessor>& arrayIndex);
    ~PPVectorWriteAccessor() override = default;

    int getDataType() const override;
    int getNumElements() const override { return length; }
    int getElementType() const override { return elementType; }

    bool canAssignFrom(const PPDataReadAccessor& source) const override;

    const PPSwizzle& getSwizzle() const { return swizzle; }

    /// As `PPVectorReadAccessor::createSwizzleAccessor`; the base throws with
    /// "Method ProcessingEngine::PPVectorWriteAccessor::createSwizzleAccessor
    /// was not overridden by child class".
    virtual std::shared_ptr<PPVectorWriteAccessor> createSwizzleAccessor(const PPSwizzle& swizzle) const;

    const char* getClassName() const override { return "ProcessingEngine::PPVectorWriteAccessor"; }

protected:
    template <class T>
    void requireExactClass(const char* text) const;

    PPSwizzle swizzle;
};
} // namespace ProcessingEngine

#include <typeinfo>

namespace ProcessingEngine
{
template <class T>
void PPVectorWriteAccessor::requireExactClass(const char* text) const
{
    if (typeid(*this) != typeid(T))
        throwSwizzleNotOverridden(text, getClassName());
}
} // namespace ProcessingEngine
