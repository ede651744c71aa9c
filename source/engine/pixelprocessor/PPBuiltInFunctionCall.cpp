/*
 * Holds the table of built-in shader functions and checks the operands of a call against it. A
 * function id is the index of its row, which gives the name, the operand count range and up to two
 * lists of operand types. assertOperandsValid checks the id, the count and null pointers first,
 * then hands the lists to checkList, which tests operand by operand through checkOperand. A
 * mismatch travels as an exception, and a call is accepted as soon as one list fits.
 */
#include "engine/pixelprocessor/PPBuiltInFunctionCall.h"

#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

#include <optional>

namespace ProcessingEngine
{
namespace
{
// The spellings of the table: (data type, element count, element type).
const PPOperandTypeSpec kAny = {0, -1, 0};
const PPOperandTypeSpec kFloat = {1, 1, 3};
const PPOperandTypeSpec kVec3 = {2, 3, 0};
const PPOperandTypeSpec kBVec3 = {2, 3, 1};
const PPOperandTypeSpec kVector = {2, -1, 0};
const PPOperandTypeSpec kFloatVector = {2, -1, 3};
const PPOperandTypeSpec kIntVector = {2, -1, 2};

using List = std::vector<PPOperandTypeSpec>;
// Marks an absent list, which assertOperandsValid skips. It and the specs above must stay ahead of
// the table, because objects of one source file are initialized in order of definition and the
// table copies them.
const List kNone = {};

// Matches one operand against one spec. An element count below 1 and an element type of 0 accept
// anything, so kVector leaves both open, while kBVec3 needs exactly three elements of element type
// 1.
bool isCheckedAgainst(const PPDataReadAccessor& operand, const PPOperandTypeSpec& typeSpec)
{
    // Returns before the count and element type are looked at, so those two fields have no effect
    // for this data type.
    if (typeSpec.dataType == PPDT_SCALAR_OR_VECTOR)
        return operand.getDataType() == PPDT_SCALAR || operand.getDataType() == PPDT_VECTOR;
    if (operand.getDataType() != typeSpec.dataType)
        return false;
    if (typeSpec.numElements >= 1 && operand.getNumElements() != typeSpec.numElements)
        return false;
    return typeSpec.elementType == 0 || operand.getElementType() == typeSpec.elementType;
}

// Goes from left to right and throws at the first mismatch. The first operand that meets an open
// spec leaves its concrete type in bound, and later specs of that same data type are replaced by
// it. In equal, with kVector open, a three-element first operand thus makes a four-element second
// one fail.
void checkList(const List& list, const PPBuiltInFunctionCall::OperandList& operands, int functionId)
{
    std::optional<PPOperandTypeSpec> bound;
    // The loop follows the operands, not the list, so a one-operand atan call uses just the first
    // of its two specs. The list must be at least as long as the operands, or at() throws
    // std::out_of_range.
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const PPOperandTypeSpec& typeSpec = list.at(i);
        const bool useBound = bound && typeSpec.dataType == bound->dataType;
        PPBuiltInFunctionCall::checkOperand(useBound ? *bound : typeSpec, operands, static_cast<int>(i), functionId);
        if (!bound && typeSpec.isOpen()) {
            const PPDataReadAccessor& operand = *operands[i];
            bound = PPOperandTypeSpec{operand.getDataType(), operand.getNumElements(), operand.getElementType()};
        }
    }
}
} // namespace

// Rows must stay in the order of the function ids, counted from 0: clamp is id 17. A change in the
// number of rows has to go with kNumBuiltInFunctions, the bound tested before indexing. A filled
// list needs as many specs as the row's maximum operand count, since checkList reads one per
// operand.
const std::vector<PPBuiltInFunctionInfo> builtInFunctionTable = {
    {"sin", 1, 1, 0, 0, {kAny}, kNone},
    {"cos", 1, 1, 0, 0, {kAny}, kNone},
    {"tan", 1, 1, 0, 0, {kAny}, kNone},
    {"asin", 1, 1, 0, 0, {kAny}, kNone},
    {"acos", 1, 1, 0, 0, {kAny}, kNone},
    {"atan", 1, 2, 0, 0, {kAny, kAny}, kNone},
    {"radians", 1, 1, 0, 0, {kAny}, kNone},
    {"degrees", 1, 1, 0, 0, {kAny}, kNone},
    {"pow", 2, 2, 0, 0, {kAny, kAny}, kNone},
    {"exp", 1, 1, 0, 0, {kAny}, kNone},
    {"log", 1, 1, 0, 0, {kAny}, kNone},
    {"exp2", 1, 1, 0, 0, {kAny}, kNone},
    {"log2", 1, 1, 0, 0, {kAny}, kNone},
    {"sqrt", 1, 1, 0, 0, {kAny}, kNone},
    {"inversesqrt", 1, 1, 0, 1, {kAny}, kNone},
    {"abs", 1, 1, 0, 0, {kAny}, kNone},
    {"ceil", 1, 1, 0, 0, {kAny}, kNone},
    {"clamp", 3, 3, 0, 0, {kAny, kAny, kAny}, {kAny, kFloat, kFloat}},
    {"floor", 1, 1, 0, 0, {kAny}, kNone},
    {"fract", 1, 1, 0, 0, {kAny}, kNone},
    {"max", 2, 2, 0, 0, {kAny, kAny}, {kAny, kFloat}},
    {"min", 2, 2, 0, 0, {kAny, kAny}, {kAny, kFloat}},
    {"mix", 3, 3, 0, 0, {kAny, kAny, kAny}, {kAny, kAny, kFloat}},
    {"mod", 2, 2, 0, 0, {kAny, kAny}, {kAny, kFloat}},
    {"sign", 1, 1, 0, 0, {kAny}, kNone},
    {"smoothstep", 3, 3, 0, 2, {kAny, kAny, kAny}, {kFloat, kFloat, kAny}},
    {"step", 2, 2, 0, 1, {kAny, kAny}, {kFloat, kAny}},
    {"cross", 2, 2, 2, 0, {kVec3, kVec3}, kNone},
    {"distance", 2, 2, 1, 0, {kAny, kAny}, kNone},
    {"dot", 2, 2, 1, 0, {kAny, kAny}, kNone},
    {"faceforward", 3, 3, 0, 0, {kAny, kAny, kAny}, kNone},
    {"length", 1, 1, 1, 0, {kAny}, kNone},
    {"normalize", 1, 1, 0, 0, {kAny}, kNone},
    {"reflect", 2, 2, 0, 0, {kAny, kAny}, kNone},
    {"refract", 3, 3, 0, 0, {kAny, kAny, kFloat}, kNone},
    {"matrixCompMult", 2, 2, 3, 0, kNone, kNone},
    {"all", 1, 1, 1, 0, {kBVec3}, kNone},
    {"any", 1, 1, 1, 0, {kBVec3}, kNone},
    {"equal", 2, 2, 2, 0, {kVector, kVector}, kNone},
    {"greaterThan", 2, 2, 2, 0, {kFloatVector, kFloatVector}, {kIntVector, kIntVector}},
    {"greaterThanEqual", 2, 2, 2, 0, {kFloatVector, kFloatVector}, {kIntVector, kIntVector}},
    {"lessThan", 2, 2, 2, 0, {kFloatVector, kFloatVector}, {kIntVector, kIntVector}},
    {"lessThanEqual", 2, 2, 2, 0, {kFloatVector, kFloatVector}, {kIntVector, kIntVector}},
    {"not", 1, 1, 2, 0, {kBVec3}, kNone},
    {"notEqual", 2, 2, 2, 0, {kVector, kVector}, kNone},
};

// Also called while checkOperand builds its message, so a bad id there surfaces as
// PPE_UNKNOWN_ERROR instead of PPE_COMPILATION_FAILED.
std::string PPBuiltInFunctionCall::getFunctionName(int functionId)
{
    if (functionId < 0 || functionId >= kNumBuiltInFunctions)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR,
            "An unknown function ID was passed to ProcessingEngine::PPBuiltInFunctionCall::getFunctionName");
    return builtInFunctionTable[functionId].name;
}

void PPBuiltInFunctionCall::checkOperand(const PPOperandTypeSpec& typeSpec, const OperandList& operands,
                                         int operandIndex, int functionId)
{
    // The operand must not be null here; assertOperandsValid tests that before any list is
    // checked.
    const PPDataReadAccessor& operand = *operands.at(operandIndex);
    if (isCheckedAgainst(operand, typeSpec))
        return;
    // When checkList passes a bound spec, the expected type named in the message is the concrete
    // type of the earlier operand, not the table's open one.
    throw PixelProcessorException(
        PPE_COMPILATION_FAILED,
        "Incorrect type for operand " + std::to_string(operandIndex) + " in a call to" + getFunctionName(functionId) +
            ". " + "Operand should have been of type " +
            getPPTypeName(typeSpec.dataType, typeSpec.elementType, typeSpec.numElements) + " but was of type " +
            getPPTypeName(operand.getDataType(), operand.getElementType(), operand.getNumElements()) + " instead.");
}

void PPBuiltInFunctionCall::assertOperandsValid(int functionId, OperandList operands)
{
    if (functionId < 0 || functionId >= kNumBuiltInFunctions)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "An unknown function ID was passed to "
                                      "ProcessingEngine::PPBuiltInFunctionCall::assertOperandsValid");
    const PPBuiltInFunctionInfo& info = builtInFunctionTable[functionId];
    const int count = static_cast<int>(operands.size());
    if (count < info.minOperands || count > info.maxOperands)
        throw PixelProcessorException(PPE_COMPILATION_FAILED,
                                      std::string("An invalid number of operands for a call to") + info.name);
    for (const auto& operand : operands) {
        if (!operand)
            throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                          "A NULL operand was passed to "
                                          "ProcessingEngine::PPBuiltInFunctionCall::assertOperandsValid");
    }
    // The second list is tried first; only the failure of the last list tried
    // reaches the caller.
    const List* lists[2] = {&info.secondList, &info.firstList};
    // Ends up as firstList when that is filled, otherwise as secondList.
    const List* lastPresent = nullptr;
    for (const List* list : lists) {
        if (!list->empty())
            lastPresent = list;
    }
    for (const List* list : lists) {
        if (list->empty())
            continue;
        // A clamp call with three float vectors shows the path: secondList fails at operand 1,
        // where kFloat does not match a vector. That exception is dropped because firstList is
        // still to come, and its three kAny specs accept the call.
        try {
            checkList(*list, operands, functionId);
            return;
        } catch (const PixelProcessorException&) {
            if (list == lastPresent)
                throw;
        }
    }
}
} // namespace ProcessingEngine
