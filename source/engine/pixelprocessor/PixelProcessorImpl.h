#pragma once

#include "engine/pixelprocessor/PPSwizzle.h"

#include <memory>
#include <vector>

/// The code-generation protocol. Every node emits itself by calling one or
/// more hooks of a `PixelProcessorImpl`, passing its operand nodes along; the
/// generator decides where the operands' text goes and asks them in turn to
/// generate themselves with the same generator and state. Nodes never contain
/// target-language text.
///
/// Shared rules of the hooks: the state is always the last argument; operand,
/// index and coordinate arguments are nodes; arguments that may be absent are
/// shared pointers that are then empty (index slots are passed as references
/// to the accessor's own slots); swizzled variants are called exactly when the
/// first swizzle entry is not negative. A failure throws
/// `PixelProcessorException` and abandons the whole compilation.

namespace ProcessingEngine
{
class PPCodeBlock;
class PPCompilerState;
class PPConstant;
class PPDataReadAccessor;
class PPDataTypeDescriptor;
class PPDataWriteAccessor;
class PPFunction;
class PPMatrixConstant;
class PPOperation;
class PPUniformParameter;
class PPVariable;
class PPVectorConstant;

/// An abstract code generator of pixel-processor programs, one subclass per
/// target language (`PixelProcessorGLSLGenerator`). Owned by whoever runs the
/// compilation; nodes only borrow it for the length of `generateCode`.
class PixelProcessorImpl
{
public:
    using OperandList = std::vector<std::shared_ptr<PPDataReadAccessor>>;

    virtual ~PixelProcessorImpl() = default;

    /// Calls `operation.generateCode` with this generator and `state`.
    virtual void generateOperation(PPOperation& operation, PPCompilerState& state);

    virtual void generateFunctionBegin(PPFunction& function, PPCompilerState& state) = 0;
    virtual void generateFunctionEnd(PPFunction& function, PPCompilerState& state) = 0;
    virtual void generateIfBegin(const std::shared_ptr<PPOperation>& condition, PPCompilerState& state) = 0;
    /// `condition` is empty for a final else branch.
    virtual void generateElse(const std::shared_ptr<PPOperation>& condition, PPCompilerState& state) = 0;
    virtual void generateIfEnd(PPCompilerState& state) = 0;
    /// Each header operation may be empty.
    virtual void generateForLoopBegin(const std::shared_ptr<PPOperation>& init,
                                      const std::shared_ptr<PPOperation>& condition,
                                      const std::shared_ptr<PPOperation>& increment, PPCompilerState& state) = 0;
    virtual void generateForLoopEnd(PPCompilerState& state) = 0;
    virtual void generateCodeBlockBegin(PPCodeBlock& block, PPCompilerState& state) = 0;
    virtual void generateCodeBlockEnd(PPCodeBlock& block, PPCompilerState& state) = 0;
    /// `second` is empty for the unary kinds.
    virtual void generateAlgebraicOp(int kind, const std::shared_ptr<PPDataReadAccessor>& first,
                                     const std::shared_ptr<PPDataReadAccessor>& second, PPCompilerState& state) = 0;
    virtual void generateAssignment(const std::shared_ptr<PPDataWriteAccessor>& target,
                                    const std::shared_ptr<PPDataReadAccessor>& source, PPCompilerState& state) = 0;
    virtual void generateInputRead(const std::shared_ptr<PPDataTypeDescriptor>& input,
                                   const std::shared_ptr<PPDataReadAccessor>& coordinates, bool absolute,
                                   PPCompilerState& state) = 0;
    virtual void generateInputReadAtOffset(const std::shared_ptr<PPDataTypeDescriptor>& input, int xOffset, int yOffset,
                                           bool absolute, PPCompilerState& state) = 0;
    virtual void generateSwizzledInputRead(const std::shared_ptr<PPDataTypeDescriptor>& input, const PPSwizzle& swizzle,
                                           const std::shared_ptr<PPDataReadAccessor>& coordinates, bool absolute,
                                           PPCompilerState& state) = 0;
    virtual void generateSwizzledInputReadAtOffset(const std::shared_ptr<PPDataTypeDescriptor>& input,
                                                   const PPSwizzle& swizzle, int xOffset, int yOffset, bool absolute,
                                                   PPCompilerState& state) = 0;
    virtual void generateOutputWrite(const std::shared_ptr<PPDataTypeDescriptor>& output, PPCompilerState& state) = 0;
    virtual void generateSwizzledOutputWrite(const std::shared_ptr<PPDataTypeDescriptor>& output,
                                             const PPSwizzle& swizzle, PPCompilerState& state) = 0;
    virtual void generateUniformRead(const std::shared_ptr<PPUniformParameter>& parameter,
                                     const std::shared_ptr<PPDataReadAccessor>& arrayIndex, PPCompilerState& state) = 0;
    virtual void generateSwizzledUniformRead(const std::shared_ptr<PPUniformParameter>& parameter,
                                             const PPSwizzle& swizzle,
                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                             PPCompilerState& state) = 0;
    virtual void generateUniformElementRead(const std::shared_ptr<PPUniformParameter>& parameter,
                                            const std::shared_ptr<PPDataReadAccessor>& rowIndex,
                                            const std::shared_ptr<PPDataReadAccessor>& columnIndex,
                                            const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                            PPCompilerState& state) = 0;
    /// Declares a variable of a code block.
    virtual void emitDataType(const std::shared_ptr<PPVariable>& variable, PPCompilerState& state) = 0;
    virtual void generateVariableRead(const std::shared_ptr<PPVariable>& variable,
                                      const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                      PPCompilerState& state) = 0;
    virtual void generateSwizzledVariableRead(const std::shared_ptr<PPVariable>& variable, const PPSwizzle& swizzle,
                                              const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                              PPCompilerState& state) = 0;
    virtual void generateVariableElementRead(const std::shared_ptr<PPVariable>& variable,
                                             const std::shared_ptr<PPDataReadAccessor>& firstIndex,
                                             const std::shared_ptr<PPDataReadAccessor>& secondIndex,
                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                             PPCompilerState& state) = 0;
    virtual void generateVariableWrite(const std::shared_ptr<PPVariable>& variable,
                                       const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                       PPCompilerState& state) = 0;
    virtual void generateSwizzledVariableWrite(const std::shared_ptr<PPVariable>& variable, const PPSwizzle& swizzle,
                                               const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                               PPCompilerState& state) = 0;
    virtual void generateVariableElementWrite(const std::shared_ptr<PPVariable>& variable,
                                              const std::shared_ptr<PPDataReadAccessor>& firstIndex,
                                              const std::shared_ptr<PPDataReadAccessor>& secondIndex,
                                              const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                              PPCompilerState& state) = 0;
    virtual void generateVectorCast(OperandList operands, int numComponents, int elementType,
                                    PPCompilerState& state) = 0;
    virtual void generateSwizzledVectorCast(OperandList operands, const PPSwizzle& swizzle, int numComponents,
                                            int elementType, PPCompilerState& state) = 0;
    virtual void generateVaryingInputVectorRead(int varyingId, PPCompilerState& state) = 0;
    virtual void generateSwizzledVaryingInputVectorRead(int varyingId, const PPSwizzle& swizzle,
                                                        PPCompilerState& state) = 0;
    virtual void generateConstantRead(PPConstant& constant, PPCompilerState& state) = 0;
    virtual void generateSwizzledConstantRead(PPVectorConstant& constant, const PPSwizzle& swizzle,
                                              PPCompilerState& state) = 0;
    virtual void generateMatrixConstantElementRead(PPMatrixConstant& constant,
                                                   const std::shared_ptr<PPDataReadAccessor>& rowIndex,
                                                   const std::shared_ptr<PPDataReadAccessor>& columnIndex,
                                                   PPCompilerState& state) = 0;
    /// `functionId` is a row of the built-in function table (0 to 44).
    virtual void generateBuiltInFunctionCall(int functionId, OperandList arguments, PPCompilerState& state) = 0;
};
} // namespace ProcessingEngine
