#include "engine/colour/BESModelSolver.h"

#include <cmath>

namespace ProcessingEngine
{

BESModelSolver::BESModelSolver(const ColourMappingSolverEntryList& entries)
    : ColourMappingModelSolver(entries), brightness(0.0), exposure(1.0), saturation(1.0)
{}

void BESModelSolver::reset()
{
    brightness = 0.0;
    exposure = 1.0;
    saturation = 1.0;
    markMatrixChanged();
}

bool BESModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    const SpaceConstants constants = useColourSpace(space);
    const Eigen::Vector3d before(brightness, exposure, saturation);
    // The saturation step uses the exposure of the previous call.
    const double previousExposure = exposure;
    fitBrightnessExposure(brightness, exposure);

    // Chroma as the distance of (X, Z) from the white point scaled to the
    // colour's own Y: a grey has none at any luminance, so grey pairs leave
    // the saturation at 1. Under this model's matrix the target's chroma is
    // e s times the source's.
    double numerator = 0.0;
    double denominator = 0.0;
    forEachActiveEntry([&](const Sample& s) {
        if ((s.w.y() > -kEps && s.w.y() < kEps) || (s.t.y() > -kEps && s.t.y() < kEps)) {
            return;
        }
        const double ds = std::hypot(s.w.x() - s.w.y() * constants.f, s.w.z() - s.w.y() * constants.h);
        const double dt = std::hypot(s.t.x() - s.t.y() * constants.f, s.t.z() - s.t.y() * constants.h);
        const double u = previousExposure * ds;
        const double c = s.g * s.p.trace() * std::abs(u);
        numerator += c * u * dt;
        denominator += c * u * u;
    });
    if (denominator > -kEps && denominator < kEps) {
        denominator = kEps;
        if (numerator > -kEps && numerator < kEps) {
            numerator = kEps;
        }
    }
    saturation = numerator / denominator;
    markMatrixChanged();
    return converged(before, Eigen::Vector3d(brightness, exposure, saturation), tolerance);
}

void BESModelSolver::buildMatrix()
{
    const SpaceConstants constants = spaceConstants();
    setMatrix(exposure * saturationMatrix(saturation, constants), brightness * constants.white);
}

} // namespace ProcessingEngine
