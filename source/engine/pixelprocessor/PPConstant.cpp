/*
 * Stores literal values as raw element bytes and reads them back as the elements a reader would
 * see. `visibleIndices` turns a vector's swizzle or a matrix element selection into storage
 * indices, and both `equalConstants` and `readConstantValue` rest on it. Folding code can take a
 * `PPConstantValue` from `readConstantValue`, convert elements with `asDouble`, `asInt` or
 * `asBool`, and turn a result back into a node with `makeConstant`. The two byte helpers validate
 * and copy input for the constructors.
 */
#include "engine/pixelprocessor/PPConstant.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace ProcessingEngine
{
PPConstant::PPConstant(PixelProcessor* owner, std::vector<uint8_t> data)
    : PPDataReadAccessor(owner, nullptr), data(std::move(data))
{}

std::vector<uint8_t> copiedConstantBytes(int elementType, const void* values, int count, const char* typeText,
                                         const char* nullText)
{
    const int elementSize = getPPConstantElementSize(elementType);
    if (elementSize == 0)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, typeText);
    if (!values)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, nullText);
    // The size is in bytes, not elements: three floats need 3 * 4 = 12. The caller must provide at
    // least that many readable bytes, as `values` carries no length.
    std::vector<uint8_t> bytes(static_cast<std::size_t>(count) * elementSize);
    std::memcpy(bytes.data(), values, bytes.size());
    return bytes;
}

std::vector<uint8_t> wholeConstantBytes(const PPConstant& source, const char* typeText)
{
    const int elementSize = getPPConstantElementSize(source.getElementType());
    if (elementSize == 0)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, typeText);
    // Compares the bytes shown with the bytes stored. A selection of two floats from a four-float
    // vector shows 8 bytes but stores 16, so it is refused.
    const int dataSize = source.getNumElements() * elementSize;
    if (dataSize != source.getDataSize())
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt vector constant data");
    const auto* bytes = static_cast<const uint8_t*>(source.getData());
    return std::vector<uint8_t>(bytes, bytes + dataSize);
}

std::shared_ptr<PPConstant> PPConstant::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    // A constant is already its own result, so the same node is returned and no copy is made.
    return sharedAs<PPConstant>();
}

namespace
{
// The storage index of every visible element, or false when the selection is
// not known (a matrix element read whose indices are not int constants).
bool visibleIndices(const PPConstant& constant, std::vector<int>& indices)
{
    // Callers may pass a used vector; old indices would otherwise be mixed with the new ones.
    indices.clear();
    if (const auto* vector = dynamic_cast<const PPVectorConstant*>(&constant)) {
        const PPSwizzle& swizzle = vector->getSwizzle();
        // With a swizzle, position i maps to the stored element it selects; without one, elements
        // map to themselves.
        for (int i = 0; i < vector->getNumElements(); ++i)
            indices.push_back(swizzle.isSet() ? swizzle[i] : i);
        return true;
    }
    if (const auto* matrix = dynamic_cast<const PPMatrixConstant*>(&constant)) {
        if (!matrix->isElementRead()) {
            for (int i = 0; i < matrix->getNumElements(); ++i)
                indices.push_back(i);
            return true;
        }
        const auto* row = dynamic_cast<const PPScalarConstant*>(matrix->getRowIndex().get());
        const auto* column = dynamic_cast<const PPScalarConstant*>(matrix->getColumnIndex().get());
        // The type test must come before the copies below, which read the stored bytes as an int.
        // A float index would be misread as a bit pattern.
        if (!row || !column || row->getElementType() != PPET_INT || column->getElementType() != PPET_INT)
            return false;
        int r = 0;
        int c = 0;
        std::memcpy(&r, row->getData(), sizeof r);
        std::memcpy(&c, column->getData(), sizeof c);
        // Storage runs column by column: row 1, column 2 of a 3 x 3 matrix is element 2 * 3 + 1 =
        // 7.
        indices.push_back(c * matrix->getSize() + r);
        return true;
    }
    // What is neither vector nor matrix is treated as a scalar, with its single element at index
    // 0.
    indices.push_back(0);
    return true;
}
} // namespace

bool equalConstants(const PPConstant& a, const PPConstant& b)
{
    if (a.getDataType() != b.getDataType() || a.getElementType() != b.getElementType() ||
        a.getArrayLength() != b.getArrayLength() || a.getNumElements() != b.getNumElements())
        return false;
    if (!a.getData() || !b.getData())
        return false;
    const int elementSize = getPPConstantElementSize(a.getElementType());
    if (elementSize == 0)
        return false;
    const auto* bytesA = static_cast<const uint8_t*>(a.getData());
    const auto* bytesB = static_cast<const uint8_t*>(b.getData());
    std::vector<int> indicesA;
    std::vector<int> indicesB;
    const bool knownA = visibleIndices(a, indicesA);
    const bool knownB = visibleIndices(b, indicesB);
    if (knownA && knownB) {
        for (std::size_t i = 0; i < indicesA.size(); ++i) {
            const int offsetA = indicesA[i] * elementSize;
            const int offsetB = indicesB[i] * elementSize;
            if (offsetA + elementSize > a.getDataSize() || offsetB + elementSize > b.getDataSize())
                return false;
            // Bits are compared, not numbers: float 0.0 and -0.0 count as different, while two
            // NaNs with the same bits count as equal.
            if (std::memcmp(bytesA + offsetA, bytesB + offsetB, elementSize) != 0)
                return false;
        }
        return true;
    }
    // A selection fixed now and one known only at run time cannot be shown to match, so they count
    // as different.
    if (knownA || knownB)
        return false;
    // Two element reads at indices only known at run time: the same element
    // only when they read it through the same index nodes.
    const auto& matrixA = dynamic_cast<const PPMatrixConstant&>(a);
    // These reference casts cannot fail, because `visibleIndices` gives up only on matrix
    // constants.
    const auto& matrixB = dynamic_cast<const PPMatrixConstant&>(b);
    return matrixA.getRowIndex() == matrixB.getRowIndex() && matrixA.getColumnIndex() == matrixB.getColumnIndex() &&
           a.getDataSize() == b.getDataSize() && std::memcmp(bytesA, bytesB, a.getDataSize()) == 0;
}
bool readConstantValue(const PPConstant& constant, PPConstantValue& value)
{
    const int elementSize = getPPConstantElementSize(constant.getElementType());
    std::vector<int> indices;
    if (elementSize == 0 || !constant.getData() || !visibleIndices(constant, indices))
        return false;
    // From here on `value` is overwritten, even if the range check below then fails, so callers
    // may use it only after a true result.
    value.dataType = constant.getDataType();
    value.elementType = constant.getElementType();
    value.numElements = static_cast<int>(indices.size());
    value.bytes.assign(indices.size() * static_cast<std::size_t>(elementSize), 0);
    const auto* bytes = static_cast<const uint8_t*>(constant.getData());
    // Packs the visible elements tightly. For floats selected as elements 2 and 0, the bytes at
    // offsets 8 and 0 land at offsets 0 and 4.
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const int offset = indices[i] * elementSize;
        if (indices[i] < 0 || offset + elementSize > constant.getDataSize())
            return false;
        std::memcpy(value.bytes.data() + i * elementSize, bytes + offset, static_cast<std::size_t>(elementSize));
    }
    return true;
}

double PPConstantValue::asDouble(int i) const
{
    const uint8_t* element = bytes.data() + static_cast<std::size_t>(i) * getPPConstantElementSize(elementType);
    switch (elementType) {
    case PPET_BOOL:
        return *element != 0 ? 1.0 : 0.0;
    case PPET_INT: {
        int v = 0;
        // Copied instead of read through a cast pointer, because the byte buffer is not an int
        // object.
        std::memcpy(&v, element, sizeof v);
        return v;
    }
    case PPET_FLOAT: {
        float v = 0;
        std::memcpy(&v, element, sizeof v);
        return v;
    }
    case PPET_DOUBLE: {
        double v = 0;
        std::memcpy(&v, element, sizeof v);
        return v;
    }
    default:
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt data. Invalid sub-element type.");
    }
}

int PPConstantValue::asInt(int i) const
{
    // Ints are returned directly; the other types go through `asDouble`. So -2.7 gives -2, 3e9
    // gives 2147483647 and a true bool gives 1.
    if (elementType == PPET_INT) {
        int v = 0;
        std::memcpy(&v, bytes.data() + static_cast<std::size_t>(i) * 4, sizeof v);
        return v;
    }
    const double v = asDouble(i);
    // Truncation toward zero; values beyond the int range saturate and a
    // NaN gives 0, where a plain conversion would be undefined.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

bool PPConstantValue::asBool(int i) const
{
    if (elementType == PPET_BOOL)
        return bytes[static_cast<std::size_t>(i)] != 0;
    const double v = asDouble(i);
    // Tests the unrounded value, so 0.5 is true although `asInt` gives 0 for it. NaN counts as
    // true, and -0.0 as false.
    return std::isnan(v) || v != 0.0;
}

std::shared_ptr<PPConstant> makeConstant(const PPConstantValue& value, PixelProcessor* owner)
{
    switch (value.dataType) {
    case PPDT_SCALAR:
        return std::make_shared<PPScalarConstant>(value.elementType, value.bytes.data(), owner);
    case PPDT_VECTOR:
        return std::make_shared<PPVectorConstant>(value.elementType, value.bytes.data(), value.numElements, owner);
    case PPDT_MATRIX: {
        // Recovers the side length from the element count, 9 giving 3. Counts other than 4, 9 and
        // 16 give 0 and are rejected before a node is built.
        const int size = value.numElements == 4 ? 2 : value.numElements == 9 ? 3 : value.numElements == 16 ? 4 : 0;
        if (size == 0)
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Invalid matrix dimensions (must be 2-4)");
        return std::make_shared<PPMatrixConstant>(value.elementType, value.bytes.data(), size, owner);
    }
    default:
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Unknown data-type");
    }
}
} // namespace ProcessingEngine
