/*
 * Builds a vector from operands, either as generated code or, when the operands reduce to
 * constants, as a folded vector constant. Both constructors fill the inherited operand list, and
 * code generation, cloning and evaluation then work from that list. The component count is kept
 * apart from the visible length, which a swizzle can make smaller or larger. Evaluation converts
 * each element to the cast's type as raw bytes and leaves the selection to the constant it
 * creates.
 */
#include "engine/pixelprocessor/PPVectorCastOperation.h"

#include "engine/pixelprocessor/PPConstant.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include <cstring>

namespace ProcessingEngine
{
namespace
{
const char* const kInvalidParameters =
    "Invalid parameters passed to ProcessingEngine::PPVectorCastOperation::PPVectorCastOperation";

// Both constructors use this. The null test is needed by the list form, since the four-operand
// form has already refused null when it calls here.
void checkMembership(const std::shared_ptr<PPDataReadAccessor>& operand, PixelProcessor* owner)
{
    if (!operand)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, kInvalidParameters);
    // An operand of another program would be named in this program's code
    // without being declared there.
    if (operand->getPixelProcessor() != owner)
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "An operand of another pixel processor was passed to "
                                      "ProcessingEngine::PPVectorCastOperation::PPVectorCastOperation");
}

// Returns its argument so that it can run inside an initialiser list: a bad count is then reported
// before the base checks the swizzle against it.
int checkedCount(int numComponents)
{
    if (numComponents < 1 || numComponents > 4)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, kInvalidParameters);
    return numComponents;
}
} // namespace

PPVectorCastOperation::PPVectorCastOperation(int elementType, PixelProcessor* owner,
                                             const std::shared_ptr<PPDataReadAccessor>& x,
                                             const std::shared_ptr<PPDataReadAccessor>& y,
                                             const std::shared_ptr<PPDataReadAccessor>& z,
                                             const std::shared_ptr<PPDataReadAccessor>& w)
    : PPDataReadAccessor(owner, nullptr), PPVectorReadAccessor(elementType, owner, 4, nullptr), numComponents(4)
{
    // The operands are handled one at a time, so with several bad ones the first in x, y, z, w
    // order decides which error is thrown.
    for (const auto& operand : {x, y, z, w}) {
        // Null is tested before the element count is asked for. A vector operand is refused here,
        // as each of the four supplies exactly one component.
        if (!operand || operand->getNumElements() != 1)
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, kInvalidParameters);
        checkMembership(operand, owner);
        readOperands.push_back(operand);
    }
}

PPVectorCastOperation::PPVectorCastOperation(int numComponents, int elementType, const PPSwizzle& swizzle,
                                             PixelProcessor* owner,
                                             const std::vector<std::shared_ptr<PPDataReadAccessor>>& operands)
    : PPDataReadAccessor(owner, nullptr),
      PPVectorReadAccessor(swizzle, elementType, checkedCount(numComponents), owner, nullptr),
      numComponents(numComponents)
{
    // Unlike the four-operand form, this one accepts operands of more than one element, so a lone
    // vector can supply several components.
    for (const auto& operand : operands) {
        checkMembership(operand, owner);
        readOperands.push_back(operand);
    }
}

void PPVectorCastOperation::generateCode(PixelProcessorImpl& generator, PPCompilerState& state)
{
    // Both calls get numComponents and not the visible length. A four-component cast seen through
    // a one-entry swizzle is still generated with a count of 4.
    if (swizzle.isSet())
        generator.generateSwizzledVectorCast(readOperands, swizzle, numComponents, elementType, state);
    else
        generator.generateVectorCast(readOperands, numComponents, elementType, state);
}

std::shared_ptr<PPOperation> PPVectorCastOperation::clone(PixelProcessor* target) const
{
    // The operands are cloned into the target first, because the constructor refuses operands that
    // belong to another program.
    std::vector<std::shared_ptr<PPDataReadAccessor>> operands;
    // A clone that is not a read accessor turns into null in the cast, and the constructor then
    // throws.
    for (const auto& operand : readOperands)
        operands.push_back(std::dynamic_pointer_cast<PPDataReadAccessor>(operand->clone(target)));
    return std::make_shared<PPVectorCastOperation>(numComponents, elementType, swizzle, target, operands);
}

namespace
{
// Element `i` of `value` in `elementType`, as GLSL's constructors convert.
void appendConverted(const PPConstantValue& value, int i, int elementType, std::vector<uint8_t>& bytes)
{
    // Eight bytes hold the widest element, a double; narrower types fill only the front of the
    // buffer.
    uint8_t element[8] = {};
    switch (elementType) {
    case PPET_BOOL:
        // Truth is written as exactly 1 or 0, whatever the number was in the source type.
        element[0] = value.asBool(i) ? 1 : 0;
        break;
    case PPET_INT: {
        const int v = value.asInt(i);
        std::memcpy(element, &v, sizeof v);
        break;
    }
    case PPET_FLOAT: {
        // The value passes through double and is then narrowed, so an int too large for float
        // precision is rounded.
        const auto v = static_cast<float>(value.asDouble(i));
        std::memcpy(element, &v, sizeof v);
        break;
    }
    // This branch writes a double for whatever type reaches it, and relies on evaluate having
    // refused types outside the range from PPET_BOOL to PPET_DOUBLE.
    default: {
        const double v = value.asDouble(i);
        std::memcpy(element, &v, sizeof v);
        break;
    }
    }
    // Only the bytes the element type uses are appended, which packs the elements back to back as
    // the vector constant reads them.
    bytes.insert(bytes.end(), element, element + getPPConstantElementSize(elementType));
}
} // namespace

// Folds the cast to a constant. It returns null as soon as one operand yields no constant or no
// readable value, so callers must be ready for null; a corrupt element type throws instead.
std::shared_ptr<PPConstant> PPVectorCastOperation::evaluate(PixelProcessorInterpreter& interpreter,
                                                            bool substituteDefaults, bool freezeUniforms)
{
    if (elementType < PPET_BOOL || elementType > PPET_DOUBLE)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt data. Invalid sub-element type.");
    std::vector<uint8_t> bytes;
    int count = 0;
    // A lone operand contributes all its elements, and the count follows its value: a
    // three-element operand gives a constant of three stored elements.
    if (readOperands.size() == 1) {
        const std::shared_ptr<PPConstant> operand =
            readOperands[0]->evaluate(interpreter, substituteDefaults, freezeUniforms);
        PPConstantValue value;
        if (!operand || !readConstantValue(*operand, value))
            return nullptr;
        for (int i = 0; i < value.numElements; ++i)
            appendConverted(value, i, elementType, bytes);
        count = value.numElements;
    } else {
        // The full operand list, whatever the swizzle shows of it.
        for (int k = 0; k < numComponents && k < static_cast<int>(readOperands.size()); ++k) {
            // With several operands, evaluation runs in component order and stops at the first
            // failure, so later operands may not be evaluated at all.
            const std::shared_ptr<PPConstant> operand =
                readOperands[static_cast<size_t>(k)]->evaluate(interpreter, substituteDefaults, freezeUniforms);
            PPConstantValue value;
            // The element test guards the read of element 0 below, the only element taken from
            // each operand here.
            if (!operand || !readConstantValue(*operand, value) || value.numElements < 1)
                return nullptr;
            appendConverted(value, 0, elementType, bytes);
            ++count;
        }
    }
    // The bytes hold the whole vector and the constant applies the swizzle itself: four components
    // under a two-entry swizzle are stored as 4 and shown as 2. A count of 0 is refused by the
    // constant's constructor.
    if (swizzle.isSet())
        return std::make_shared<PPVectorConstant>(elementType, bytes.data(), count, swizzle, getPixelProcessor());
    return std::make_shared<PPVectorConstant>(elementType, bytes.data(), count, getPixelProcessor());
}

std::shared_ptr<PPVectorReadAccessor> PPVectorCastOperation::createSwizzleAccessor(const PPSwizzle& newSwizzle) const
{
    // A derived class that inherited this method would otherwise get back a plain cast and lose
    // its own behaviour without notice.
    requireExactClass<PPVectorCastOperation>(
        "Method ProcessingEngine::PPVectorCastOperation::createSwizzleAccessor was not overridden by child class");
    // The new swizzle is checked against numComponents, so a cast narrowed to one element can
    // still be turned to any other component. The operands can be shared because the program stays
    // the same.
    return std::make_shared<PPVectorCastOperation>(numComponents, elementType, newSwizzle, getPixelProcessor(),
                                                   readOperands);
}
} // namespace ProcessingEngine
