#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// Brightness: adds b times the white point to every colour. b (neutral 0)
/// is fitted on Y alone with each pair's luminance weight.
class BrightnessModelSolver : public ColourMappingModelSolver
{
public:
    explicit BrightnessModelSolver(const ColourMappingSolverEntryList& entries);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 1; }
    int getNumConstraints() const override { return 1; }

protected:
    void buildMatrix() override;

private:
    double brightness;
};

} // namespace ProcessingEngine
