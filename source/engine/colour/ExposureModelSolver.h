#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// Exposure: every component scaled by e (neutral 1), fitted on Y alone.
class ExposureModelSolver : public ColourMappingModelSolver
{
public:
    explicit ExposureModelSolver(const ColourMappingSolverEntryList& entries);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 1; }
    int getNumConstraints() const override { return 1; }

protected:
    void buildMatrix() override;

private:
    double exposure;
};

} // namespace ProcessingEngine
