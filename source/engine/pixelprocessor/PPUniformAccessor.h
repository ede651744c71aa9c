#pragma once

#include <memory>

namespace ProcessingEngine
{
class PPUniformParameter;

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
    std::shared_ptr<PPUniformParameter> parameter;
};
} // namespace ProcessingEngine
