/*
 * Gives uniform read accessors their shared behaviour: swapping the parameter, finding which array
 * element is read and fetching that element's current values. An evaluating accessor first turns
 * its index into an element number and then passes that number on to get the bytes. Those bytes
 * are repacked from the uniform's layout into the one constants use.
 */
#include "engine/pixelprocessor/PPUniformAccessor.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPDataAccessor.h"
#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

#include <cstring>

namespace ProcessingEngine
{
void PPUniformAccessor::replaceUniformParameter(const std::shared_ptr<PPUniformParameter>& replacement)
{
    // A null on either side counts as a mismatch and is tested first, because the comparisons
    // after it dereference both pointers.
    if (!replacement || !parameter || replacement->getDataType() != parameter->getDataType() ||
        replacement->getNumComponents() != parameter->getNumComponents() ||
        replacement->getElementType() != parameter->getElementType() ||
        replacement->getArrayLength() != parameter->getArrayLength() ||
        replacement->getSizeInBytes() != parameter->getSizeInBytes())
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Uniform parameter size/type mismatch. Cannot replace a "
                                                         "uniform parameter with another one of different type/size.");
    parameter = replacement;
}

int PPUniformAccessor::evaluateArrayElement(const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                            PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                            bool freezeUniforms) const
{
    if (!arrayIndex)
        return 0;
    // The index is evaluated under the caller's flags, so an index that reads a uniform can become
    // constant when uniforms are frozen.
    const std::shared_ptr<PPConstant> value = arrayIndex->evaluate(interpreter, substituteDefaults, freezeUniforms);
    const auto* scalar = dynamic_cast<const PPScalarConstant*>(value.get());
    if (!scalar)
        return 0;
    if (scalar->getElementType() != PPET_INT)
        throw PixelProcessorException(PPE_COMPILATION_FAILED,
                                      "Invalid type for an array index. Array indices must be integers.");
    // The type test above must come first, since the raw bytes are copied out as an int here.
    int element = 0;
    std::memcpy(&element, scalar->getData(), sizeof element);
    // Runs before the number is returned, so an index it refuses by throwing never reaches the
    // lookup of values.
    checkArrayIndex(element, parameter->getArrayLength());
    return element;
}

std::vector<uint8_t> PPUniformAccessor::currentElementBytes(int element) const
{
    const int elementType = parameter->getElementType();
    // Tested before the size lookups, which depend on a known element type.
    if (elementType < PPET_BOOL || elementType > PPET_DOUBLE)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt data. Invalid sub-element type.");
    const auto* values = static_cast<const uint8_t*>(parameter->getValue(element));
    const int count = parameter->getNumComponents();
    // The two sizes are the read and write strides. A three-component bool is read at offsets 0, 4
    // and 8 and written at 0, 1 and 2.
    const int stored = getPPElementTypeSize(elementType);
    const int constantSize = getPPConstantElementSize(elementType);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(count * constantSize));
    for (int i = 0; i < count; ++i) {
        // A bool uniform element is a 4-byte int whose first byte is its value.
        std::memcpy(bytes.data() + i * constantSize, values + i * stored, static_cast<std::size_t>(constantSize));
    }
    return bytes;
}
} // namespace ProcessingEngine
