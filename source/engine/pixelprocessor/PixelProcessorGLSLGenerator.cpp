/*
 * Turns a finished program into the text of one GLSL fragment shader. `generateShaderText` creates
 * the compiler state and writes declarations first, then function bodies, all into that state's
 * stream. For the bodies it hands itself and the state to the program's objects, and nested
 * operands are written by the same kind of call, so text comes out in the order of the calls. The
 * state's terminator decides whether an operation ends as a statement or stays part of an
 * expression. Texture kind and output count are kept in the generator, since input reads and
 * output writes depend on them.
 */
#include "engine/pixelprocessor/PixelProcessorGLSLGenerator.h"

#include "engine/pixelprocessor/PPAlgebraicOperation.h"
#include "engine/pixelprocessor/PPBuiltInFunctionCall.h"
#include "engine/pixelprocessor/PPCodeBlock.h"
#include "engine/pixelprocessor/PPDataReadAccessor.h"
#include "engine/pixelprocessor/PPDataTypeDescriptor.h"
#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPDataWriteAccessor.h"
#include "engine/pixelprocessor/PPExtraUniformParameterGPU.h"
#include "engine/pixelprocessor/PPFunction.h"
#include "engine/pixelprocessor/PPGPUCompilerState.h"
#include "engine/pixelprocessor/PPMatrixConstant.h"
#include "engine/pixelprocessor/PPUniformFreezeInfo.h"
#include "engine/pixelprocessor/PPUniformParameter.h"
#include "engine/pixelprocessor/PPVariable.h"
#include "engine/pixelprocessor/PPVectorConstant.h"
#include "engine/pixelprocessor/PixelProcessor.h"
#include "engine/pixelprocessor/PixelProcessorException.h"
#include "foundation/Exception.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

namespace ProcessingEngine
{
namespace
{
// Numbers are written with the shortest text that reads back as the same
// value (1.0f as "1", 0.1f as "0.1"), independent of any locale.
template <class T>
std::string shortestText(T value)
{
    // `to_chars` without a precision gives the shortest text that reads back as the same value;
    // for a float or double that fits well within 64 characters. It writes no terminating null, so
    // the string is built from the returned end pointer.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, result.ptr);
    // Integral texts beyond the int range would read as an overflowing int
    // literal where GLSL converts the number; the exponent form reads as a
    // float.
    if (text.find_first_of(".en") == std::string::npos && std::fabs(static_cast<double>(value)) >= 2147483648.0) {
        // 4294967296.0f first comes out as "4294967296", with no point or exponent, and becomes
        // "4.2949673e+09" here. The limit is 2^31, one more than the largest int. The "n" in the
        // search set matches "inf" and "nan", which have no exponent form.
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
        text.assign(buffer, result.ptr);
    }
    return text;
}

// `index` counts elements of `T`, not bytes: index 2 of double data starts at byte 16. The caller
// must choose `T` by the storage layout, as a bool is one byte in constants but an int in
// uniforms. Copying the bytes puts no alignment demand on `data`.
template <class T>
T read(const void* data, int index)
{
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(data) + static_cast<std::size_t>(index) * sizeof(T),
                sizeof(T));
    return value;
}

// Float vectors have no prefix in GLSL, so 3 components give "vec3" for floats but "ivec3" for
// ints. The default also takes in unknown element types, so callers that can meet one check the
// range beforehand.
const char* vectorPrefix(int elementType)
{
    switch (elementType) {
    case PPET_BOOL:
        return "b";
    case PPET_INT:
        return "i";
    case PPET_DOUBLE:
        return "d";
    default:
        return "";
    }
}

// The number text of element `index` of constant data (constant layout: a
// bool takes 1 byte) in vector literals; bools as " true " / " false ".
std::string constantElementText(int elementType, const void* data, int index)
{
    switch (elementType) {
    case PPET_BOOL:
        return read<unsigned char>(data, index) ? " true " : " false ";
    case PPET_INT:
        return std::to_string(read<int>(data, index));
    case PPET_FLOAT:
        return shortestText(read<float>(data, index));
    default:
        return shortestText(read<double>(data, index));
    }
}

// Indexed by swizzle component, 0 to 3; `generateSwizzle` refuses larger values before the lookup.
const char kSwizzleLetters[4] = {'r', 'g', 'b', 'a'};

// Conditions, loop headers and the two sides of an assignment are
// expressions, not statements: nothing written inside them may write a
// statement terminator. Holds the terminator back for its lifetime.
class ExpressionScope
{
public:
    // The old terminator is saved by the initializer list, before the body clears it. Scopes can
    // nest: an inner one saves 0 and restores 0, so the outer expression stays unterminated until
    // its own scope ends.
    explicit ExpressionScope(PPGPUCompilerState& state) : state(state), terminator(state.terminator)
    {
        state.terminator = 0;
    }
    // Restoring in the destructor also covers the exceptions that operand generation can throw.
    ~ExpressionScope() { state.terminator = terminator; }
    ExpressionScope(const ExpressionScope&) = delete;
    ExpressionScope& operator=(const ExpressionScope&) = delete;

private:
    // A reference, so the state must outlive the scope.
    PPGPUCompilerState& state;
    const char terminator;
};
} // namespace

// One flag governs both the sampler declarations and the form of the texture calls, so it has to
// be the same for the whole of a shader.
PixelProcessorGLSLGenerator::PixelProcessorGLSLGenerator(bool rectangleTextures) : rectangleTextures(rectangleTextures)
{}

// The generation interface passes the base state type, while the text stream and the terminator
// belong to the GPU state. Casting the address yields null for a foreign state, which becomes a
// `PixelProcessorException` instead of a `std::bad_cast`.
PPGPUCompilerState& PixelProcessorGLSLGenerator::gpuState(PPCompilerState& state)
{
    auto* gpu = dynamic_cast<PPGPUCompilerState*>(&state);
    if (!gpu)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Invalid compiler state passed to ProcessingEngine::PixelProcessorGPU");
    return *gpu;
}

std::string PixelProcessorGLSLGenerator::generateShaderText(
    const PixelProcessor& program, const std::vector<std::shared_ptr<PPUniformFreezeInfo>>& freezeRecords,
    const std::vector<std::shared_ptr<PPExtraUniformParameterGPU>>& extraUniforms)
{
    PPGPUCompilerState state;
    std::ostream& out = state.stream;
    // Must be set before any body is generated, because `generateOutputWrite` chooses the output
    // variable by it. Each call overwrites the member, so one generator cannot work on two
    // programs at the same time.
    numOutputs = program.getNumOutputs();

    // Preludes come ahead of all declarations, so whatever they contain precedes the rest of the
    // shader.
    for (const auto& extra : extraUniforms)
        extra->writePrelude(out);

    for (int i = 0; i < program.getNumInputs(); ++i) {
        // The lookup by index throws for an unbound socket, so all inputs must be bound before a
        // shader can be generated.
        const auto descriptor = program.getInputDescriptor(i);
        if (rectangleTextures) {
            out << "uniform sampler2DRect " << descriptor->getName() << ";\n";
        } else {
            out << "uniform sampler2D " << descriptor->getName() << ";\n";
            // A `sampler2D` is addressed in normalized coordinates, so each input gets a vec2 that
            // scales pixel distances to them. The name is built from the loop index here and from
            // the socket index in `writeTextureCallEnd`; the two must agree. Rectangle textures
            // are addressed in pixels and need no such uniform.
            out << "uniform vec2 input" << i << "offset;\n";
        }
    }

    for (int k = 0; k < program.getNumUniformParameters(); ++k) {
        const auto parameter = program.getUniformParameter(k);
        // Records belong to uniforms by position. The list may be shorter or hold empty entries:
        // with three uniforms and two records, the third uniform gets null and is declared as an
        // ordinary uniform.
        PPUniformFreezeInfo* record = k < static_cast<int>(freezeRecords.size()) ? freezeRecords[k].get() : nullptr;
        writeUniformDeclaration(parameter->getName(), parameter->getDataType(), parameter->getElementType(),
                                parameter->getNumComponents(), parameter->getArrayLength(), parameter->getData(),
                                record, state);
    }
    // Extra uniforms carry their own freeze record, so they don't take up positions in
    // `freezeRecords`.
    for (const auto& extra : extraUniforms) {
        writeUniformDeclaration(extra->getName(), extra->getDataType(), extra->getElementType(),
                                extra->getNumComponents(), extra->getArrayLength(), extra->getData(),
                                &extra->getFreezeInfo(), state);
    }

    // GLSL requires a function to be declared before it is called. Declaring all of them first
    // lets "main", which is function 0, call functions whose bodies follow later.
    for (int f = 0; f < program.getNumFunctions(); ++f)
        generateFunctionDeclarationStatement(*program.getFunction(f), state);
    for (int f = 0; f < program.getNumFunctions(); ++f)
        program.getFunction(f)->generateCode(*this, state);

    return state.stream.str();
}

// Writes a frozen uniform as a constant with its present value and any other as a plain uniform.
// For a frozen one the record receives the literal's position in the shader text, from
// `literalStart` up to but not including `literalEnd`. If the text began with "const float  x =
// float(0.5);", these would be 17 and 27.
void PixelProcessorGLSLGenerator::writeUniformDeclaration(const std::string& name, int dataType, int elementType,
                                                          int numComponents, int arrayLength, const void* data,
                                                          PPUniformFreezeInfo* freezeInfo, PPGPUCompilerState& state)
{
    std::ostream& out = state.stream;
    const bool frozen = freezeInfo && freezeInfo->frozen;
    out << (frozen ? "const " : "uniform ");
    emitDataType(dataType, elementType, numComponents, out);
    out << " " << name;
    // Lengths of 0 and 1 both mean a plain variable, the same rule by which
    // `generateUniformConstantValue` decides on braces.
    if (arrayLength > 1)
        out << "[" << arrayLength << "]";
    if (frozen) {
        out << " = ";
        freezeInfo->literalStart = static_cast<std::streamoff>(out.tellp());
        generateUniformConstantValue(out, dataType, elementType, numComponents, arrayLength, data);
        freezeInfo->literalEnd = static_cast<std::streamoff>(out.tellp());
    }
    out << ";\n";
}

// Writes the type name followed by one blank, so a name can come directly after it.
// `numComponents` is the total count: 9 for a 3x3 matrix. Unsupported combinations throw before
// any part of the type is written.
void PixelProcessorGLSLGenerator::emitDataType(int dataType, int elementType, int numComponents, std::ostream& stream)
{
    if (dataType < PPDT_SCALAR || dataType > PPDT_STRUCTURE)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "Invalid variable datatype passed to ProcessingEngine::PixelProcessorGPU::emitDataType");
    // This range check also keeps the lookup in the table of scalar names within its bounds.
    if (elementType < PPET_BOOL || elementType > PPET_DOUBLE)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR,
            "Invalid variable sub-element type passed to ProcessingEngine::PixelProcessorGPU::emitDataType");
    switch (dataType) {
    case PPDT_SCALAR: {
        static const char* const names[] = {"", "bool ", "int ", "float ", "double "};
        stream << names[elementType];
        return;
    }
    case PPDT_VECTOR:
        if (elementType == PPET_DOUBLE)
            throw PixelProcessorException(PPE_OBJECT_ERROR, "Double-precision floats notsupported by GLSL");
        stream << vectorPrefix(elementType) << "vec" << numComponents << " ";
        return;
    case PPDT_MATRIX:
        switch (elementType) {
        case PPET_BOOL:
            throw PixelProcessorException(PPE_OBJECT_ERROR, "Matrices of booleans is supported by GLSL");
        case PPET_INT:
            throw PixelProcessorException(PPE_OBJECT_ERROR, "Matrices of integers is supported by GLSL");
        case PPET_DOUBLE:
            throw PixelProcessorException(PPE_OBJECT_ERROR, "Double-precision floats notsupported by GLSL");
        default:
            // The side length is the root of the component count: 4, 9 and 16 give "mat2", "mat3"
            // and "mat4".
            stream << "mat" << static_cast<int>(std::sqrt(static_cast<float>(numComponents))) << " ";
            return;
        }
    default:
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Structures are not supported by PixelProcessorGPU at this time");
    }
}

// Writes a value as a GLSL literal, for frozen uniforms and for matrix constants. The data is a
// run of `numComponents` numbers per array element without gaps. All checks on type and size
// precede the first write, so the lambdas below can rely on them.
void PixelProcessorGLSLGenerator::generateUniformConstantValue(std::ostream& stream, int dataType, int elementType,
                                                               int numComponents, int arrayLength, const void* data)
{
    if (elementType < PPET_BOOL || elementType > PPET_DOUBLE)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt data. Invalid sub-element type.");
    if (dataType < PPDT_SCALAR || dataType > PPDT_STRUCTURE)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt data. Invalid data-type.");
    if (dataType == PPDT_STRUCTURE)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Corrupt data. Structures not supported.");
    if (dataType == PPDT_MATRIX) {
        switch (elementType) {
        case PPET_BOOL:
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Matrices of booleans is unsupported.");
        case PPET_INT:
            throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Matrices of integers is unsupported.");
        case PPET_DOUBLE:
            throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                          "Matrices of double precision floating point numbers is unsupported.");
        default:
            // Only square matrices of side 2, 3 and 4 pass, so the root taken for the type name
            // below is exact.
            if (numComponents != 4 && numComponents != 9 && numComponents != 16)
                throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Unsupported matrix size.");
        }
    }

    // Uniform storage: 4 bytes per bool, int and float element, 8 per double.
    auto number = [&](int index) -> std::string {
        switch (elementType) {
        case PPET_BOOL:
            // A uniform bool is stored as an int, and inside a vector it is written as a number,
            // which the bvec constructor converts. A scalar bool has no constructor around it and
            // is written as "true" or "false" instead.
            return read<int>(data, index) ? "1" : "0";
        case PPET_INT:
            return std::to_string(read<int>(data, index));
        case PPET_FLOAT:
            return shortestText(read<float>(data, index));
        default:
            return shortestText(read<double>(data, index));
        }
    };
    auto writeElement = [&](int element) {
        // Array elements follow one another directly: element 2 of an array of vec3 starts at
        // number 6.
        const int first = element * numComponents;
        if (dataType == PPDT_SCALAR) {
            if (elementType == PPET_BOOL)
                stream << (read<int>(data, first) ? "true" : "false");
            else if (elementType == PPET_FLOAT)
                stream << "float(" << number(first) << ")";
            else
                stream << number(first);
            return;
        }
        if (dataType == PPDT_VECTOR)
            stream << vectorPrefix(elementType) << "vec" << numComponents << "(";
        else
            stream << "mat" << static_cast<int>(std::sqrt(static_cast<float>(numComponents))) << "(";
        // Numbers are written in storage order, and a GLSL matrix constructor fills column by
        // column. In a mat2 the number at index 1 therefore lands in row 1 of column 0.
        for (int c = 0; c < numComponents; ++c)
            stream << (c > 0 ? ", " : "") << number(first + c);
        stream << ")";
    };

    // Two floats 1 and 0.5 give "{float(1),float(0.5)}". Any length up to 1 writes just the first
    // element, without braces.
    if (arrayLength > 1) {
        stream << "{";
        for (int element = 0; element < arrayLength; ++element) {
            if (element > 0)
                stream << ",";
            writeElement(element);
        }
        stream << "}";
    } else {
        writeElement(0);
    }
}

// Writes the header without an ending, so that the forward declaration and the definition use
// identical text. Functions that return a value or take parameters are refused, which also limits
// the definitions, as `generateFunctionBegin` comes through here.
void PixelProcessorGLSLGenerator::generateFunctionDeclaration(PPFunction& function, PPCompilerState& state)
{
    if (function.getReturnType() || !function.getParameters().empty())
        throw Exception(ET_UNKNOWN,
                        "not implemented yet in ProcessingEngine::PixelProcessorGPU::generateFunctionDeclaration");
    gpuState(state).stream << "void " << function.getName() << "()";
}

void PixelProcessorGLSLGenerator::generateFunctionDeclarationStatement(PPFunction& function, PPCompilerState& state)
{
    generateFunctionDeclaration(function, state);
    gpuState(state).stream << ";\n";
}

// Appends a component selection to whatever was written last. An unset swizzle adds nothing, so
// the swizzled variants can call this without a test of their own.
void PixelProcessorGLSLGenerator::generateSwizzle(const PPSwizzle& swizzle, PPCompilerState& state)
{
    if (!swizzle.isSet())
        return;
    std::string text = ".";
    // A negative index ends the selection early: 0, 1, 2, -1 gives ".rgb". The text is collected
    // in a string first, so an invalid index throws without leaving half a swizzle in the stream.
    for (int i = 0; i < 4 && swizzle[i] >= 0; ++i) {
        if (swizzle[i] > 3)
            throw PixelProcessorException(PPE_COMPILATION_FAILED, "invalid indices in swizzle operation");
        text += kSwizzleLetters[swizzle[i]];
    }
    gpuState(state).stream << text;
}

void PixelProcessorGLSLGenerator::generateFunctionBegin(PPFunction& function, PPCompilerState& state)
{
    generateFunctionDeclaration(function, state);
    gpuState(state).stream << "\n{\n";
}

void PixelProcessorGLSLGenerator::generateFunctionEnd(PPFunction&, PPCompilerState& state)
{
    gpuState(state).stream << "\n}\n";
}

// Writes the header and leaves the body's brace open for `generateElse` or `generateIfEnd` to
// close. The scope ends on return, so statements in the body get their terminator again.
void PixelProcessorGLSLGenerator::generateIfBegin(const std::shared_ptr<PPOperation>& condition, PPCompilerState& state)
{
    PPGPUCompilerState& gpu = gpuState(state);
    // Without this a negated condition would end as a statement inside the parentheses, because
    // unary operations write the terminator themselves.
    ExpressionScope expression(gpu);
    gpu.stream << "if(";
    condition->generateCode(*this, state);
    gpu.stream << ")\n{\n";
}

// Closes the preceding body before opening the next. With a condition this yields "else if(...)",
// whose brace is closed by the next `generateElse` or by the end, so a whole chain needs one
// `generateIfEnd`.
void PixelProcessorGLSLGenerator::generateElse(const std::shared_ptr<PPOperation>& condition, PPCompilerState& state)
{
    gpuState(state).stream << "\n}\nelse ";
    if (condition)
        generateIfBegin(condition, state);
    else
        gpuState(state).stream << "\n{\n";
}

void PixelProcessorGLSLGenerator::generateIfEnd(PPCompilerState& state)
{
    gpuState(state).stream << "\n}\n";
}

// Each of the three parts may be null and is then left out, while the separators are still
// written: a loop without parts becomes "for(; ; )". The opened brace is closed by
// `generateForLoopEnd`.
void PixelProcessorGLSLGenerator::generateForLoopBegin(const std::shared_ptr<PPOperation>& init,
                                                       const std::shared_ptr<PPOperation>& condition,
                                                       const std::shared_ptr<PPOperation>& increment,
                                                       PPCompilerState& state)
{
    PPGPUCompilerState& gpu = gpuState(state);
    // The separators are written here, so an assignment or increment used as a part must not add a
    // terminator of its own.
    ExpressionScope expression(gpu);
    gpu.stream << "for(";
    if (init)
        init->generateCode(*this, state);
    gpu.stream << "; ";
    if (condition)
        condition->generateCode(*this, state);
    gpu.stream << "; ";
    if (increment)
        increment->generateCode(*this, state);
    gpu.stream << ")\n{\n";
}

void PixelProcessorGLSLGenerator::generateForLoopEnd(PPCompilerState& state)
{
    gpuState(state).stream << "\n}\n";
}

void PixelProcessorGLSLGenerator::generateCodeBlockBegin(PPCodeBlock&, PPCompilerState& state)
{
    gpuState(state).stream << "\n{\n";
}

void PixelProcessorGLSLGenerator::generateCodeBlockEnd(PPCodeBlock&, PPCompilerState& state)
{
    gpuState(state).stream << "\n}\n";
}

// Each result is put in parentheses, so the nesting of the operations survives whatever the GLSL
// precedence is: a sum used as a factor becomes "((x + y) * z)". Input reads rely on this too,
// since they append a multiplication to their coordinates.
void PixelProcessorGLSLGenerator::generateAlgebraicOp(int kind, const std::shared_ptr<PPDataReadAccessor>& first,
                                                      const std::shared_ptr<PPDataReadAccessor>& second,
                                                      PPCompilerState& state)
{
    PPGPUCompilerState& gpu = gpuState(state);
    std::ostream& out = gpu.stream;
    auto unary = [&](const char* before, const char* after) {
        out << "(" << before;
        first->generateCode(*this, state);
        out << after << ")";
        // An increment or decrement can stand alone as a statement and then needs its ending from
        // here. Inside an assignment, condition or loop header the terminator is 0 and nothing is
        // added.
        if (gpu.terminator != 0)
            out << gpu.terminator;
    };
    // Both operands must be non-null. The blanks in the operator text keep a subtraction apart
    // from a negative literal, as in "(x - -1)".
    auto binary = [&](const char* op) {
        out << "(";
        first->generateCode(*this, state);
        out << op;
        second->generateCode(*this, state);
        out << ")";
    };
    switch (kind) {
    case PPOP_NOT:
        return unary("!", "");
    case PPOP_NEGATE:
        return unary("-", "");
    case PPOP_POST_INCREMENT:
        return unary("", "++");
    case PPOP_POST_DECREMENT:
        return unary("", "--");
    case PPOP_PRE_INCREMENT:
        return unary("++", "");
    case PPOP_PRE_DECREMENT:
        return unary("--", "");
    case PPOP_ADD:
        return binary(" + ");
    case PPOP_SUBTRACT:
        return binary(" - ");
    // Both kinds map to the same operator because GLSL picks the product by operand types: two
    // matrices, or a matrix and a vector, give the linear-algebra product, two vectors a
    // component-wise one.
    case PPOP_MULTIPLY:
    case PPOP_MATRIX_MULTIPLY:
        return binary(" * ");
    case PPOP_DIVIDE:
        return binary(" / ");
    case PPOP_MODULUS:
        return binary(" % ");
    case PPOP_AND:
        return binary(" && ");
    case PPOP_OR:
        return binary(" || ");
    case PPOP_EQUAL:
        return binary(" == ");
    case PPOP_NOT_EQUAL:
        return binary(" != ");
    case PPOP_LESS:
        return binary(" < ");
    case PPOP_GREATER:
        return binary(" > ");
    case PPOP_LESS_EQUAL:
        return binary(" <= ");
    case PPOP_GREATER_EQUAL:
        return binary(" >= ");
    default:
        out << "(";
        // With an unknown kind nothing is known about the operands, so `first` is tested before
        // use.
        if (first)
            first->generateCode(*this, state);
        out << ")";
        throw PixelProcessorException(
            PPE_COMPILATION_FAILED,
            "Unrecognized operation type in ProcessingEngine::PixelProcessorGPU::generateAlgebraicOp");
    }
}

// Writes target, " = " and source, and ends the statement if one is wanted. In a loop header the
// terminator is already 0, so neither it nor the line break is written.
void PixelProcessorGLSLGenerator::generateAssignment(const std::shared_ptr<PPDataWriteAccessor>& target,
                                                     const std::shared_ptr<PPDataReadAccessor>& source,
                                                     PPCompilerState& state)
{
    PPGPUCompilerState& gpu = gpuState(state);
    // The type check precedes all output, so a refused assignment leaves no text behind.
    if (!target->canAssignFrom(*source))
        throw PixelProcessorException(PPE_OBJECT_ERROR,
                                      "Attempted to perform an assignment operation on incompatible types");
    // Taken before the scope below sets the state's terminator to 0. The inner block then ends the
    // scope before the statement is closed.
    const char terminator = gpu.terminator;
    {
        ExpressionScope expression(gpu);
        target->generateCode(*this, state);
        gpu.stream << " = ";
        source->generateCode(*this, state);
    }
    if (terminator != 0)
        gpu.stream << terminator << "\n";
}

// Opens the call up to the coordinates. A caller must write the coordinates next and then close
// the call, normally through `writeTextureCallEnd`.
void PixelProcessorGLSLGenerator::writeTextureCallStart(const PPDataTypeDescriptor& input, std::ostream& stream) const
{
    stream << (rectangleTextures ? "texture2DRect(" : "texture2D(") << input.getName() << ", ";
}

// The scale factor is appended to the last term of the coordinates. As multiplication binds
// tighter than addition, in "gl_TexCoord[0].st + offset * input0offset" only the pixel offset is
// scaled, while the interpolated coordinate is already normalized.
void PixelProcessorGLSLGenerator::writeTextureCallEnd(const PPDataTypeDescriptor& input, std::ostream& stream) const
{
    if (rectangleTextures)
        stream << ")";
    else
        stream << " * input" << input.getSocketIndex() << "offset)";
}

// Reads a texture at computed coordinates. If `absolute` is set they are the position itself,
// otherwise they are a distance from the current texture coordinate.
void PixelProcessorGLSLGenerator::generateInputRead(const std::shared_ptr<PPDataTypeDescriptor>& input,
                                                    const std::shared_ptr<PPDataReadAccessor>& coordinates,
                                                    bool absolute, PPCompilerState& state)
{
    // The null test comes first because the other two call into the object. The whole check runs
    // before the call is opened in the stream.
    if (!coordinates || coordinates->getDataType() != PPDT_VECTOR || coordinates->getNumElements() != 2)
        throw PixelProcessorException(
            PPE_OBJECT_ERROR, "Invalid parameters passed to ProcessingEngine::PixelProcessorGPU::generateInputRead "
                              "coordinates must be a two element vector");
    std::ostream& out = gpuState(state).stream;
    writeTextureCallStart(*input, out);
    if (!absolute)
        out << "gl_TexCoord[0].st + ";
    // The scale factor follows this text directly, so a sum has to arrive in parentheses, as
    // `generateAlgebraicOp` writes it. Otherwise just its last term would be scaled.
    coordinates->generateCode(*this, state);
    writeTextureCallEnd(*input, out);
}

// Reads a texture at a pixel distance known while generating. For socket 0, offset (1, -2) and a
// relative read the coordinates become "gl_TexCoord[0].st + vec2(1.0, -2.0)  * input0offset".
void PixelProcessorGLSLGenerator::generateInputReadAtOffset(const std::shared_ptr<PPDataTypeDescriptor>& input,
                                                            int xOffset, int yOffset, bool absolute,
                                                            PPCompilerState& state)
{
    std::ostream& out = gpuState(state).stream;
    writeTextureCallStart(*input, out);
    // A zero offset needs no scaling, so the factor is left out. The strings here contain the
    // closing parenthesis of the call, which is why this branch returns without
    // `writeTextureCallEnd`.
    if (xOffset == 0 && yOffset == 0) {
        out << (absolute ? "vec2(0.0))" : "gl_TexCoord[0].st)");
        return;
    }
    if (!absolute)
        out << "gl_TexCoord[0].st"
            << " + ";
    // Appending ".0" to the integers makes them float literals: -2 becomes "-2.0".
    out << "vec2(" << xOffset << ".0, " << yOffset << ".0) ";
    writeTextureCallEnd(*input, out);
}

void PixelProcessorGLSLGenerator::generateSwizzledInputRead(const std::shared_ptr<PPDataTypeDescriptor>& input,
                                                            const PPSwizzle& swizzle,
                                                            const std::shared_ptr<PPDataReadAccessor>& coordinates,
                                                            bool absolute, PPCompilerState& state)
{
    // The swizzle must follow the complete call, so that it selects from the texel that was read
    // and not from the coordinates.
    generateInputRead(input, coordinates, absolute, state);
    generateSwizzle(swizzle, state);
}

void PixelProcessorGLSLGenerator::generateSwizzledInputReadAtOffset(const std::shared_ptr<PPDataTypeDescriptor>& input,
                                                                    const PPSwizzle& swizzle, int xOffset, int yOffset,
                                                                    bool absolute, PPCompilerState& state)
{
    generateInputReadAtOffset(input, xOffset, yOffset, absolute, state);
    generateSwizzle(swizzle, state);
}

// GLSL doesn't allow one shader to write both built-in outputs, so the choice depends on the
// program's output count and not on the socket. With two outputs, socket 0 is "gl_FragData[0]"; as
// the single output it is "gl_FragColor".
void PixelProcessorGLSLGenerator::generateOutputWrite(const std::shared_ptr<PPDataTypeDescriptor>& output,
                                                      PPCompilerState& state)
{
    std::ostream& out = gpuState(state).stream;
    if (numOutputs == 1)
        out << "gl_FragColor";
    else
        out << "gl_FragData[" << output->getSocketIndex() << "]";
}

void PixelProcessorGLSLGenerator::generateSwizzledOutputWrite(const std::shared_ptr<PPDataTypeDescriptor>& output,
                                                              const PPSwizzle& swizzle, PPCompilerState& state)
{
    // On the left side of an assignment the swizzle acts as a write mask: ".rgb" leaves alpha as
    // it was.
    generateOutputWrite(output, state);
    generateSwizzle(swizzle, state);
}

// Common start of uniform and variable accesses: a blank, the name and, for arrays, the index in
// brackets. A null `arrayIndex` means the object is not indexed as an array. The index is an
// operand of its own and may be any expression.
void PixelProcessorGLSLGenerator::writeNamedRead(const std::string& name,
                                                 const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                                 PPCompilerState& state)
{
    std::ostream& out = gpuState(state).stream;
    out << " " << name;
    if (arrayIndex) {
        out << "[";
        arrayIndex->generateCode(*this, state);
        out << "]";
    }
}

// Writes "[i]" or, with a second index, "[i][j]", in the order given. Callers that start from row
// and column must pass the column first. `first` must not be null.
void PixelProcessorGLSLGenerator::writeIndices(const std::shared_ptr<PPDataReadAccessor>& first,
                                               const std::shared_ptr<PPDataReadAccessor>& second,
                                               PPCompilerState& state)
{
    std::ostream& out = gpuState(state).stream;
    out << "[";
    first->generateCode(*this, state);
    if (second) {
        out << "][";
        second->generateCode(*this, state);
    }
    out << "]";
}

// Writes the operands in list order; an empty list gives "()". The operands must be non-null, as
// they are used without a test.
void PixelProcessorGLSLGenerator::writeArguments(const OperandList& arguments, PPCompilerState& state)
{
    std::ostream& out = gpuState(state).stream;
    out << "(";
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            out << ", ";
        arguments[i]->generateCode(*this, state);
    }
    out << ")";
}

void PixelProcessorGLSLGenerator::generateUniformRead(const std::shared_ptr<PPUniformParameter>& parameter,
                                                      const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                                      PPCompilerState& state)
{
    writeNamedRead(parameter->getName(), arrayIndex, state);
    // The trailing blank separates the name from what follows. The swizzled and indexed variants
    // call `writeNamedRead` themselves, so that their suffix joins the name directly.
    gpuState(state).stream << " ";
}

void PixelProcessorGLSLGenerator::generateSwizzledUniformRead(const std::shared_ptr<PPUniformParameter>& parameter,
                                                              const PPSwizzle& swizzle,
                                                              const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                                              PPCompilerState& state)
{
    writeNamedRead(parameter->getName(), arrayIndex, state);
    generateSwizzle(swizzle, state);
}

// With row 2 and column 1, "[1][2]" follows the name. An array index comes before both, as it
// selects the matrix they apply to.
void PixelProcessorGLSLGenerator::generateUniformElementRead(const std::shared_ptr<PPUniformParameter>& parameter,
                                                             const std::shared_ptr<PPDataReadAccessor>& rowIndex,
                                                             const std::shared_ptr<PPDataReadAccessor>& columnIndex,
                                                             const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                                             PPCompilerState& state)
{
    writeNamedRead(parameter->getName(), arrayIndex, state);
    if (!columnIndex)
        return;
    // GLSL indexes a matrix by column first: m[column][row].
    writeIndices(columnIndex, rowIndex, state);
}

// Writes a complete declaration, such as "vec3 name;". Its ending is fixed and doesn't depend on
// the state's terminator, so this belongs where a statement can stand.
void PixelProcessorGLSLGenerator::emitDataType(const std::shared_ptr<PPVariable>& variable, PPCompilerState& state)
{
    std::ostream& out = gpuState(state).stream;
    emitDataType(variable->getDataType(), variable->getElementType(), variable->getNumElements(), out);
    out << variable->getName() << ";\n";
}

void PixelProcessorGLSLGenerator::generateVariableRead(const std::shared_ptr<PPVariable>& variable,
                                                       const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                                       PPCompilerState& state)
{
    writeNamedRead(variable->getName(), arrayIndex, state);
    gpuState(state).stream << " ";
}

void PixelProcessorGLSLGenerator::generateSwizzledVariableRead(const std::shared_ptr<PPVariable>& variable,
                                                               const PPSwizzle& swizzle,
                                                               const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                                               PPCompilerState& state)
{
    writeNamedRead(variable->getName(), arrayIndex, state);
    generateSwizzle(swizzle, state);
}

// The indices are written in the order received, without the swap that
// `generateUniformElementRead` makes. A null `secondIndex` leaves a single bracket, which fits an
// element of a vector.
void PixelProcessorGLSLGenerator::generateVariableElementRead(const std::shared_ptr<PPVariable>& variable,
                                                              const std::shared_ptr<PPDataReadAccessor>& firstIndex,
                                                              const std::shared_ptr<PPDataReadAccessor>& secondIndex,
                                                              const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                                              PPCompilerState& state)
{
    writeNamedRead(variable->getName(), arrayIndex, state);
    writeIndices(firstIndex, secondIndex, state);
}

// A variable looks the same on both sides of an assignment, so the write forms reuse the read
// forms. What makes it a target is its place before the " = " in `generateAssignment`.
void PixelProcessorGLSLGenerator::generateVariableWrite(const std::shared_ptr<PPVariable>& variable,
                                                        const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                                        PPCompilerState& state)
{
    generateVariableRead(variable, arrayIndex, state);
}

void PixelProcessorGLSLGenerator::generateSwizzledVariableWrite(const std::shared_ptr<PPVariable>& variable,
                                                                const PPSwizzle& swizzle,
                                                                const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                                                PPCompilerState& state)
{
    generateSwizzledVariableRead(variable, swizzle, arrayIndex, state);
}

void PixelProcessorGLSLGenerator::generateVariableElementWrite(const std::shared_ptr<PPVariable>& variable,
                                                               const std::shared_ptr<PPDataReadAccessor>& firstIndex,
                                                               const std::shared_ptr<PPDataReadAccessor>& secondIndex,
                                                               const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                                                               PPCompilerState& state)
{
    generateVariableElementRead(variable, firstIndex, secondIndex, arrayIndex, state);
}

// Writes a GLSL constructor call: two int components give "ivec2(...)" around the operands. The
// constructor itself converts operands of another element type.
void PixelProcessorGLSLGenerator::generateVectorCast(OperandList operands, int numComponents, int elementType,
                                                     PPCompilerState& state)
{
    // Needed because `vectorPrefix` answers an unknown type with the empty prefix, which would
    // silently make a float vector.
    if (elementType < PPET_BOOL || elementType > PPET_DOUBLE)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Corrupt data in ProcessingEngine::PixelProcessorGPU::generateVectorCast");
    gpuState(state).stream << vectorPrefix(elementType) << "vec" << numComponents;
    writeArguments(operands, state);
}

void PixelProcessorGLSLGenerator::generateSwizzledVectorCast(OperandList operands, const PPSwizzle& swizzle,
                                                             int numComponents, int elementType, PPCompilerState& state)
{
    // The list was taken by value and isn't needed afterwards, so it is moved on instead of
    // copied.
    generateVectorCast(std::move(operands), numComponents, elementType, state);
    generateSwizzle(swizzle, state);
}

// Id 0 is the one varying known here, the fragment's window position. `gl_FragCoord` has four
// components; the swizzled variant narrows them.
void PixelProcessorGLSLGenerator::generateVaryingInputVectorRead(int varyingId, PPCompilerState& state)
{
    if (varyingId != 0)
        throw PixelProcessorException(
            PPE_UNKNOWN_ERROR, "Corrupt data in ProcessingEngine::PixelProcessorGPU::generateVaryingInputVectorRead");
    gpuState(state).stream << "gl_FragCoord";
}

void PixelProcessorGLSLGenerator::generateSwizzledVaryingInputVectorRead(int varyingId, const PPSwizzle& swizzle,
                                                                         PPCompilerState& state)
{
    generateVaryingInputVectorRead(varyingId, state);
    generateSwizzle(swizzle, state);
}

// Constants use their own layout, in which a bool is one byte, so it is read as an unsigned char
// and not as an int as in uniform data. Floats and doubles are wrapped in a constructor because a
// text such as "1" would otherwise count as an int.
void PixelProcessorGLSLGenerator::generateScalarConstantRead(PPConstant& constant, PPCompilerState& state)
{
    std::ostream& out = gpuState(state).stream;
    const void* data = constant.getData();
    switch (constant.getElementType()) {
    case PPET_BOOL:
        out << (read<unsigned char>(data, 0) ? " true " : " false ");
        return;
    case PPET_INT:
        out << read<int>(data, 0);
        return;
    case PPET_FLOAT:
        out << " float(" << shortestText(read<float>(data, 0)) << ")";
        return;
    case PPET_DOUBLE:
        out << " double(" << shortestText(read<double>(data, 0)) << ")";
        return;
    default:
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Invalid variable sub-element type passed to "
                                      "ProcessingEngine::PixelProcessorGPU::generateScalarConstantRead");
    }
}

void PixelProcessorGLSLGenerator::generateVectorConstantRead(PPVectorConstant& constant, PPCompilerState& state)
{
    const int elementType = constant.getElementType();
    // A size of 0 marks an unknown element type. Refusing it here, before any output, also
    // guarantees that the comparison below steps through real elements.
    const int elementSize = getPPConstantElementSize(elementType);
    if (elementSize == 0)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Invalid variable sub-element type passed to "
                                      "ProcessingEngine::PixelProcessorGPU::generateVectorConstantRead");
    std::ostream& out = gpuState(state).stream;
    const int length = constant.getStoredLength();
    const auto* bytes = static_cast<const unsigned char*>(constant.getData());
    // The first element is written in any case, since both the short and the full form start with
    // it.
    out << vectorPrefix(elementType) << "vec" << length << "(" << constantElementText(elementType, bytes, 0);
    bool allEqual = true;
    for (int i = 1; i < length; ++i) {
        // Elements are compared with the first one by their bytes, which works for all element
        // types alike. 0.0 and -0.0 count as different, so the sign of a zero is not lost.
        if (std::memcmp(bytes, bytes + i * elementSize, elementSize) != 0)
            allEqual = false;
    }
    // A GLSL vector constructor with one scalar fills all components, so three times 0.5 is
    // written as "vec3(0.5)", while 1, 0, 0 becomes "vec3(1,0,0)".
    if (!allEqual) {
        for (int i = 1; i < length; ++i)
            out << "," << constantElementText(elementType, bytes, i);
    }
    out << ")";
}

// Passes the total component count, so size 3 becomes 9 and then "mat3"; the array length of 1
// avoids braces. The shared writer expects uniform layout, which differs for bools, but it refuses
// bool matrices before reading data.
void PixelProcessorGLSLGenerator::generateMatrixConstantRead(PPMatrixConstant& constant, PPCompilerState& state)
{
    const int size = constant.getSize();
    generateUniformConstantValue(gpuState(state).stream, PPDT_MATRIX, constant.getElementType(), size * size, 1,
                                 constant.getData());
}

// Selects the writer by data type. Scalars need just the base class, while vectors and matrices
// need their own class for length or size. If the object is not of the class its data type
// promises, the cast gives null and control falls to the exception at the end.
void PixelProcessorGLSLGenerator::generateConstantRead(PPConstant& constant, PPCompilerState& state)
{
    switch (constant.getDataType()) {
    case PPDT_SCALAR:
        return generateScalarConstantRead(constant, state);
    case PPDT_VECTOR:
        if (auto* vector = dynamic_cast<PPVectorConstant*>(&constant))
            return generateVectorConstantRead(*vector, state);
        break;
    case PPDT_MATRIX:
        if (auto* matrix = dynamic_cast<PPMatrixConstant*>(&constant))
            return generateMatrixConstantRead(*matrix, state);
        break;
    case PPDT_STRUCTURE:
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Cannot have a constant structure");
    default:
        break;
    }
    throw PixelProcessorException(
        PPE_UNKNOWN_ERROR,
        "Invalid variable datatype passed to ProcessingEngine::PixelProcessorGPU::generateConstantRead");
}

void PixelProcessorGLSLGenerator::generateSwizzledConstantRead(PPVectorConstant& constant, const PPSwizzle& swizzle,
                                                               PPCompilerState& state)
{
    // GLSL allows a swizzle directly on a constructor, so the literal needs no temporary variable:
    // "vec3(1,0,0).rg".
    generateVectorConstantRead(constant, state);
    generateSwizzle(swizzle, state);
}

// The whole matrix literal is written and indexed in place, so each element read repeats the
// matrix in the shader text.
void PixelProcessorGLSLGenerator::generateMatrixConstantElementRead(
    PPMatrixConstant& constant, const std::shared_ptr<PPDataReadAccessor>& rowIndex,
    const std::shared_ptr<PPDataReadAccessor>& columnIndex, PPCompilerState& state)
{
    generateMatrixConstantRead(constant, state);
    // Indexed as GLSL indexes matrices, column first, like uniform elements.
    writeIndices(columnIndex, rowIndex, state);
}

void PixelProcessorGLSLGenerator::generateBuiltInFunctionCall(int functionId, OperandList arguments,
                                                              PPCompilerState& state)
{
    // The name lookup and the operand check come before the first write, so if either throws, no
    // partial call is left in the stream.
    const std::string name = PPBuiltInFunctionCall::getFunctionName(functionId);
    PPBuiltInFunctionCall::assertOperandsValid(functionId, arguments);
    gpuState(state).stream << name;
    writeArguments(arguments, state);
}
} // namespace ProcessingEngine
