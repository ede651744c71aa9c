/*
 * Supplies the arithmetic that the colour models share: weighted fits over the active entries, and
 * a log score for how well the resulting matrix explains them. A solve stores parameters and marks
 * the matrix changed; the next `getMatrix` call rebuilds it, so scoring sees the latest fit. The
 * entries are only read here, through a reference to the owner's list, so moving the working
 * colours between solves is left to the caller.
 */
#include "engine/colour/ColourMappingModelSolver.h"

#include "foundation/RGBColourSpace.h"

#include <cmath>

namespace ProcessingEngine
{

ColourMappingModelSolver::ColourMappingModelSolver(const ColourMappingSolverEntryList& entries)
    : matrix(Eigen::Matrix4f::Identity()), entries(entries), matrixChanged(true)
{}

ColourMappingModelSolver::~ColourMappingModelSolver() = default;

double ColourMappingModelSolver::score()
{
    return std::exp(logScore());
}

double ColourMappingModelSolver::logScore()
{
    const Eigen::Matrix4d m = getMatrix().cast<double>();
    double sum = 0.0;
    int count = 0;
    for (const std::shared_ptr<ColourMappingSolverEntry>& entry : entries) {
        if (!entry || !entry->isActive()) {
            continue;
        }
        const Eigen::Vector4d working = entry->getWorking().cast<double>();
        const Eigen::Vector4d moved = working - entry->getBase().cast<double>();
        const Eigen::Vector4d miss = m * working - entry->getTarget().cast<double>();
        // Working colour, base and target all end in 1 and the matrix's fourth row is 0, 0, 0, 1,
        // so both differences end in 0 and only the colour part counts.
        sum += moved.dot(entry->getSourcePrecision().cast<double>() * moved) +
               miss.dot(entry->getTargetPrecision().cast<double>() * miss);
        ++count;
    }
    const double meanMisfit = count > 0 ? sum / count : 0.0;
    // Squaring the count makes freedom costly: at a mean misfit of 0.5, two parameters take 1 off
    // log 1000 and four take 4.
    const double k = getNumParameters();
    return std::log(1000.0) - 0.5 * k * k * meanMisfit;
}

double ColourMappingModelSolver::Sample::luminanceWeight() const
{
    return g * std::abs(w.y()) * p(1, 1);
}

ColourMappingModelSolver::Sample ColourMappingModelSolver::sampleOf(const ColourMappingSolverEntry& entry)
{
    return {entry.getWorking().head<3>().cast<double>(), entry.getTarget().head<3>().cast<double>(), entry.getWeight(),
            entry.getTargetPrecision3(), entry.getConeTargetPrecision()};
}

ColourMappingModelSolver::SpaceConstants
ColourMappingModelSolver::useColourSpace(const std::shared_ptr<RGBColourSpace>& space)
{
    colourSpace = space ? space : RGBColourSpace::getColourSpace(nullptr);
    return spaceConstants();
}

ColourMappingModelSolver::SpaceConstants ColourMappingModelSolver::spaceConstants() const
{
    const std::shared_ptr<RGBColourSpace> space = colourSpace ? colourSpace : RGBColourSpace::getColourSpace(nullptr);
    const Eigen::Vector3d white = space->getWhitePoint().cast<double>();
    return {white, space->getBlackPoint().cast<double>(), white.x() / white.y(), white.z() / white.y()};
}

// The replacement is positive even for a tiny negative value: -1e-14 becomes about 2.2e-13. NaN
// fails both comparisons and passes through.
double ColourMappingModelSolver::guardDenominator(double denominator)
{
    return (denominator > -kEps && denominator < kEps) ? kEps : denominator;
}

const Eigen::Matrix4f& ColourMappingModelSolver::getMatrix()
{
    if (matrixChanged) {
        buildMatrix();
        matrix.row(3) << 0.0f, 0.0f, 0.0f, 1.0f;
        matrixChanged = false;
    }
    return matrix;
}

void ColourMappingModelSolver::fitBrightnessExposure(double& brightness, double& exposure) const
{
    Eigen::Matrix2d n = Eigen::Matrix2d::Zero();
    Eigen::Vector2d r = Eigen::Vector2d::Zero();
    forEachActiveEntry([&](const Sample& s) {
        const double q = s.luminanceWeight();
        const Eigen::Vector2d row(1.0, s.w.y());
        n += q * row * row.transpose();
        r += q * row * s.t.y();
    });
    const double lambda = ridgeOf(n);
    if (lambda == 0.0) {
        return;
    }
    // A single pair leaves n singular; the ridge then picks the solution nearest b = 0, e = 1.
    // With w.y = 0.5, t.y = 0.6 and q = 1 it gives about b = 0.08 and e = 1.04, which maps 0.5 to
    // 0.6.
    n.diagonal().array() += lambda;
    r(1) += lambda;
    const double det = n(0, 0) * n(1, 1) - n(0, 1) * n(1, 0);
    brightness = (n(1, 1) * r(0) - n(0, 1) * r(1)) / det;
    exposure = (n(0, 0) * r(1) - n(1, 0) * r(0)) / det;
}

// Y passes through unchanged. With s = 0.5, F = 0.95, X = 0.4 and Y = 0.8, X becomes 0.2 + 0.38 =
// 0.58, so X/Y moves from 0.5 to 0.725, halfway to F.
Eigen::Matrix3d ColourMappingModelSolver::saturationMatrix(double saturation, const SpaceConstants& space)
{
    Eigen::Matrix3d m;
    m << saturation, (1.0 - saturation) * space.f, 0.0, //
        0.0, 1.0, 0.0,                                  //
        0.0, (1.0 - saturation) * space.h, saturation;
    return m;
}

void ColourMappingModelSolver::setMatrix(const Eigen::Matrix3d& linear, const Eigen::Vector3d& translation)
{
    matrix.topLeftCorner<3, 3>() = linear.cast<float>();
    matrix.topRightCorner<3, 1>() = translation.cast<float>();
}

} // namespace ProcessingEngine
