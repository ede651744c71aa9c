#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// Exposure e (neutral 1) then brightness b (neutral 0) times the white
/// point, fitted together on Y.
class BrightnessExposureModelSolver : public ColourMappingModelSolver
{
public:
    explicit BrightnessExposureModelSolver(const ColourMappingSolverEntryList& entries);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 2; }
    int getNumConstraints() const override { return 1; }

protected:
    void buildMatrix() override;

private:
    double brightness;
    double exposure;
};

} // namespace ProcessingEngine
