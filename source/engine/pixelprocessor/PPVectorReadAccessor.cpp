/*
 * Sets up the visible length of vector read accessors and supplies the fallback for classes that
 * cannot be swizzled. The constructors reduce a vector length and an optional swizzle to one
 * visible count, which the PPVector base stores. Data type and element count are then answered
 * from that count, so a selection behaves like a vector of its own size.
 */
#include "engine/pixelprocessor/PPVectorReadAccessor.h"

#include "engine/pixelprocessor/PixelProcessorException.h"

#include <string>

namespace ProcessingEngine
{
void throwSwizzleNotOverridden(const char* text, const char* className)
{
    // No separator is inserted, so the class name follows the text directly.
    throw Exception(ET_UNKNOWN, std::string(text) + className);
}

PPVectorReadAccessor::PPVectorReadAccessor(int elementType, PixelProcessor* owner, int vectorLength,
                                           const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex), PPVector(vectorLength, elementType)
{}

// The length passed to PPVector is the number of entries seen, so the underlying vectorLength is
// not kept here; a subclass that needs it later must store it.
PPVectorReadAccessor::PPVectorReadAccessor(const PPSwizzle& swizzle, int elementType, int vectorLength,
                                           PixelProcessor* owner, const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPDataReadAccessor(owner, arrayIndex), PPVector(checkedVisibleCount(swizzle, vectorLength), elementType),
      swizzle(swizzle)
{}

// The delegated constructor runs before the body. An index of 256 would become entry 0 there and
// be accepted, so the body tests the original int.
PPVectorReadAccessor::PPVectorReadAccessor(int elementIndex, int elementType, int vectorLength, PixelProcessor* owner,
                                           const std::shared_ptr<PPDataReadAccessor>& arrayIndex)
    : PPVectorReadAccessor(PPSwizzle(static_cast<int8_t>(elementIndex)), elementType, vectorLength, owner, arrayIndex)
{
    // An index that does not fit the signed byte of a swizzle entry would wrap
    // and slip past the check.
    if (elementIndex < 0 || elementIndex > 3)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Swizzle indices exceed the vector length");
}

int PPVectorReadAccessor::getDataType() const
{
    return accessorDataType();
}

std::shared_ptr<PPVectorReadAccessor> PPVectorReadAccessor::createSwizzleAccessor(const PPSwizzle&) const
{
    // getClassName is virtual, so the message ends with the name the actual object reports.
    throwSwizzleNotOverridden(
        "Method ProcessingEngine::PPVectorReadAccessor::createSwizzleAccessor was not overridden by child class",
        getClassName());
}
} // namespace ProcessingEngine
