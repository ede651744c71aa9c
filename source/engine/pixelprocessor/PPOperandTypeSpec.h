#pragma once

namespace ProcessingEngine
{
/// A description of a value's type: (data type, element count, element
/// type). Used for the expected operands of built-in functions and for the
/// return type of functions. A typeSpec is open when its data type is
/// `PPDT_SCALAR_OR_VECTOR` (0), its element count is below 1 or its element
/// type is 0; open parts accept anything.
struct PPOperandTypeSpec
{
    int dataType;
    int numElements;
    int elementType;

    bool isOpen() const { return dataType == 0 || numElements < 1 || elementType == 0; }
};
} // namespace ProcessingEngine
