#pragma once

#include "engine/operators/UniformParameter.h"
#include "engine/pixelprocessor/PPObject.h"

#include <memory>

namespace ProcessingEngine
{
class PPDataReadAccessor;
class PPDataWriteAccessor;

/// A uniform parameter of a program: a `UniformParameter` (named value with
/// storage, changed flag and optional link) that is also an object of the
/// program, named in generated code by its object name. Programs only read
/// it, through uniform read accessors; the application writes its values
/// between runs. The two self-pointer bases share one self-pointer.
class PPUniformParameter : public UniformParameter, public PPObject
{
public:
    /// A new parameter of `owner` (which gives it the next object name).
    PPUniformParameter(int arrayLength, const char* name, int dataType, int numComponents, int elementType,
                       PixelProcessor* owner);
    /// A copy of `source`'s name, type and values (or its link) as a new
    /// object of `owner`.
    PPUniformParameter(const UniformParameter& source, PixelProcessor* owner);
    /// A copy that stands for the same program object: same object name and
    /// owner, no name drawn.
    PPUniformParameter(const PPUniformParameter& source);
    ~PPUniformParameter() override = default;

    /// A new scalar, vector or matrix uniform read accessor of this parameter
    /// (by its data type), without array or element index. Another data type
    /// throws `PPE_UNKNOWN_ERROR` "Uniform parameter has unknown or unsupported
    /// data type".
    virtual std::shared_ptr<PPDataReadAccessor> createReadAccessor() const;

    /// Always throws `PPE_UNKNOWN_ERROR` "Uniform parameters are read-only".
    virtual std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const;

    /// A copy in `owner` with a new object name, registered with the source
    /// parameter when this one is linked.
    virtual std::shared_ptr<PPUniformParameter> clone(PixelProcessor* owner) const;

    const char* getClassName() const override { return "ProcessingEngine::PPUniformParameter"; }
};
} // namespace ProcessingEngine
