/*
 * Computes on constants by unpacking them into PPConstantValue byte buffers, moving whole elements
 * by offset and packing the result into a new constant. selectSwizzled covers the reading side of
 * a swizzle and mergeSwizzledWrite the writing side, while evaluateElementIndex finds the element
 * an index selects. In the two swizzle functions an empty pointer stands for a value that is not
 * known and is passed on, whereas a component beyond the vector throws.
 */
#include "engine/pixelprocessor/PPEvaluationHelpers.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPSwizzle.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorInterpreter.h"

#include <cstring>

namespace ProcessingEngine
{
int evaluateElementIndex(const std::shared_ptr<PPDataReadAccessor>& index, PixelProcessorInterpreter& interpreter,
                         bool substituteDefaults, bool freezeUniforms)
{
    if (!index)
        return 0;
    const std::shared_ptr<PPConstant> value = index->evaluate(interpreter, substituteDefaults, freezeUniforms);
    PPConstantValue read;
    // The order of the tests matters: the pointer is checked before it is used, and the element
    // count before element 0 is read. A float constant is refused, not rounded.
    if (!value || value->getElementType() != PPET_INT || !readConstantValue(*value, read) || read.numElements < 1)
        throw PixelProcessorException(PPE_COMPILATION_FAILED, "Invalid array index.");
    return read.asInt(0);
}

std::shared_ptr<PPConstant> selectSwizzled(const std::shared_ptr<PPConstant>& value, const PPSwizzle& swizzle,
                                           PixelProcessor* owner)
{
    if (!value || !swizzle.isSet())
        return value;
    PPConstantValue whole;
    if (!readConstantValue(*value, whole))
        return nullptr;
    const int elementSize = getPPConstantElementSize(whole.elementType);
    PPConstantValue selected;
    selected.elementType = whole.elementType;
    // A swizzle has at most four entries, and the first negative one ends it.
    for (int i = 0; i < 4 && swizzle[i] >= 0; ++i) {
        if (swizzle[i] >= whole.numElements)
            throw PixelProcessorException(PPE_COMPILATION_FAILED, "Swizzle indices exceed the vector length");
        // Offsets are in bytes: with an element size of 4, entry 2 copies bytes 8 to 11.
        selected.bytes.insert(selected.bytes.end(), whole.bytes.begin() + swizzle[i] * elementSize,
                              whole.bytes.begin() + (swizzle[i] + 1) * elementSize);
        ++selected.numElements;
    }
    selected.dataType = selected.numElements == 1 ? PPDT_SCALAR : PPDT_VECTOR;
    return makeConstant(selected, owner);
}

std::shared_ptr<PPConstant> mergeSwizzledWrite(const std::shared_ptr<PPConstant>& current,
                                               const std::shared_ptr<PPConstant>& written, const PPSwizzle& swizzle,
                                               PixelProcessor* owner)
{
    // Here the written value keeps its own element type; the conversion below applies only to
    // swizzled writes.
    if (!swizzle.isSet())
        return written;
    PPConstantValue target;
    PPConstantValue source;
    if (!current || !written || !readConstantValue(*current, target) || !readConstantValue(*written, source))
        return nullptr;
    const int elementSize = getPPConstantElementSize(target.elementType);
    for (int i = 0; i < 4 && swizzle[i] >= 0; ++i) {
        if (swizzle[i] >= target.numElements)
            throw PixelProcessorException(PPE_COMPILATION_FAILED, "Swizzle indices exceed the vector length");
        // The source is read by position in the swizzle, not by target component. Writing (7, 8)
        // through {0, 2} puts 7 in component 0 and 8 in component 2; writing the single value 5
        // puts it in both.
        const int from = source.numElements == 1 ? 0 : i;
        if (from >= source.numElements)
            return nullptr;
        // Stored in the variable's element type, as GLSL converts on write.
        PPConstantValue element;
        element.elementType = target.elementType;
        // The buffer must have its full size before the copies below write into it.
        element.bytes.assign(static_cast<std::size_t>(elementSize), 0);
        switch (target.elementType) {
        case PPET_BOOL:
            element.bytes[0] = source.asBool(from) ? 1 : 0;
            break;
        case PPET_INT: {
            const int v = source.asInt(from);
            std::memcpy(element.bytes.data(), &v, sizeof v);
            break;
        }
        case PPET_FLOAT: {
            const auto v = static_cast<float>(source.asDouble(from));
            std::memcpy(element.bytes.data(), &v, sizeof v);
            break;
        }
        // Any remaining element type is written as a double, so its element size must be at least
        // that of a double.
        default: {
            const double v = source.asDouble(from);
            std::memcpy(element.bytes.data(), &v, sizeof v);
            break;
        }
        }
        // Only the selected element is overwritten, so the others keep their values from current.
        // If a component occurs twice in the swizzle, the later entry wins.
        std::memcpy(target.bytes.data() + swizzle[i] * elementSize, element.bytes.data(),
                    static_cast<std::size_t>(elementSize));
    }
    return makeConstant(target, owner);
}
} // namespace ProcessingEngine
