/*
 * Turns the integer type codes of the pixel-processor language into byte sizes and printable
 * names. The functions share no state and treat unknown codes differently: the uniform storage
 * size throws, the constant size is 0, and the name falls back to an "unknown" text.
 */
#include "engine/types/PPDataTypes.h"

#include "foundation/Exception.h"

namespace ProcessingEngine
{
int getPPElementTypeSize(int elementType)
{
    switch (elementType) {
    case PPET_BOOL:
    case PPET_INT:
    case PPET_FLOAT:
        return 4;
    case PPET_DOUBLE:
        return 8;
    default:
        throw Exception(ET_UNKNOWN, "Invalid element type passed to ProcessingEngine::getPPElementTypeSize");
    }
}

int getPPConstantElementSize(int elementType)
{
    switch (elementType) {
    case PPET_BOOL:
        // Not interchangeable with the uniform storage size: three bools take 3 bytes here but 12
        // there.
        return 1;
    case PPET_INT:
    case PPET_FLOAT:
        return 4;
    case PPET_DOUBLE:
        return 8;
    default:
        return 0;
    }
}

std::string getPPTypeName(int dataType, int elementType, int numElements)
{
    switch (dataType) {
    case PPDT_SCALAR_OR_VECTOR:
        return "scalar or vector";
    case PPDT_SCALAR:
        switch (elementType) {
        case PPET_BOOL:
            return "bool";
        case PPET_INT:
            return "int";
        case PPET_FLOAT:
            return "float";
        case PPET_DOUBLE:
            return "double";
        default:
            return "unknown scalar";
        }
    case PPDT_VECTOR: {
        std::string prefix;
        switch (elementType) {
        case PPET_BOOL:
            prefix = "b";
            break;
        case PPET_INT:
            prefix = "i";
            break;
        case PPET_FLOAT:
            // The prefix stays empty, so three floats print as "vec3" where three ints print as
            // "ivec3".
            break;
        case PPET_DOUBLE:
            prefix = "d";
            break;
        default:
            return "unknown vector";
        }
        return prefix + "vec" + std::to_string(numElements);
    }
    case PPDT_MATRIX:
        // The count is of all elements, not the side: 9 means 3 by 3. The element type is not
        // read, so a double matrix prints as "mat3" too.
        switch (numElements) {
        case 4:
            return "mat2";
        case 9:
            return "mat3";
        case 16:
            return "mat4";
        default:
            return "unknown matrix";
        }
    case PPDT_STRUCTURE:
        return "structure";
    default:
        return "unknown";
    }
}
} // namespace ProcessingEngine
