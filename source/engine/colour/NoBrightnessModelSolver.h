#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// A free 3x3 matrix m (neutral the identity), no translation.
class NoBrightnessModelSolver : public ColourMappingModelSolver
{
public:
    explicit NoBrightnessModelSolver(const ColourMappingSolverEntryList& entries);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 9; }
    int getNumConstraints() const override { return 3; }

protected:
    void buildMatrix() override;

private:
    Eigen::Matrix<double, 9, 1> parameters; ///< m row by row
};

} // namespace ProcessingEngine
