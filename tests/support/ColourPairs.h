#pragma once

#include "engine/colour/CACColourMapping.h"

#include <Eigen/Core>

#include <memory>

namespace LumaretTest
{

/// The D65 white point in XYZ (Y = 1) as published for sRGB, the white of the
/// colour-mapping tests.
inline const Eigen::Vector3f kWhite(0.95047f, 1.0f, 1.08883f);

/// A colour-pair record with isotropic covariances sigma^2 I on both sides.
std::shared_ptr<ProcessingEngine::CACColourMapping>
makeColourPair(const Eigen::Vector3f& source, const Eigen::Vector3f& target, double weight = 1.0, float sigma = 1e-3f);

/// Applies a homogeneous 4x4 colour transform to an XYZ colour.
Eigen::Vector3f applyTransform(const Eigen::Matrix4f& m, const Eigen::Vector3f& xyz);

/// The saturation matrix of the colour-mapping models written out for a
/// white point: scales the (X/Y, Z/Y) chroma about the white's by s.
Eigen::Matrix4f saturationTransform(float s, const Eigen::Vector3f& white);

/// Chromatic adaptation by per-channel gains in the Bradford cone space,
/// built from the coefficients as usually printed (rows L, M, S) and
/// transposed into the orientation the engine uses.
Eigen::Matrix4f bradfordConeMatrix();

/// Homogeneous translation.
Eigen::Matrix4f translation(const Eigen::Vector3f& offset);

} // namespace LumaretTest
