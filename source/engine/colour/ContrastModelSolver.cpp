/*
 * Fits one contrast factor to the active pairs by weighted least squares and turns it into a
 * scaling matrix with a translation that keeps the pivot fixed.
 */
#include "engine/colour/ContrastModelSolver.h"

namespace ProcessingEngine
{

ContrastModelSolver::ContrastModelSolver(const ColourMappingSolverEntryList& entries)
    : ColourMappingModelSolver(entries), contrast(1.0)
{}

void ContrastModelSolver::reset()
{
    contrast = 1.0;
    markMatrixChanged();
}

bool ContrastModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    useColourSpace(space);
    double numerator = 0.0;
    double denominator = 0.0;
    forEachActiveEntry([&](const Sample& s) {
        const double q = s.luminanceWeight();
        const double w = s.w.y() - 0.5;
        numerator += q * w * (s.t.y() - 0.5);
        denominator += q * w * w;
    });
    // The quotient minimises the sum of q (k w - t)^2 with both values taken about 0.5: w.y 0.7
    // and t.y 0.8 give 0.3 / 0.2 = 1.5.
    const double fitted = numerator / guardDenominator(denominator);
    return acceptFit(contrast, fitted, tolerance);
}

void ContrastModelSolver::buildMatrix()
{
    const SpaceConstants space = spaceConstants();
    const Eigen::Vector3d pivot = (0.5 - space.black.array()) * space.white.array();
    setMatrix(contrast * Eigen::Matrix3d::Identity(), (1.0 - contrast) * pivot);
}

} // namespace ProcessingEngine
