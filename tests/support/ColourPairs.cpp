/*
 * Builds colour pairs and homogeneous 4x4 matrices for colour-mapping tests. The matrices act on
 * column vectors, as `applyTransform` multiplies them.
 */
#include "support/ColourPairs.h"

#include <Eigen/Geometry>

namespace LumaretTest
{

std::shared_ptr<ProcessingEngine::CACColourMapping>
makeColourPair(const Eigen::Vector3f& source, const Eigen::Vector3f& target, double weight, float sigma)
{
    auto record = std::make_shared<ProcessingEngine::CACColourMapping>();
    record->sourceMean = source;
    record->targetMean = target;
    record->sourceCovariance.setIdentity();
    // `sigma` is a standard deviation, so the diagonal holds its square: 1e-3 gives 1e-6.
    record->sourceCovariance *= sigma * sigma;
    record->targetCovariance = record->sourceCovariance;
    record->weight = weight;
    return record;
}

Eigen::Vector3f applyTransform(const Eigen::Matrix4f& m, const Eigen::Vector3f& xyz)
{
    return (m * Eigen::Vector4f(xyz.x(), xyz.y(), xyz.z(), 1.0f)).head<3>();
}

Eigen::Matrix4f saturationTransform(float s, const Eigen::Vector3f& white)
{
    const float f = white.x() / white.y();
    const float h = white.z() / white.y();
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m(0, 0) = s;
    // X becomes s * X + (1 - s) * f * Y, and Z likewise with h, while Y is kept. White has X = f *
    // Y and so stays put for any s; s = 0 gives every colour white's chroma.
    m(0, 1) = (1.0f - s) * f;
    m(2, 1) = (1.0f - s) * h;
    m(2, 2) = s;
    return m;
}

Eigen::Matrix4f bradfordConeMatrix()
{
    Eigen::Matrix3f printed;
    // Eigen's comma initialiser fills row by row, so this reads as the printed table until it is
    // transposed below.
    printed << 0.8951f, 0.2664f, -0.1614f, //
        -0.7502f, 1.7135f, 0.0367f,        //
        0.0389f, -0.0685f, 1.0296f;
    Eigen::Matrix4f b = Eigen::Matrix4f::Identity();
    b.topLeftCorner<3, 3>() = printed.transpose();
    return b;
}

Eigen::Matrix4f translation(const Eigen::Vector3f& offset)
{
    Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
    m.topRightCorner<3, 1>() = offset;
    return m;
}

} // namespace LumaretTest
