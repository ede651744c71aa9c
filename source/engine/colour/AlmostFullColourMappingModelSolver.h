#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// A free 3x3 matrix m (neutral the identity) plus brightness b (neutral 0)
/// times the white point.
class AlmostFullColourMappingModelSolver : public ColourMappingModelSolver
{
public:
    explicit AlmostFullColourMappingModelSolver(const ColourMappingSolverEntryList& entries);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 10; }
    int getNumConstraints() const override { return 3; }

protected:
    void buildMatrix() override;

private:
    Eigen::Matrix<double, 10, 1> parameters; ///< m row by row, then b
};

} // namespace ProcessingEngine
