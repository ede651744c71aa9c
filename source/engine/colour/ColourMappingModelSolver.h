#pragma once

#include "engine/colour/ColourMappingSolverEntry.h"

#include <Eigen/Core>
#include <Eigen/LU>

#include <memory>
#include <vector>

namespace ProcessingEngine
{

class RGBColourSpace;

/// The colour-mapping solver's entry list, in mapping-list order.
using ColourMappingSolverEntryList = std::vector<std::shared_ptr<ColourMappingSolverEntry>>;

/// One model of a colour transform in CIE XYZ with a few parameters, fitted
/// to the active entries of the solver's entry list by weighted least squares.
///
/// Common rules of all models:
/// - A model refers to the entry list of the solver that made it (and the
///   chromatic-adaptation models to its cone matrices); the solver owns the
///   models and outlives them, which is why plain references suffice.
/// - `solve` fits the parameters once to the entries' current working
///   colours, keeps the colour space it is given (a null one stands for
///   "sRGB") and reports convergence: true when the sum of squared changes of
///   the parameters is below the tolerance. Parameters persist between calls.
/// - `getMatrix` answers the model's 4x4 float matrix (fourth row 0, 0, 0, 1),
///   rebuilt from the double parameters when they changed.
/// - Nothing is thrown; tiny denominators are replaced by eps and the normal
///   equations of multi-parameter fits carry a small ridge term.
/// Models are allocated 16-byte aligned and held by `std::shared_ptr`.
class ColourMappingModelSolver
{
public:
    explicit ColourMappingModelSolver(const ColourMappingSolverEntryList& entries);
    virtual ~ColourMappingModelSolver();

    ColourMappingModelSolver(const ColourMappingModelSolver&) = delete;
    ColourMappingModelSolver& operator=(const ColourMappingModelSolver&) = delete;

    /// Parameters to their neutral values; the matrix is rebuilt on next use.
    virtual void reset() = 0;
    virtual bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) = 0;
    /// Rebuilt through `buildMatrix` when the parameters changed.
    virtual const Eigen::Matrix4f& getMatrix();
    /// 1000 exp(-0.5 k^2 E), k the number of parameters and E the mean over
    /// the active entries of the pair's misfit under the current matrix
    /// (the working colour's distance from the source mean plus the mapped
    /// colour's distance from the target, each in its precision). Underflows
    /// to 0 for poor fits; compare models by `logScore` instead.
    virtual double score();
    virtual int getNumParameters() const = 0;
    /// The number of equations one colour pair contributes.
    virtual int getNumConstraints() const = 0;

    /// The natural logarithm of `score`, without its underflow: log 1000 -
    /// 0.5 k^2 E. -infinity or NaN when E is not finite; log 1000 when there
    /// is no active entry.
    double logScore();

    /// Values below which a denominator or a colour's Y counts as zero.
    static constexpr double kEps = 2.220446049250313e-13;

protected:
    /// What the fits read of one active entry, in double precision.
    struct Sample
    {
        Eigen::Vector3d w; ///< working colour
        Eigen::Vector3d t; ///< target
        double g;          ///< weight
        Eigen::Matrix3d p; ///< 3x3 target precision
        Eigen::Matrix3d k; ///< cone-space target precision
        /// Luminance weight g |w.y| P(1, 1).
        double luminanceWeight() const;
    };

    /// White point, black point and the white point's X/Y (F) and Z/Y (H).
    struct SpaceConstants
    {
        Eigen::Vector3d white;
        Eigen::Vector3d black;
        double f;
        double h;
    };

    /// Keeps the colour space of this solve ("sRGB" for null) and returns
    /// its constants.
    SpaceConstants useColourSpace(const std::shared_ptr<RGBColourSpace>& space);
    /// The constants of the colour space of the last solve ("sRGB" before
    /// the first).
    SpaceConstants spaceConstants() const;

    /// Calls the function with the `Sample` of every active entry, in order.
    template <class Function>
    void forEachActiveEntry(Function function) const
    {
        for (const std::shared_ptr<ColourMappingSolverEntry>& entry : entries) {
            if (entry && entry->isActive()) {
                function(sampleOf(*entry));
            }
        }
    }
    static Sample sampleOf(const ColourMappingSolverEntry& entry);

    /// A denominator of magnitude below eps becomes eps.
    static double guardDenominator(double denominator);
    /// 1e-6 times the largest absolute element of a normal matrix.
    template <class Matrix>
    static double ridgeOf(const Matrix& normal)
    {
        return 1e-6 * normal.cwiseAbs().maxCoeff();
    }
    /// True when the sum of squared parameter changes is below the tolerance.
    template <class Vector>
    static bool converged(const Vector& before, const Vector& after, double tolerance)
    {
        return (after - before).squaredNorm() < tolerance;
    }
    static bool converged(double before, double after, double tolerance)
    {
        return (after - before) * (after - before) < tolerance;
    }
    /// The end of every solve step: stores `fitted` as the new value of
    /// `parameters` and marks the matrix changed; returns whether the step had
    /// converged (`converged` of the old and the new value).
    template <class Parameters>
    bool acceptFit(Parameters& parameters, const Parameters& fitted, double tolerance)
    {
        const bool done = converged(parameters, fitted, tolerance);
        parameters = fitted;
        markMatrixChanged();
        return done;
    }
    /// Weighted least squares of the linear models: for every active entry
    /// with weight u = g (w.x + w.y + w.z + 1) and design X (3 rows, one per
    /// XYZ component, from `design`), N += X' (u P) X and r += X' (u P) t;
    /// then the ridge lambda on N's diagonal and lambda times the neutral
    /// parameters on r, so that directions the pairs do not determine stay
    /// neutral; solved by partial-pivot LU. A fit without information (N all
    /// zero) leaves the parameters unchanged. Returns convergence.
    template <int Columns, class Design>
    bool fitLinearModel(Design design, const Eigen::Matrix<double, Columns, 1>& neutral,
                        Eigen::Matrix<double, Columns, 1>& parameters, double tolerance);

    /// Brightness b and exposure e of t.y = b + e w.y by weighted least
    /// squares with the luminance weights (ridge on both diagonal elements,
    /// pulling e towards 1), solved by Cramer's rule. Without information
    /// (no pair with a luminance weight) both stay as they are.
    void fitBrightnessExposure(double& brightness, double& exposure) const;

    /// The saturation matrix: rows (s, (1 - s) F, 0), (0, 1, 0),
    /// (0, (1 - s) H, s); it scales the chroma of (X/Y, Z/Y) about (F, H).
    static Eigen::Matrix3d saturationMatrix(double saturation, const SpaceConstants& space);
    /// Stores linear part and translation, rounded to float, as the matrix.
    void setMatrix(const Eigen::Matrix3d& linear, const Eigen::Vector3d& translation);

    /// Writes the 3x4 upper part of the matrix from the current parameters
    /// (the fourth row is kept at 0, 0, 0, 1).
    virtual void buildMatrix() = 0;
    /// After a solve has stored new parameters.
    void markMatrixChanged() { matrixChanged = true; }

    Eigen::Matrix4f matrix;
    const ColourMappingSolverEntryList& entries;
    std::shared_ptr<RGBColourSpace> colourSpace;
    bool matrixChanged;
};

template <int Columns, class Design>
bool ColourMappingModelSolver::fitLinearModel(Design design, const Eigen::Matrix<double, Columns, 1>& neutral,
                                              Eigen::Matrix<double, Columns, 1>& parameters, double tolerance)
{
    using Normal = Eigen::Matrix<double, Columns, Columns>;
    using Vector = Eigen::Matrix<double, Columns, 1>;
    Normal n = Normal::Zero();
    Vector r = Vector::Zero();
    forEachActiveEntry([&](const Sample& s) {
        const Eigen::Matrix<double, 3, Columns> x = design(s);
        const double u = s.g * (s.w.sum() + 1.0);
        const Eigen::Matrix<double, Columns, 3> xtp = x.transpose() * (u * s.p);
        // Coefficient by coefficient: the general product's blocking costs
        // more than these few multiplications.
        n.noalias() += xtp.lazyProduct(x);
        r.noalias() += xtp * s.t;
    });
    const double lambda = ridgeOf(n);
    if (lambda == 0.0) {
        return true;
    }
    n.diagonal().array() += lambda;
    r += lambda * neutral;
    return acceptFit<Vector>(parameters, n.partialPivLu().solve(r), tolerance);
}

} // namespace ProcessingEngine
