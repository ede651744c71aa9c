#pragma once

#include "engine/pixelprocessor/PPMatrix.h"
#include "engine/pixelprocessor/PPSharedPtr.h"
#include "engine/pixelprocessor/PPUniformParameter.h"

#include <string>

namespace ProcessingEngine
{
/// Building handle of a 4 x 4 float matrix uniform parameter (the colour
/// transform "transform" of the colour filter). Reads go through uniform
/// matrix read accessors; writing is refused ("Uniform parameters are
/// read-only").
class PPUniformParameter4x4FloatPtr : public PPSharedPtr<PPUniformParameter>, public PPMatrix4
{
public:
    /// Creates the parameter (array length 1, `PPDT_MATRIX`, 16 float
    /// components), writes the 16 initial values in the order given with
    /// `UniformParameter::setAll` (column by column, as uniforms are stored)
    /// and appends it to the program's uniform parameters.
    PPUniformParameter4x4FloatPtr(const std::string& name, const float* initialValues,
                                  const std::shared_ptr<PixelProcessor>& program);
    PPUniformParameter4x4FloatPtr(const PPUniformParameter4x4FloatPtr&) = default;
    ~PPUniformParameter4x4FloatPtr() override = default;

    std::shared_ptr<PPDataReadAccessor> createReadAccessor() const override;
    std::shared_ptr<PPDataWriteAccessor> createWriteAccessor() const override;
    PixelProcessor* getPixelProcessor() const override;

    /// A new uniform matrix read accessor of the element at these indices.
    std::shared_ptr<PPDataReadAccessor> element(const std::shared_ptr<PPDataReadAccessor>& row,
                                                const std::shared_ptr<PPDataReadAccessor>& column) const override;
    using PPMatrix::element;

    PPUniformParameter4x4FloatPtr& operator=(const PPUniformParameter4x4FloatPtr&) = delete;
};
} // namespace ProcessingEngine
