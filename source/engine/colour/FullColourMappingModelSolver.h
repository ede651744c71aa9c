#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// A free affine map: 3x4 matrix m (neutral [identity, 0]), its fourth
/// column the translation.
class FullColourMappingModelSolver : public ColourMappingModelSolver
{
public:
    explicit FullColourMappingModelSolver(const ColourMappingSolverEntryList& entries);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 12; }
    int getNumConstraints() const override { return 3; }

protected:
    void buildMatrix() override;

private:
    Eigen::Matrix<double, 12, 1> parameters; ///< m row by row
};

} // namespace ProcessingEngine
