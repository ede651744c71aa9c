/*
 * Fits adaptation gains as its base class does, but on colours first inverted between the white
 * and black points. solve prepares the matrices into and out of that cone space, and buildMatrix
 * puts the gains between them.
 */
#include "engine/colour/InvChromAdaptationModelSolver.h"

#include "foundation/RGBColourSpace.h"

#include <Eigen/LU>

namespace ProcessingEngine
{

InvChromAdaptationModelSolver::InvChromAdaptationModelSolver(const ColourMappingSolverEntryList& entries,
                                                             const Eigen::Matrix4f& coneMatrix,
                                                             const Eigen::Matrix4f& inverseConeMatrix)
    : ChromAdaptationModelSolver(entries, coneMatrix, inverseConeMatrix), toCones(Eigen::Matrix4f::Identity()),
      fromCones(Eigen::Matrix4f::Identity())
{}

bool InvChromAdaptationModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    // Taken before useColourSpace, which can replace the member; the pointers are compared
    // afterwards.
    const std::shared_ptr<RGBColourSpace> previous = colourSpace;
    useColourSpace(space);
    if (colourSpace != previous) {
        const Eigen::Vector3f white = colourSpace->getWhitePoint();
        const Eigen::Vector3f black = colourSpace->getBlackPoint();
        Eigen::Matrix4f n0 = Eigen::Matrix4f::Identity();
        n0.topLeftCorner<3, 3>() = (black - white).asDiagonal();
        n0.topRightCorner<3, 1>() = white;
        toCones = coneMatrix * n0;
        // N0 is invertible only while white and black differ in every component, since its
        // diagonal holds their differences.
        fromCones = n0.inverse() * inverseConeMatrix;
    }
    return fitGains(toCones, tolerance);
}

void InvChromAdaptationModelSolver::buildMatrix()
{
    const Eigen::Vector4d diagonal(gains(0), gains(1), gains(2), 1.0);
    // Applied from right to left: invert and go to cones, scale, come back. The 1 in the diagonal
    // leaves the translation part unscaled.
    const Eigen::Matrix4d m = fromCones.cast<double>() * diagonal.asDiagonal() * toCones.cast<double>();
    matrix = m.cast<float>();
}

} // namespace ProcessingEngine
