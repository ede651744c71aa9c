#include "engine/colour/ExposureSaturationModelSolver.h"

#include <Eigen/LU>

#include <cmath>

namespace ProcessingEngine
{

ExposureSaturationModelSolver::ExposureSaturationModelSolver(const ColourMappingSolverEntryList& entries)
    : ColourMappingModelSolver(entries), exposure(1.0), saturation(1.0)
{}

void ExposureSaturationModelSolver::reset()
{
    exposure = 1.0;
    saturation = 1.0;
    markMatrixChanged();
}

bool ExposureSaturationModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    const SpaceConstants constants = useColourSpace(space);
    Eigen::Matrix2d n = Eigen::Matrix2d::Zero();
    Eigen::Vector2d r = Eigen::Vector2d::Zero();
    forEachActiveEntry([&](const Sample& s) {
        // Luminance equation: row (w.y, 0), value t.y, luminance weight.
        const double q = s.luminanceWeight();
        n(0, 0) += q * s.w.y() * s.w.y();
        r(0) += q * s.w.y() * s.t.y();
        // Chroma equation: row (0, ds), value dt. The working and target Y
        // are kept off 0 by the entries, so no pair is skipped here.
        const double ds = std::hypot(s.w.x() / s.w.y() - constants.f, s.w.z() / s.w.y() - constants.h);
        const double dt = std::hypot(s.t.x() / s.t.y() - constants.f, s.t.z() / s.t.y() - constants.h);
        const double c = s.g * s.p.trace() * std::abs(ds);
        n(1, 1) += c * ds * ds;
        r(1) += c * ds * dt;
    });
    const double lambda = ridgeOf(n);
    if (lambda == 0.0) {
        return true;
    }
    // The ridge pulls both parameters towards their neutral 1. Its size
    // follows the largest element of N, usually a chroma term, which can
    // exceed the luminance term by orders of magnitude for saturated pairs:
    // pulling the exposure towards 0 by that much would reject even pairs
    // that need no change.
    n.diagonal().array() += lambda;
    r.array() += lambda;
    const Eigen::Vector2d solved = n.inverse() * r;
    const bool done = converged(Eigen::Vector2d(exposure, saturation), solved, tolerance);
    exposure = solved(0);
    saturation = solved(1);
    markMatrixChanged();
    return done;
}

void ExposureSaturationModelSolver::buildMatrix()
{
    setMatrix(exposure * saturationMatrix(saturation, spaceConstants()), Eigen::Vector3d::Zero());
}

} // namespace ProcessingEngine
