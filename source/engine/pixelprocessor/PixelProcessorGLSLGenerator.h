#pragma once

#include "engine/pixelprocessor/PixelProcessorImpl.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace ProcessingEngine
{
class PixelProcessor;
class PPExtraUniformParameterGPU;
class PPGPUCompilerState;
struct PPUniformFreezeInfo;

/// The GLSL code generator: writes a program as the source of a GLSL 1.10
/// fragment shader (no version line; `gl_TexCoord`, `gl_FragColor`,
/// `gl_FragData`, `texture2D` and `texture2DRect`) meant to be linked with the
/// default vertex shader. It owns the spelling of every type, swizzle and
/// literal; nodes reach it only through the hooks. Generation is pure text:
/// compiling and linking belong to the GPU program operator, which is this
/// generator.
///
/// Identifiers are object names: a sampler is named after its input socket's
/// descriptor, a uniform after its parameter, a variable and a function after
/// themselves. Without rectangle textures each input i also has a vec2
/// uniform "input<i>offset" holding the reciprocal texture size. Numbers are
/// written in the C locale with the shortest text that reads back as the same
/// value (1.0 as 1, 0.1 as 0.1).
///
/// Every failure throws `PixelProcessorException` (a function with a return
/// type or parameters throws `Exception` `ET_UNKNOWN`) and abandons the
/// source.
class PixelProcessorGLSLGenerator : public PixelProcessorImpl
{
public:
    explicit PixelProcessorGLSLGenerator(bool rectangleTextures = false);
    ~PixelProcessorGLSLGenerator() override = default;

    /// The whole fragment-shader source of `program`: extra-uniform preludes,
    /// samplers (and offset uniforms), uniforms (const with their value when
    /// frozen: `freezeRecords` is indexed like the program's uniforms and may
    /// be shorter or hold empty entries), extra uniforms, forward declarations
    /// of the functions, then the functions. The literal positions of frozen
    /// values are stored in their records.
    virtual std::string
    generateShaderText(const PixelProcessor& program,
                       const std::vector<std::shared_ptr<PPUniformFreezeInfo>>& freezeRecords,
                       const std::vector<std::shared_ptr<PPExtraUniformParameterGPU>>& extraUniforms);

    /// "void <name>();" and a newline.
    virtual void generateFunctionDeclarationStatement(PPFunction& function, PPCompilerState& state);
    /// "void <name>()"; functions with a return type or parameters are not
    /// supported.
    virtual void generateFunctionDeclaration(PPFunction& function, PPCompilerState& state);
    /// "." and a letter r, g, b or a per entry up to the first negative one;
    /// nothing when the first is negative.
    virtual void generateSwizzle(const PPSwizzle& swizzle, PPCompilerState& state);
    /// The literal of the first element of `constant`.
    virtual void generateScalarConstantRead(PPConstant& constant, PPCompilerState& state);
    /// The literal of the whole stored vector, one argument when all
    /// components are equal: vec4(0.5), vec4(1,0,0,1).
    virtual void generateVectorConstantRead(PPVectorConstant& constant, PPCompilerState& state);
    /// A column-major "matN(...)" literal, written as frozen values are.
    virtual void generateMatrixConstantRead(PPMatrixConstant& constant, PPCompilerState& state);
    /// The literal of a frozen uniform value (uniform storage layout: 4 bytes
    /// per bool, int and float element, 8 per double); arrays between "{" and
    /// "}".
    virtual void generateUniformConstantValue(std::ostream& stream, int dataType, int elementType, int numComponents,
                                              int arrayLength, const void* data);
    /// A GLSL type name followed by one blank.
    virtual void emitDataType(int dataType, int elementType, int numComponents, std::ostream& stream);

    bool usesRectangleTextures() const { return rectangleTextures; }

    void generateFunctionBegin(PPFunction& function, PPCompilerState& state) override;
    void generateFunctionEnd(PPFunction& function, PPCompilerState& state) override;
    void generateIfBegin(const std::shared_ptr<PPOperation>& condition, PPCompilerState& state) override;
    void generateElse(const std::shared_ptr<PPOperation>& condition, PPCompilerState& state) override;
    void generateIfEnd(PPCompilerState& state) override;
    void generateForLoopBegin(const std::shared_ptr<PPOperation>& init, const std::shared_ptr<PPOperation>& condition,
                              const std::shared_ptr<PPOperation>& increment, PPCompilerState& state) override;
    void generateForLoopEnd(PPCompilerState& state) override;
    void generateCodeBlockBegin(PPCodeBlock& block, PPCompilerState& state) override;
    void generateCodeBlockEnd(PPCodeBlock& block, PPCompilerState& state) override;
    void generateAlgebraicOp(int kind, const std::shared_ptr<PPDataReadAccessor>& first,
                             const std::shared_ptr<PPDataReadAccessor>& second, PPCompilerState& state) override;
    void generateAssignment(const std::shared_ptr<PPDataWriteAccessor>& target,
                            const std::shared_ptr<PPDataReadAccessor>& source, PPCompilerState& state) override;
    void generateInputRead(const std::shared_ptr<PPDataTypeDescriptor>& input,
                           const std::shared_ptr<PPDataReadAccessor>& coordinates, bool absolute,
                           PPCompilerState& state) override;
    void generateInputReadAtOffset(const std::shared_ptr<PPDataTypeDescriptor>& input, int xOffset, int yOffset,
                                   bool absolute, PPCompilerState& state) override;
    void generateSwizzledInputRead(const std::shared_ptr<PPDataTypeDescriptor>& input, const PPSwizzle& swizzle,
                                   const std::shared_ptr<PPDataReadAccessor>& coordinates, bool absolute,
                                   PPCompilerState& state) override;
    void generateSwizzledInputReadAtOffset(const std::shared_ptr<PPDataTypeDescriptor>& input, const PPSwizzle& swizzle,
                                           int xOffset, int yOffset, bool absolute, PPCompilerState& state) override;
    void generateOutputWrite(const std::shared_ptr<PPDataTypeDescriptor>& output, PPCompilerState& state) override;
    void generateSwizzledOutputWrite(const std::shared_ptr<PPDataTypeDescriptor>& output, const PPSwizzle& swizzle,
                                     PPCompilerState& state) override;
    void generateUniformRead(const std::shared_ptr<PPUniformParameter>& parameter,
                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex, PPCompilerState& state) override;
    void generateSwizzledUniformRead(const std::shared_ptr<PPUniformParameter>& parameter, const PPSwizzle& swizzle,
                                     const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                     PPCompilerState& state) override;
    void generateUniformElementRead(const std::shared_ptr<PPUniformParameter>& parameter,
                                    const std::shared_ptr<PPDataReadAccessor>& rowIndex,
                                    const std::shared_ptr<PPDataReadAccessor>& columnIndex,
                                    const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                    PPCompilerState& state) override;
    void emitDataType(const std::shared_ptr<PPVariable>& variable, PPCompilerState& state) override;
    void generateVariableRead(const std::shared_ptr<PPVariable>& variable,
                              const std::shared_ptr<PPDataReadAccessor>& arrayIndex, PPCompilerState& state) override;
    void generateSwizzledVariableRead(const std::shared_ptr<PPVariable>& variable, const PPSwizzle& swizzle,
                                      const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                      PPCompilerState& state) override;
    void generateVariableElementRead(const std::shared_ptr<PPVariable>& variable,
                                     const std::shared_ptr<PPDataReadAccessor>& firstIndex,
                                     const std::shared_ptr<PPDataReadAccessor>& secondIndex,
                                     const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                     PPCompilerState& state) override;
    void generateVariableWrite(const std::shared_ptr<PPVariable>& variable,
                               const std::shared_ptr<PPDataReadAccessor>& arrayIndex, PPCompilerState& state) override;
    void generateSwizzledVariableWrite(const std::shared_ptr<PPVariable>& variable, const PPSwizzle& swizzle,
                                       const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                       PPCompilerState& state) override;
    void generateVariableElementWrite(const std::shared_ptr<PPVariable>& variable,
                                      const std::shared_ptr<PPDataReadAccessor>& firstIndex,
                                      const std::shared_ptr<PPDataReadAccessor>& secondIndex,
                                      const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                      PPCompilerState& state) override;
    void generateVectorCast(OperandList operands, int numComponents, int elementType, PPCompilerState& state) override;
    void generateSwizzledVectorCast(OperandList operands, const PPSwizzle& swizzle, int numComponents, int elementType,
                                    PPCompilerState& state) override;
    void generateVaryingInputVectorRead(int varyingId, PPCompilerState& state) override;
    void generateSwizzledVaryingInputVectorRead(int varyingId, const PPSwizzle& swizzle,
                                                PPCompilerState& state) override;
    void generateConstantRead(PPConstant& constant, PPCompilerState& state) override;
    void generateSwizzledConstantRead(PPVectorConstant& constant, const PPSwizzle& swizzle,
                                      PPCompilerState& state) override;
    void generateMatrixConstantElementRead(PPMatrixConstant& constant,
                                           const std::shared_ptr<PPDataReadAccessor>& rowIndex,
                                           const std::shared_ptr<PPDataReadAccessor>& columnIndex,
                                           PPCompilerState& state) override;
    void generateBuiltInFunctionCall(int functionId, OperandList arguments, PPCompilerState& state) override;

protected:
    /// The GLSL state of a hook call; another kind of state is an internal
    /// error (`PPE_UNKNOWN_ERROR`).
    static PPGPUCompilerState& gpuState(PPCompilerState& state);

    /// Chosen by the owner once it knows the driver (rectangle textures when
    /// the driver offers them).
    void setRectangleTextures(bool enabled) { rectangleTextures = enabled; }

private:
    void writeTextureCallStart(const PPDataTypeDescriptor& input, std::ostream& stream) const;
    void writeTextureCallEnd(const PPDataTypeDescriptor& input, std::ostream& stream) const;
    void writeNamedRead(const std::string& name, const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                        PPCompilerState& state);
    /// `[first]`, or `[first][second]` when `second` is given.
    void writeIndices(const std::shared_ptr<PPDataReadAccessor>& first,
                      const std::shared_ptr<PPDataReadAccessor>& second, PPCompilerState& state);
    /// `(a, b, ...)`: the arguments of a call or constructor.
    void writeArguments(const OperandList& arguments, PPCompilerState& state);
    void writeUniformDeclaration(const std::string& name, int dataType, int elementType, int numComponents,
                                 int arrayLength, const void* data, PPUniformFreezeInfo* freezeInfo,
                                 PPGPUCompilerState& state);

    bool rectangleTextures;
    /// Output sockets of the program being generated: one output writes
    /// gl_FragColor, several write gl_FragData.
    int numOutputs = 1;
};
} // namespace ProcessingEngine
