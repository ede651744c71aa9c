#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// Exposure e times the saturation s (both neutral 1): a luminance and a
/// chroma equation per pair, solved together, with a ridge term that pulls
/// both towards 1.
class ExposureSaturationModelSolver : public ColourMappingModelSolver
{
public:
    explicit ExposureSaturationModelSolver(const ColourMappingSolverEntryList& entries);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 2; }
    int getNumConstraints() const override { return 2; }

protected:
    void buildMatrix() override;

private:
    double exposure;
    double saturation;
};

} // namespace ProcessingEngine
