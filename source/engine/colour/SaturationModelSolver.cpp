/*
 * Fits one chroma scale by comparing each pair's distances from the white chromaticity, and builds
 * the matrix from it with saturationMatrix. Only the ratio of the distances counts, not the
 * direction of the chroma.
 */
#include "engine/colour/SaturationModelSolver.h"

#include <cmath>

namespace ProcessingEngine
{

SaturationModelSolver::SaturationModelSolver(const ColourMappingSolverEntryList& entries)
    : ColourMappingModelSolver(entries), saturation(1.0)
{}

void SaturationModelSolver::reset()
{
    saturation = 1.0;
    markMatrixChanged();
}

bool SaturationModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    const SpaceConstants constants = useColourSpace(space);
    double numerator = 0.0;
    double denominator = 0.0;
    forEachActiveEntry([&](const Sample& s) {
        // Both Y values are divisors below. The return leaves the lambda only, so the remaining
        // pairs are still summed.
        if ((s.w.y() > -kEps && s.w.y() < kEps) || (s.t.y() > -kEps && s.t.y() < kEps)) {
            return;
        }
        const double ds = std::hypot(s.w.x() / s.w.y() - constants.f, s.w.z() / s.w.y() - constants.h);
        const double dt = std::hypot(s.t.x() / s.t.y() - constants.f, s.t.z() / s.t.y() - constants.h);
        // The factor ds makes strongly coloured pairs count more, and a pair with ds 0 adds
        // nothing to either sum.
        const double c = s.g * s.p.trace() * std::abs(ds);
        numerator += c * ds * dt;
        denominator += c * ds * ds;
    });
    if (denominator > -kEps && denominator < kEps) {
        // No chroma in the pairs: 1 unless the targets have chroma.
        denominator = kEps;
        // With both sums about 0 the quotient becomes kEps / kEps = 1, the neutral value, where 0
        // / 0 would give NaN.
        if (numerator > -kEps && numerator < kEps) {
            numerator = kEps;
        }
    }
    const double fitted = numerator / denominator;
    return acceptFit(saturation, fitted, tolerance);
}

void SaturationModelSolver::buildMatrix()
{
    setMatrix(saturationMatrix(saturation, spaceConstants()), Eigen::Vector3d::Zero());
}

} // namespace ProcessingEngine
