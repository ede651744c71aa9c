#pragma once

#include <string>

/// The type system of the pixel-processor language. Every value is described
/// by (data type, element count, element type); data objects and uniform
/// parameters add an array length. The codes are stored and compared as plain
/// ints.

namespace ProcessingEngine
{
enum PPDataType
{
    /// Only in expected-operand descriptions: any scalar or vector.
    PPDT_SCALAR_OR_VECTOR = 0,
    PPDT_SCALAR = 1,
    /// 1 to 4 elements.
    PPDT_VECTOR = 2,
    /// Square, size 2 to 4, held column by column.
    PPDT_MATRIX = 3,
    /// Reserved: refused by uniform parameters and the GLSL generator.
    PPDT_STRUCTURE = 4
};

enum PPElementType
{
    PPET_BOOL = 1,
    PPET_INT = 2,
    PPET_FLOAT = 3,
    PPET_DOUBLE = 4
};

/// The socket type of a `PPDataTypeDescriptor`; 1 and 2 are also the socket
/// kinds of image operators.
enum PPSocketType
{
    PPST_UNASSIGNED = 0,
    PPST_INPUT = 1,
    PPST_OUTPUT = 2
};

/// Byte size of one element in uniform storage: 4 for bool, int and float, 8
/// for double. Any other value throws `Exception` kind `ET_UNKNOWN` with the
/// details "Invalid element type passed to ProcessingEngine::getPPElementTypeSize".
int getPPElementTypeSize(int elementType);

/// Byte size of one element in a constant's data (a bool takes 1 byte
/// there): 1, 4, 4, 8; 0 for an element type outside 1 to 4.
int getPPConstantElementSize(int elementType);

/// The printed form of a type as messages quote it: "bool", "ivec3", "vec4",
/// "mat3", "scalar or vector", "unknown matrix" and so on. Counts are printed
/// as stored (an open vector length of -1 prints as "vec-1").
std::string getPPTypeName(int dataType, int elementType, int numElements);
} // namespace ProcessingEngine
