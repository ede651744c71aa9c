#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace ProcessingEngine
{
class PPDataReadAccessor;
class PPUniformParameter;
class PixelProcessorInterpreter;

/// Mixin of the uniform read accessors: the parameter they read, which the
/// rework passes may swap for another of identical shape.
class PPUniformAccessor
{
public:
    explicit PPUniformAccessor(const std::shared_ptr<PPUniformParameter>& parameter) : parameter(parameter) {}
    virtual ~PPUniformAccessor() = default;

    /// Accepted when `replacement` has the same data type, component count,
    /// element type, array length and byte size; otherwise throws
    /// `PPE_UNKNOWN_ERROR` "Uniform parameter size/type mismatch. Cannot replace
    /// a uniform parameter with another one of different type/size." and
    /// nothing changes.
    void replaceUniformParameter(const std::shared_ptr<PPUniformParameter>& replacement);

    const std::shared_ptr<PPUniformParameter>& getUniformParameter() const { return parameter; }

protected:
    /// The array element a read selects: 0 without an index or when the index
    /// has no scalar constant value; a constant index must be an int ("Invalid
    /// type for an array index. Array indices must be integers.",
    /// `PPE_COMPILATION_FAILED`) and pass `checkArrayIndex`.
    int evaluateArrayElement(const std::shared_ptr<PPDataReadAccessor>& arrayIndex,
                             PixelProcessorInterpreter& interpreter, bool substituteDefaults,
                             bool freezeUniforms) const;
    /// The current values of array element `element` in constant storage
    /// (a bool in one byte). An element type outside bool to double throws
    /// `PPE_UNKNOWN_ERROR` "Corrupt data. Invalid sub-element type.".
    std::vector<uint8_t> currentElementBytes(int element) const;

    std::shared_ptr<PPUniformParameter> parameter;
};
} // namespace ProcessingEngine
