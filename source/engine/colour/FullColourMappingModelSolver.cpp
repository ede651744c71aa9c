/*
 * Fits all twelve elements of an affine colour map at once by handing a linear model to
 * fitLinearModel. The design matrix in solve and the reading in buildMatrix must agree on the
 * parameter order.
 */
#include "engine/colour/FullColourMappingModelSolver.h"

namespace ProcessingEngine
{

namespace
{
using FullParameters = Eigen::Matrix<double, 12, 1>;

FullParameters neutralFullParameters()
{
    FullParameters p = FullParameters::Zero();
    // In a 3x4 matrix stored by rows, diagonal element i lies at 4i + i, hence 0, 5 and 10.
    p(0) = p(5) = p(10) = 1.0;
    return p;
}
} // namespace

FullColourMappingModelSolver::FullColourMappingModelSolver(const ColourMappingSolverEntryList& entries)
    : ColourMappingModelSolver(entries), parameters(neutralFullParameters())
{}

void FullColourMappingModelSolver::reset()
{
    parameters = neutralFullParameters();
    markMatrixChanged();
}

bool FullColourMappingModelSolver::solve(double tolerance, const std::shared_ptr<RGBColourSpace>& space)
{
    useColourSpace(space);
    return fitLinearModel<12>(
        [](const Sample& s) {
            Eigen::Matrix<double, 3, 12> x = Eigen::Matrix<double, 3, 12>::Zero();
            for (int row = 0; row < 3; ++row) {
                x.block<1, 3>(row, 4 * row) = s.w.transpose();
                // The 1 multiplies the row's fourth parameter, so x times the parameters equals
                // the linear part plus the translation.
                x(row, 4 * row + 3) = 1.0;
            }
            return x;
        },
        neutralFullParameters(), parameters, tolerance);
}

void FullColourMappingModelSolver::buildMatrix()
{
    using RowByRow = Eigen::Matrix<double, 3, 4, Eigen::RowMajor>;
    // Eigen maps by columns unless told otherwise, which would scramble the elements.
    const Eigen::Matrix<double, 3, 4> m = Eigen::Map<const RowByRow>(parameters.data());
    setMatrix(m.leftCols<3>(), m.col(3));
}

} // namespace ProcessingEngine
