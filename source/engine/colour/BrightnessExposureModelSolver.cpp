/*
 * Fits exposure and brightness together, then expresses them as a scaled identity plus an offset
 * along the white point.
 */
#include "engine/colour/BrightnessExposureModelSolver.h"

namespace ProcessingEngine
{

BrightnessExposureModelSolver::BrightnessExposureModelSolver(const ColourMappingSolverEntryList& entries)
    : ColourMappingModelSolver(entries), brightness(0.0), exposure(1.0)
{}

void BrightnessExposureModelSolver::reset()
{
    brightness = 0.0;
    exposure = 1.0;
    markMatrixChanged();
}

bool BrightnessExposureModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    useColourSpace(space);
    // The fit overwrites both members, so the old pair is copied first; convergence is judged on
    // the change from it to the new pair.
    const Eigen::Vector2d before(brightness, exposure);
    fitBrightnessExposure(brightness, exposure);
    markMatrixChanged();
    return converged(before, Eigen::Vector2d(brightness, exposure), tolerance);
}

void BrightnessExposureModelSolver::buildMatrix()
{
    setMatrix(exposure * Eigen::Matrix3d::Identity(), brightness * spaceConstants().white);
}

} // namespace ProcessingEngine
