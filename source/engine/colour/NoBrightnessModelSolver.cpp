/*
 * Fits the nine elements of a 3x3 matrix to the pairs through fitLinearModel, with no translation,
 * so black stays at zero. The parameters are stored by rows, and solve and buildMatrix both depend
 * on that order.
 */
#include "engine/colour/NoBrightnessModelSolver.h"

namespace ProcessingEngine
{

namespace
{
using NoBrightnessParameters = Eigen::Matrix<double, 9, 1>;

NoBrightnessParameters neutralNoBrightnessParameters()
{
    NoBrightnessParameters p = NoBrightnessParameters::Zero();
    // Diagonal element i of a 3x3 matrix stored by rows lies at 3i + i, hence 0, 4 and 8.
    p(0) = p(4) = p(8) = 1.0;
    return p;
}
} // namespace

NoBrightnessModelSolver::NoBrightnessModelSolver(const ColourMappingSolverEntryList& entries)
    : ColourMappingModelSolver(entries), parameters(neutralNoBrightnessParameters())
{}

void NoBrightnessModelSolver::reset()
{
    parameters = neutralNoBrightnessParameters();
    markMatrixChanged();
}

bool NoBrightnessModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    useColourSpace(space);
    return fitLinearModel<9>(
        [](const Sample& s) {
            Eigen::Matrix<double, 3, 9> x = Eigen::Matrix<double, 3, 9>::Zero();
            for (int row = 0; row < 3; ++row) {
                // Each output component depends on its own three parameters only: row 1 fills
                // columns 3 to 5 and leaves the others zero.
                x.block<1, 3>(row, 3 * row) = s.w.transpose();
            }
            return x;
        },
        neutralNoBrightnessParameters(), parameters, tolerance);
}

void NoBrightnessModelSolver::buildMatrix()
{
    // RowMajor matches the storage order; Eigen's default would yield the transpose.
    const Eigen::Matrix3d m = Eigen::Map<const Eigen::Matrix<double, 3, 3, Eigen::RowMajor>>(parameters.data());
    setMatrix(m, Eigen::Vector3d::Zero());
}

} // namespace ProcessingEngine
