/*
 * Gathers one weighted 3x3 linear system from the active pairs in cone space and solves it for
 * three channel gains, with a ridge that pulls them towards neutral. The fit takes its cone matrix
 * as an argument, while the matrix build wraps the gains in the stored cone matrix and its
 * inverse.
 */
#include "engine/colour/ChromAdaptationModelSolver.h"

#include <Eigen/SVD>

#include <limits>

namespace ProcessingEngine
{

ChromAdaptationModelSolver::ChromAdaptationModelSolver(const ColourMappingSolverEntryList& entries,
                                                       const Eigen::Matrix4f& coneMatrix,
                                                       const Eigen::Matrix4f& inverseConeMatrix)
    : ColourMappingModelSolver(entries), coneMatrix(coneMatrix), inverseConeMatrix(inverseConeMatrix),
      gains(Eigen::Vector3d::Ones())
{}

void ChromAdaptationModelSolver::reset()
{
    gains.setOnes();
    markMatrixChanged();
}

bool ChromAdaptationModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    useColourSpace(space);
    return fitGains(coneMatrix, tolerance);
}

bool ChromAdaptationModelSolver::fitGains(const Eigen::Matrix4f& toCones, double tolerance)
{
    const Eigen::Matrix4d cones = toCones.cast<double>();
    Eigen::Matrix3d n = Eigen::Matrix3d::Zero();
    Eigen::Vector3d r = Eigen::Vector3d::Zero();
    forEachActiveEntry([&](const Sample& s) {
        const Eigen::Vector3d cw = cones.topLeftCorner<3, 3>() * s.w + cones.topRightCorner<3, 1>();
        const Eigen::Vector3d ct = cones.topLeftCorner<3, 3>() * s.t + cones.topRightCorner<3, 1>();
        // The pair's equations ct = diag(cw) a, weighted by K and row by row
        // by the cone response itself.
        const Eigen::Matrix3d dd = cw.cwiseAbs2().asDiagonal();
        // The off-diagonal terms of K couple the channels, so the three gains must be solved
        // together, not one by one.
        const Eigen::Matrix3d ddk = s.g * dd * s.k;
        n.noalias() += ddk * cw.asDiagonal();
        r.noalias() += ddk * ct;
    });
    if (!n.allFinite() || !r.allFinite()) {
        // Pairs with non-finite values have no fit; the decomposition must
        // not see NaN, on which it fails. The model then scores NaN.
        gains.setConstant(std::numeric_limits<double>::quiet_NaN());
        markMatrixChanged();
        return true;
    }
    const double lambda = ridgeOf(n);
    if (lambda == 0.0) {
        return true;
    }
    // Adding lambda to both sides draws each gain towards 1 instead of 0. For a single channel
    // with n = 4, r = 8 and lambda = 1, the gain is 9 / 5 = 1.8 instead of 2; with n = r = 0 it is
    // exactly 1.
    n.diagonal().array() += lambda;
    r.array() += lambda;
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(n, Eigen::ComputeFullU | Eigen::ComputeFullV);
    const Eigen::Vector3d solved = svd.solve(r);
    return acceptFit(gains, solved, tolerance);
}

void ChromAdaptationModelSolver::buildMatrix()
{
    // The fourth entry stays 1 so that the gains leave the homogeneous coordinate unscaled.
    const Eigen::Vector4d diagonal(gains(0), gains(1), gains(2), 1.0);
    const Eigen::Matrix4d m = inverseConeMatrix.cast<double>() * diagonal.asDiagonal() * coneMatrix.cast<double>();
    matrix = m.cast<float>();
}

} // namespace ProcessingEngine
