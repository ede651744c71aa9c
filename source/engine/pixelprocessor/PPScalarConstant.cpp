/*
 * Holds a scalar as the raw bytes of its host representation together with an element type that
 * tells how to read them. The typed constructors derive both from the C++ argument, while the
 * generic one takes the type at run time and copies that many bytes. Code generation hands the
 * whole node to the generator.
 */
#include "engine/pixelprocessor/PPScalarConstant.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include <cstring>

namespace ProcessingEngine
{
namespace
{
template <class T>
std::vector<uint8_t> bytesOf(T value)
{
    // The length follows from the C++ type: a bool gives 1 byte, a double 8.
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

std::vector<uint8_t> bytesOfType(int elementType, const void* value)
{
    // A size of 0 marks an unknown element type. This is tested before the pointer, so a call with
    // both arguments bad reports the type.
    const int size = getPPConstantElementSize(elementType);
    if (size == 0)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid variable sub-element type passed to "
                                                         "ProcessingEngine::PPScalarConstant::PPScalarConstant");
    if (!value)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "A NULL pointer was passed to ProcessingEngine::PPScalarConstant::PPScalarConstant");
    std::vector<uint8_t> bytes(size);
    // Copying bytes puts no alignment demand on `value`, but it must point to at least `size`
    // readable bytes.
    std::memcpy(bytes.data(), value, size);
    return bytes;
}
} // namespace

// The typed constructors size their data with `sizeof`, the generic one by element type; both must
// agree for the bytes to be interchangeable.
static_assert(sizeof(bool) == 1 && sizeof(int) == 4 && sizeof(float) == 4 && sizeof(double) == 8,
              "constant data is held in the host's native 1, 4, 4 and 8 byte representations");

// Overload resolution picks the element type here and in the next three constructors: 1.0f makes a
// float constant, 1.0 a double.
PPScalarConstant::PPScalarConstant(bool value, PixelProcessor* owner)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, bytesOf(value)), PPScalar(PPET_BOOL)
{}

PPScalarConstant::PPScalarConstant(int value, PixelProcessor* owner)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, bytesOf(value)), PPScalar(PPET_INT)
{}

PPScalarConstant::PPScalarConstant(float value, PixelProcessor* owner)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, bytesOf(value)), PPScalar(PPET_FLOAT)
{}

PPScalarConstant::PPScalarConstant(double value, PixelProcessor* owner)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, bytesOf(value)), PPScalar(PPET_DOUBLE)
{}

PPScalarConstant::PPScalarConstant(int elementType, const void* value, PixelProcessor* owner)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, bytesOfType(elementType, value)), PPScalar(elementType)
{}

// Built through the owner rather than the copy constructor, because copying a `PPObject` would
// keep the source's name and program.
PPScalarConstant::PPScalarConstant(PixelProcessor* owner, const PPScalarConstant& source)
    : PPDataReadAccessor(owner, nullptr), PPConstant(owner, source.data), PPScalar(source.elementType)
{}

void PPScalarConstant::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    generator.generateConstantRead(*this, state);
}

std::shared_ptr<PPOperation> PPScalarConstant::clone(PixelProcessor* target) const
{
    // A constant refers to no variables, so the target need not be a rework.
    return std::make_shared<PPScalarConstant>(target, *this);
}

int PPScalarConstant::getDataType() const
{
    return PPDT_SCALAR;
}

std::shared_ptr<PPDataWriteAccessor> PPScalarConstant::createWriteAccessor() const
{
    throw PixelProcessorException(PPE_COMPILATION_FAILED, "Cannot write to a constant");
}
} // namespace ProcessingEngine
