#include "engine/colour/ColourMappingSolverEntry.h"

#include "engine/colour/CACColourMapping.h"

#include <Eigen/LU>
#include <Eigen/SVD>

#include <cmath>
#include <limits>
#include <utility>

namespace ProcessingEngine
{

namespace
{

// Keeps working colours and targets off exactly 0, so that models dividing by
// a colour's Y never divide a black pair by zero on their first step.
constexpr float kColourNudge = 2.220446049250313e-10f;
constexpr float kSingleEpsilon = 1.1920928955078125e-7f;
// A matrix whose LU has a pivot this much smaller than its largest counts as
// singular in double precision.
constexpr double kSingularPivot = 1e-13;

// The inverse of the homogeneous covariance [[C, 0], [0, 1]], with the
// diagonal raised by a little more than the rounding of its largest element
// so that a flat (zero) or singular covariance still inverts. Raised and
// inverted in double precision: a target whose brightness is ignored is
// wide along one direction (a variance of 100) and narrow across it (a
// preset's 1e-4), and in single precision both the small addition and the
// inverse lose the narrow directions, which carry the target's colour.
Eigen::Matrix4f regularisedPrecision(const Eigen::Matrix3f& covariance)
{
    Eigen::Matrix4d s = Eigen::Matrix4d::Identity();
    s.topLeftCorner<3, 3>() = covariance.cast<double>();
    const double largest = s.cwiseAbs().maxCoeff(); // at least 1: s(3, 3) is 1
    s.diagonal().array() += (largest + 1.0) * static_cast<double>(kSingleEpsilon);
    return s.inverse().cast<float>();
}

} // namespace

ColourMappingSolverEntry::ColourMappingSolverEntry(std::shared_ptr<CACColourMapping> record,
                                                   const Eigen::Matrix4f& inverseConeMatrix)
    : record(std::move(record)), base(0.0f, 0.0f, 0.0f, 1.0f), working(base), target(base),
      sourcePrecision(Eigen::Matrix4f::Identity()), sourcePrecision3(Eigen::Matrix3d::Identity()),
      targetPrecision(Eigen::Matrix4f::Identity()), targetPrecision3(Eigen::Matrix3d::Identity()),
      coneTargetPrecision(Eigen::Matrix3d::Identity()), inverseConeMatrix(inverseConeMatrix),
      offset(Eigen::Vector4f::Zero())
{
    reset();
}

void ColourMappingSolverEntry::setColourMapping(std::shared_ptr<CACColourMapping> newRecord)
{
    record = std::move(newRecord);
}

bool ColourMappingSolverEntry::isActive() const
{
    // A NaN or infinite weight would turn every fit it enters into NaN.
    return record && record->weight != 0.0 && std::isfinite(record->weight);
}

double ColourMappingSolverEntry::getWeight() const
{
    return record ? record->weight : 0.0;
}

void ColourMappingSolverEntry::prepare()
{
    if (record) {
        sourcePrecision = regularisedPrecision(record->sourceCovariance);
        sourcePrecision3 = sourcePrecision.topLeftCorner<3, 3>().cast<double>();
        targetPrecision = regularisedPrecision(record->targetCovariance);
        targetPrecision3 = targetPrecision.topLeftCorner<3, 3>().cast<double>();
        const Eigen::Matrix3d bi = inverseConeMatrix.topLeftCorner<3, 3>().cast<double>();
        coneTargetPrecision = bi.transpose() * targetPrecision3 * bi;

        base << record->sourceMean, 1.0f;
        target << record->targetMean.array() + kColourNudge, 1.0f;
    }
    reset();
}

void ColourMappingSolverEntry::reset()
{
    offset.setZero();
    working = base;
    working.head<3>().array() += kColourNudge;
}

void ColourMappingSolverEntry::update(const Eigen::Matrix4f& m, float f)
{
    const Eigen::Matrix4f mtPt = m.transpose() * targetPrecision;
    Eigen::Matrix4f a = sourcePrecision + mtPt * m;
    a.diagonal().head<3>().array() += kColourNudge;
    const Eigen::Vector4f rhs = mtPt * (target - m * base);
    if (!a.allFinite() || !rhs.allFinite()) {
        // A model without a finite matrix or a record with non-finite
        // values: no estimate to move towards (and the decomposition must
        // not see NaN, on which it fails). Such a model scores NaN and
        // takes no part in the result.
        return;
    }
    // A is symmetric and, with the covariances that regions and presets
    // give, positive definite, though often badly conditioned (a precision
    // of a million across a flat colour beside about 1 on the homogeneous
    // coordinate). It is solved in double precision by a partial-pivot LU:
    // on a 4x4 matrix a fraction of a singular value decomposition's cost,
    // and as close to the exact solution as a decomposition in double
    // precision gets. This runs for every pair in every iteration of every
    // model, so on each step of a weight or region drag.
    const Eigen::PartialPivLU<Eigen::Matrix4d> lu(a.cast<double>());
    const Eigen::Vector4d pivots = lu.matrixLU().diagonal().cwiseAbs();
    Eigen::Vector4f d = Eigen::Vector4f::Constant(std::numeric_limits<float>::quiet_NaN());
    if (pivots.minCoeff() > kSingularPivot * pivots.maxCoeff()) {
        d = lu.solve(rhs.cast<double>()).cast<float>();
    }
    if (!d.allFinite()) {
        // Singular, or nearly so, even in double precision (covariances that are not
        // positive semi-definite, or a model matrix so large that the
        // precisions vanish beside it): the singular value decomposition's
        // least-squares solution, which leaves the directions it cannot
        // determine alone.
        const Eigen::JacobiSVD<Eigen::Matrix4f> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
        d = svd.solve(rhs);
    }

    offset = (1.0f - f) * offset + f * d;
    offset.w() = 0.0f;
    working = base + offset;
    working.head<3>().array() += kColourNudge;
}

} // namespace ProcessingEngine
