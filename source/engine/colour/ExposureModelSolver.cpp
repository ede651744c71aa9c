/*
 * Fits a single scale factor to the Y values of the active pairs in closed form and applies it
 * equally to X, Y and Z, without a translation.
 */
#include "engine/colour/ExposureModelSolver.h"

namespace ProcessingEngine
{

ExposureModelSolver::ExposureModelSolver(const ColourMappingSolverEntryList& entries)
    : ColourMappingModelSolver(entries), exposure(1.0)
{}

void ExposureModelSolver::reset()
{
    exposure = 1.0;
    markMatrixChanged();
}

bool ExposureModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    useColourSpace(space);
    double numerator = 0.0;
    double denominator = 0.0;
    forEachActiveEntry([&](const Sample& s) {
        const double q = s.luminanceWeight();
        numerator += q * s.w.y() * s.t.y();
        denominator += q * s.w.y() * s.w.y();
    });
    // This is the least-squares slope through the origin: one pair with w.y 0.4 and t.y 0.6 gives
    // 0.24 q / 0.16 q = 1.5.
    const double fitted = numerator / guardDenominator(denominator);
    return acceptFit(exposure, fitted, tolerance);
}

void ExposureModelSolver::buildMatrix()
{
    setMatrix(exposure * Eigen::Matrix3d::Identity(), Eigen::Vector3d::Zero());
}

} // namespace ProcessingEngine
