/*
 * Fits nine free matrix entries and a brightness as one linear problem in ten unknowns. The
 * parameter vector links the steps: solve and reset rewrite it, and buildMatrix turns it into the
 * matrix and white-point term.
 */
#include "engine/colour/AlmostFullColourMappingModelSolver.h"

namespace ProcessingEngine
{

namespace
{
using Parameters = Eigen::Matrix<double, 10, 1>;

Parameters neutralParameters()
{
    Parameters p = Parameters::Zero();
    p(0) = p(4) = p(8) = 1.0;
    return p;
}
} // namespace

AlmostFullColourMappingModelSolver::AlmostFullColourMappingModelSolver(const ColourMappingSolverEntryList& entries)
    : ColourMappingModelSolver(entries), parameters(neutralParameters())
{}

void AlmostFullColourMappingModelSolver::reset()
{
    parameters = neutralParameters();
    markMatrixChanged();
}

bool AlmostFullColourMappingModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    const Eigen::Vector3d white = useColourSpace(space).white;
    // The brightness unknown enters each component scaled by the white
    // point, as the matrix applies it.
    return fitLinearModel<10>(
        [&white](const Sample& s) {
            Eigen::Matrix<double, 3, 10> x = Eigen::Matrix<double, 3, 10>::Zero();
            for (int row = 0; row < 3; ++row) {
                // Row 1, for example, gets s.w in columns 3 to 5 and white(1) in column 9, so x
                // times the parameters equals m * s.w + b * white.
                x.block<1, 3>(row, 3 * row) = s.w.transpose();
                x(row, 9) = white(row);
            }
            return x;
        },
        neutralParameters(), parameters, tolerance);
}

void AlmostFullColourMappingModelSolver::buildMatrix()
{
    // Eigen stores by column unless told otherwise; without RowMajor m would come out transposed.
    const Eigen::Matrix3d m = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(parameters.data());
    setMatrix(m, parameters(9) * spaceConstants().white);
}

} // namespace ProcessingEngine
