#include "engine/pixelprocessor/PPConstant.h"

#include "engine/pixelprocessor/PPDataTypes.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPScalarConstant.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

#include <cstring>

namespace ProcessingEngine
{
PPConstant::PPConstant(PixelProcessor* owner, std::vector<uint8_t> data)
    : PPDataReadAccessor(owner, nullptr), data(std::move(data))
{
}

std::vector<uint8_t> copiedConstantBytes(int elementType, const void* values, int count, const char* typeText,
                                         const char* nullText)
{
    const int elementSize = getPPConstantElementSize(elementType);
    if (elementSize == 0)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, typeText);
    if (!values)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, nullText);
    std::vector<uint8_t> bytes(static_cast<std::size_t>(count) * elementSize);
    std::memcpy(bytes.data(), values, bytes.size());
    return bytes;
}

std::vector<uint8_t> wholeConstantBytes(const PPConstant& source, const char* typeText)
{
    const int elementSize = getPPConstantElementSize(source.getElementType());
    if (elementSize == 0)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, typeText);
    const int dataSize = source.getNumElements() * elementSize;
    if (dataSize != source.getDataSize())
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt vector constant data");
    const auto* bytes = static_cast<const uint8_t*>(source.getData());
    return std::vector<uint8_t>(bytes, bytes + dataSize);
}

std::shared_ptr<PPConstant> PPConstant::evaluate(PixelProcessorInterpreter&, bool, bool)
{
    return sharedAs<PPConstant>();
}

namespace
{
// The storage index of every visible element, or false when the selection is
// not known (a matrix element read whose indices are not int constants).
bool visibleIndices(const PPConstant& constant, std::vector<int>& indices)
{
    indices.clear();
    if (const auto* vector = dynamic_cast<const PPVectorConstant*>(&constant)) {
        const PPSwizzle& swizzle = vector->getSwizzle();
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
        if (!row || !column || row->getElementType() != PPET_INT || column->getElementType() != PPET_INT)
            return false;
        int r = 0;
        int c = 0;
        std::memcpy(&r, row->getData(), sizeof r);
        std::memcpy(&c, column->getData(), sizeof c);
        indices.push_back(c * matrix->getSize() + r);
        return true;
    }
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
            if (std::memcmp(bytesA + offsetA, bytesB + offsetB, elementSize) != 0)
                return false;
        }
        return true;
    }
    if (knownA || knownB)
        return false;
    // Two element reads at indices only known at run time: the same element
    // only when they read it through the same index nodes.
    const auto& matrixA = dynamic_cast<const PPMatrixConstant&>(a);
    const auto& matrixB = dynamic_cast<const PPMatrixConstant&>(b);
    return matrixA.getRowIndex() == matrixB.getRowIndex() && matrixA.getColumnIndex() == matrixB.getColumnIndex() &&
           a.getDataSize() == b.getDataSize() && std::memcmp(bytesA, bytesB, a.getDataSize()) == 0;
}
} // namespace ProcessingEngine
