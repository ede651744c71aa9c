#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// Brightness b, exposure e and saturation s (neutral 0, 1, 1): e times
/// the saturation matrix, plus b times the white point. b and e are fitted
/// on Y as in `BrightnessExposureModelSolver`; s is fitted on the chroma,
/// measured relative to each colour's own luminance, with the b and e of the
/// previous call, so it settles over the solver's iterations.
class BESModelSolver : public ColourMappingModelSolver
{
public:
    explicit BESModelSolver(const ColourMappingSolverEntryList& entries);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 3; }
    int getNumConstraints() const override { return 2; }

protected:
    void buildMatrix() override;

private:
    double brightness;
    double exposure;
    double saturation;
};

} // namespace ProcessingEngine
