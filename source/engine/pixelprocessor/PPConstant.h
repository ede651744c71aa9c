#pragma once

#include "engine/pixelprocessor/PPDataReadAccessor.h"

#include <cstdint>
#include <vector>

/// The constants of the language: literal values held as raw bytes inside the
/// node, in the host's native representation (bool 1 byte per element, int 4,
/// float 4, double 8). Vector elements are stored from element 0 on, matrix
/// elements column by column (row r, column c of an n x n matrix at index
/// c * n + r). Constants are complete when constructed and never change; they
/// never refer to a data object or a uniform parameter; `evaluate` answers the
/// constant itself whatever the flags. Failures throw `PixelProcessorException`
/// and leave nothing behind.

namespace ProcessingEngine
{
/// A constant node.
class PPConstant : public virtual PPDataReadAccessor
{
public:
    ~PPConstant() override = default;

    std::shared_ptr<PPConstant> evaluate(PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                                         bool freezeUniforms) override;

    virtual const void* getData() const { return data.data(); }
    /// 1 for every constant.
    virtual int getArrayLength() const { return 1; }
    virtual int getDataSize() const { return static_cast<int>(data.size()); }

    const char* getClassName() const override { return "ProcessingEngine::PPConstant"; }

protected:
    /// `data` must hold the element bytes already checked by the caller.
    PPConstant(PixelProcessor* owner, std::vector<uint8_t> data);

    std::vector<uint8_t> data;
};

/// True when `a` and `b` show the same value: the same data type, element
/// type, array length and number of visible elements, and equal bytes in every
/// visible element (a vector constant's swizzle and a matrix constant's element
/// indices select what is visible). Two element reads of a matrix constant
/// whose indices are not constants are equal only when they share the index
/// nodes and their data is identical.
bool equalConstants(const PPConstant& a, const PPConstant& b);

/// The elements a constant shows to a reader: a swizzle applied, the one
/// selected element of a matrix element read; the data type and element type
/// the constant reports. Elements are stored as constants store them (bool in
/// one byte). Folding reads its operands through this, so a selection of a
/// constant is never taken for the whole stored vector.
struct PPConstantValue
{
    int dataType = 0;
    int elementType = 0;
    int numElements = 0;
    std::vector<uint8_t> bytes;

    /// Element `i` converted as GLSL converts (bool 0/1, int truncated toward
    /// zero when converted from floating point).
    double asDouble(int i) const;
    int asInt(int i) const;
    bool asBool(int i) const;
};

/// What `constant` shows, or false when the selection is only known at run
/// time (a matrix element read whose indices are not int constants) or the
/// element type is outside bool to double.
bool readConstantValue(const PPConstant& constant, PPConstantValue& value);

/// A new constant of `owner` holding `value`: a scalar constant for
/// `PPDT_SCALAR`, a vector constant for `PPDT_VECTOR`, a whole matrix constant
/// for `PPDT_MATRIX` (4, 9 or 16 elements). Any other data type throws
/// `PPE_UNKNOWN_ERROR` "Unknown data-type".
std::shared_ptr<PPConstant> makeConstant(const PPConstantValue& value, PixelProcessor* owner);

/// The bytes of `count` elements of `elementType` copied from `values`, for a
/// constant's constructor. An element type without a size throws
/// `PPE_UNKNOWN_ERROR` `typeText`, a null `values` `PPE_UNKNOWN_ERROR`
/// `nullText`, in that order.
std::vector<uint8_t> copiedConstantBytes(int elementType, const void* values, int count, const char* typeText,
                                         const char* nullText);

/// The bytes of every element `source` holds, for a constant derived from it.
/// An element type without a size throws `PPE_UNKNOWN_ERROR` `typeText`; a
/// source that does not hold exactly what it shows (itself a selection of a
/// larger constant) throws `PPE_UNKNOWN_ERROR` "Corrupt vector constant data".
std::vector<uint8_t> wholeConstantBytes(const PPConstant& source, const char* typeText);
} // namespace ProcessingEngine
