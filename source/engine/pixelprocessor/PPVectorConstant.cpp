/*
 * Holds one to four elements as raw bytes together with an optional swizzle that selects what is
 * seen. Each constructor validates and copies the bytes while initialising the constant base,
 * which comes before the vector accessor base, so length and type errors surface before the
 * visible length is set. The stored length is kept separately, because cloning must pass on the
 * whole vector along with its swizzle.
 */
#include "engine/pixelprocessor/PPVectorConstant.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

namespace ProcessingEngine
{
namespace
{
const char* const kVectorSubElementError =
    "Invalid variable sub-element type passed to ProcessingEngine::PPVectorConstant::PPVectorConstant";

// Length is checked before the bytes are copied, so a wrong length never causes a read beyond the
// caller's values. The source must hold length elements in the layout of elementType.
std::vector<uint8_t> checkedVectorBytes(int elementType, const void* values, int length)
{
    if (length > 4)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Cannot create a vector constant of length greater than 4");
    if (length < 1)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Cannot create a vector constant of length less than 1");
    return copiedConstantBytes(elementType, values, length, kVectorSubElementError,
                               "A NULL pointer was passed to ProcessingEngine::PPVectorConstant::PPVectorConstant");
}

// The source must hold exactly what it shows: a constant that is itself a
// selection of a longer vector cannot be swizzled again.
std::vector<uint8_t> swizzleSourceBytes(const PPVectorConstant& source)
{
    return wholeConstantBytes(source, kVectorSubElementError);
}

// Length of the swizzle check, made before any byte is copied so that an
// invalid swizzle is reported first.
int checkedLength(const PPSwizzle& swizzle, int length)
{
    checkSwizzleAgainstLength(swizzle, length);
    return length;
}
} // namespace

// PPDataReadAccessor is a virtual base, so the most derived class has to construct it; the call to
// it inside PPVectorReadAccessor is ignored for these objects.
PPVectorConstant::PPVectorConstant(int elementType, const void* values, int length, PixelProcessor* owner)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, checkedVectorBytes(elementType, values, length)),
      PPVectorReadAccessor(elementType, owner, length, nullptr), storedLength(length)
{}

// The swizzle check is nested in the argument of the byte copy. Left to PPVectorReadAccessor
// alone, it would run after the length, type and pointer checks.
PPVectorConstant::PPVectorConstant(int elementType, const void* values, int length, const PPSwizzle& swizzle,
                                   PixelProcessor* owner)
    : PPDataReadAccessor(owner, nullptr),
      PPConstant(owner, checkedVectorBytes(elementType, values, checkedLength(swizzle, length))),
      PPVectorReadAccessor(swizzle, elementType, length, owner, nullptr), storedLength(length)
{}

// The typed forms only choose the element type that matches the pointer, and leave the checks and
// the copy to the general form.
PPVectorConstant::PPVectorConstant(const bool* values, int length, PixelProcessor* owner)
    : PPVectorConstant(PPET_BOOL, values, length, owner)
{}

PPVectorConstant::PPVectorConstant(const int* values, int length, PixelProcessor* owner)
    : PPVectorConstant(PPET_INT, values, length, owner)
{}

PPVectorConstant::PPVectorConstant(const float* values, int length, PixelProcessor* owner)
    : PPVectorConstant(PPET_FLOAT, values, length, owner)
{}

PPVectorConstant::PPVectorConstant(const double* values, int length, PixelProcessor* owner)
    : PPVectorConstant(PPET_DOUBLE, values, length, owner)
{}

// The visible length is worked out again from the swizzle and the stored length: a source storing
// 4 elements under a two-entry swizzle gives a copy that stores 4 and shows 2.
PPVectorConstant::PPVectorConstant(PixelProcessor* owner, const PPVectorConstant& source)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, source.data),
      PPVectorReadAccessor(source.swizzle, source.elementType, source.storedLength, owner, nullptr),
      storedLength(source.storedLength)
{}

// The constant base is built first, so swizzleSourceBytes vets the source before its visible count
// is taken as the new stored length.
PPVectorConstant::PPVectorConstant(SwizzleOf, const PPVectorConstant& source, const PPSwizzle& swizzle)
    : PPDataReadAccessor(source.getPixelProcessor(), nullptr),
      PPConstant(source.getPixelProcessor(), swizzleSourceBytes(source)),
      PPVectorReadAccessor(swizzle, source.elementType, source.getNumElements(), source.getPixelProcessor(), nullptr),
      storedLength(source.getNumElements())
{}

std::shared_ptr<PPVectorConstant> PPVectorConstant::createZero(int elementType, int length, PixelProcessor* owner)
{
    // The buffer covers the largest case, 4 doubles of 8 bytes, which makes 32. A longer length is
    // refused before the buffer is read, and zero bytes represent zero in each element type.
    const uint8_t zeros[32] = {};
    return std::make_shared<PPVectorConstant>(elementType, zeros, length, owner);
}

void PPVectorConstant::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    // The whole constant is passed in both cases, since the generator needs the stored elements as
    // well as the selection.
    if (swizzle.isSet())
        generator.generateSwizzledConstantRead(*this, swizzle, state);
    else
        generator.generateConstantRead(*this, state);
}

std::shared_ptr<PPOperation> PPVectorConstant::clone(PixelProcessor* target) const
{
    // The bytes are copied into the new constant, so it does not depend on this one staying alive.
    return std::make_shared<PPVectorConstant>(target, *this);
}

std::shared_ptr<PPVectorReadAccessor> PPVectorConstant::createSwizzleAccessor(const PPSwizzle& newSwizzle) const
{
    // Without this test, a derived constant would come back as a plain PPVectorConstant.
    requireExactClass<PPVectorConstant>(
        "Method ProcessingEngine::PPVectorConstant::createSwizzleAccessor was not overridden by child class");
    // make_shared can call only public constructors, which is why this form is public and guarded
    // by a private tag type.
    return std::make_shared<PPVectorConstant>(SwizzleOf(), *this, newSwizzle);
}
} // namespace ProcessingEngine
