#pragma once

#include "engine/colour/ColourMappingModelSolver.h"

namespace ProcessingEngine
{

/// Chromatic adaptation: per-channel gains a0, a1, a2 (neutral 1) in cone
/// space, matrix Bi diag(a0, a1, a2, 1) B with B the solver's cone matrix.
/// The gains are a weighted least-squares fit with each pair's cone-space
/// target precision. The cone matrices belong to the solver that owns this
/// model and outlives it.
class ChromAdaptationModelSolver : public ColourMappingModelSolver
{
public:
    ChromAdaptationModelSolver(const ColourMappingSolverEntryList& entries, const Eigen::Matrix4f& coneMatrix,
                               const Eigen::Matrix4f& inverseConeMatrix);

    void reset() override;
    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;
    int getNumParameters() const override { return 3; }
    int getNumConstraints() const override { return 3; }

protected:
    void buildMatrix() override;

    /// Fits the gains in the space that `toCones` maps homogeneous colours
    /// into, and reports convergence. Without information (no active pair
    /// with a cone response) the gains stay as they are; pairs with
    /// non-finite values make them NaN and end the iterations.
    bool fitGains(const Eigen::Matrix4f& toCones, double tolerance);

    const Eigen::Matrix4f& coneMatrix;
    const Eigen::Matrix4f& inverseConeMatrix;
    Eigen::Vector3d gains;
};

} // namespace ProcessingEngine
