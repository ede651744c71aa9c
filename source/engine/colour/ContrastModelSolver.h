#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// Contrast about half the white point: each component is scaled by k
/// (neutral 1) about 0.5 (less the black point) times the white point. k is
/// fitted on Y alone, as contrast about Y = 0.5.
class ContrastModelSolver : public ColourMappingModelSolver
{
public:
    explicit ContrastModelSolver(const ColourMappingSolverEntryList& entries);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 1; }
    int getNumConstraints() const override { return 1; }

protected:
    void buildMatrix() override;

private:
    double contrast;
};

} // namespace ProcessingEngine
