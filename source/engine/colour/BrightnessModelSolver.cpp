/*
 * Fits a single offset along the white point as the weighted mean of the pairs' Y differences, and
 * applies it through an otherwise neutral matrix.
 */
#include "engine/colour/BrightnessModelSolver.h"

namespace ProcessingEngine
{

BrightnessModelSolver::BrightnessModelSolver(const ColourMappingSolverEntryList& entries)
    : ColourMappingModelSolver(entries), brightness(0.0)
{}

void BrightnessModelSolver::reset()
{
    brightness = 0.0;
    markMatrixChanged();
}

bool BrightnessModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    useColourSpace(space);
    double numerator = 0.0;
    double denominator = 0.0;
    forEachActiveEntry([&](const Sample& s) {
        const double q = s.luminanceWeight();
        numerator += q * (s.t.y() - s.w.y());
        denominator += q;
    });
    // Weights 1 and 3 with Y differences 0.2 and 0.4 give 1.4 / 4 = 0.35.
    const double fitted = numerator / guardDenominator(denominator);
    return acceptFit(brightness, fitted, tolerance);
}

void BrightnessModelSolver::buildMatrix()
{
    setMatrix(Eigen::Matrix3d::Identity(), brightness * spaceConstants().white);
}

} // namespace ProcessingEngine
