#pragma once

#include "engine/colour/ChromAdaptationModelSolver.h"

namespace ProcessingEngine
{

/// Chromatic adaptation of the inverted colour: the gains of
/// `ChromAdaptationModelSolver` applied in the cone space of N0 v, where N0
/// maps a colour v to white + (black - white) v element by element (0 to the
/// white point, 1 to the black point). Matrix R diag(a0, a1, a2, 1) L with
/// L = B N0 and R = N0^-1 Bi, recomputed only when the colour space object
/// of a solve differs from the previous one.
class InvChromAdaptationModelSolver : public ChromAdaptationModelSolver
{
public:
    InvChromAdaptationModelSolver(const ColourMappingSolverEntryList& entries, const Eigen::Matrix4f& coneMatrix,
                                  const Eigen::Matrix4f& inverseConeMatrix);

    bool solve(double tolerance, const std::shared_ptr<RGBColourSpace>& colourSpace) override;

protected:
    void buildMatrix() override;

private:
    Eigen::Matrix4f toCones;   ///< L; the identity until the first solve
    Eigen::Matrix4f fromCones; ///< R; the identity until the first solve
};

} // namespace ProcessingEngine
