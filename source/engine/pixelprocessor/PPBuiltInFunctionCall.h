#pragma once

#include "engine/pixelprocessor/PPOperandTypeSpec.h"

#include <memory>
#include <string>
#include <vector>

namespace ProcessingEngine
{
class PPDataReadAccessor;

/// One row of `builtInFunctionTable`: a GLSL built-in function with its
/// operand counts and up to two alternative operand-type lists (a list has
/// one typeSpec per operand position; an empty list is absent).
struct PPBuiltInFunctionInfo
{
    const char* name;
    int minOperands;
    int maxOperands;
    /// Shape of the value: 0 the generic operands' type, 1 scalar, 2 vector,
    /// 3 matrix. Read by nothing in this system.
    int resultKind;
    /// 1 for "inversesqrt" and "step", 2 for "smoothstep", else 0. Read by
    /// nothing in this system.
    int flag;
    std::vector<PPOperandTypeSpec> firstList;
    std::vector<PPOperandTypeSpec> secondList;
};

/// Number of rows of `builtInFunctionTable`; a call's function id is a row
/// index.
constexpr int kNumBuiltInFunctions = 45;

/// The 45 built-in functions of GLSL's trigonometric, exponential, common,
/// geometric, matrix and vector-relational groups.
extern const std::vector<PPBuiltInFunctionInfo> builtInFunctionTable;

/// The language's definition of calls of built-in functions: the name of each
/// function and the check a call's operands must pass. Only the types of the
/// operands are read; nothing is changed.
class PPBuiltInFunctionCall
{
public:
    using OperandList = std::vector<std::shared_ptr<PPDataReadAccessor>>;

    /// Returns when the call is valid. Throws `PixelProcessorException`: an
    /// id outside 0 to 44 `PPE_UNKNOWN_ERROR` "An unknown function ID was
    /// passed to ProcessingEngine::PPBuiltInFunctionCall::assertOperandsValid";
    /// a wrong operand count `PPE_COMPILATION_FAILED` "An invalid number of
    /// operands for a call to" followed by the name; otherwise the operands
    /// are checked against the second list, then the first, and the failure of
    /// the last list tried is thrown unchanged. Within a list, the first open
    /// typeSpec binds the operand's own type, and every later operand whose typeSpec
    /// names the same data type must have exactly that type.
    static void assertOperandsValid(int functionId, OperandList operands);

    /// Checks operand `operandIndex` against `typeSpec`; on a mismatch throws
    /// `PPE_COMPILATION_FAILED` "Incorrect type for operand <i> in a call
    /// to<name>. Operand should have been of type <typeSpec> but was of type
    /// <operand> instead.".
    static void checkOperand(const PPOperandTypeSpec& typeSpec, const OperandList& operands, int operandIndex,
                             int functionId);

    /// The GLSL name of a function; an id outside 0 to 44 throws
    /// `PPE_UNKNOWN_ERROR` "An unknown function ID was passed to
    /// ProcessingEngine::PPBuiltInFunctionCall::getFunctionName".
    static std::string getFunctionName(int functionId);
};
} // namespace ProcessingEngine
