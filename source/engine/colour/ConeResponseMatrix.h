#pragma once

#include <Eigen/Core>

namespace ProcessingEngine
{

/// The program-wide cone-response matrix B (4x4, homogeneous) that maps XYZ
/// to the cone space in which chromatic adaptations scale each channel. Its
/// 3x3 part has the rows (0.8951, -0.7502, 0.0389), (0.2664, 1.7135, -0.0685)
/// and (-0.1614, 0.0367, 1.0296): the Bradford coefficients in this
/// orientation, not the row order in which they are usually printed. Built
/// once on first use and never changed; safe to read from any thread.
const Eigen::Matrix4f& coneResponseMatrix();

/// The inverse of `coneResponseMatrix`, computed once with the 4x4 inverse.
const Eigen::Matrix4f& inverseConeResponseMatrix();

} // namespace ProcessingEngine
