#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// Saturation: scales each colour's chroma, its distance from the white
/// point's chromaticity in the (X/Y, Z/Y) plane, by s (neutral 1) at
/// constant Y. Pairs whose working or target Y is about 0 have no chroma and
/// are skipped; without any chroma s stays 1.
class SaturationModelSolver : public ColourMappingModelSolver
{
public:
    explicit SaturationModelSolver(const ColourMappingSolverEntryList& entries);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 1; }
    int getNumConstraints() const override { return 1; }

protected:
    void buildMatrix() override;

private:
    double saturation;
};

} // namespace ProcessingEngine
