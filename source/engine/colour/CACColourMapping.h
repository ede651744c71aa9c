#pragma once

#include <Eigen/Core>

namespace ProcessingEngine
{

/// One colour pair as the colour-mapping solver reads it: the source and the
/// target colour distribution in CIE XYZ (mean and population covariance)
/// and the pair's weight. Filled by the colour-mapping editor and shared by
/// `std::shared_ptr` between the editor and the solver entries, which read it
/// when they are prepared. Holds fixed-size Eigen members, so it is allocated
/// 16-byte aligned (C++17 aligned new).
///
/// A weight of 0 marks a pair that is not complete (source or target
/// missing); the solver skips it, and also a pair whose weight is not finite.
/// Otherwise the weight is the pair's relative importance.
struct CACColourMapping
{
    using Covariance = Eigen::Matrix<float, 3, 3, Eigen::RowMajor>;

    Eigen::Vector3f sourceMean = Eigen::Vector3f::Constant(0.25f);
    Covariance sourceCovariance = Covariance::Identity();
    Eigen::Vector3f targetMean = Eigen::Vector3f::Constant(0.25f);
    Covariance targetCovariance = Covariance::Identity();
    double weight = 0.0;
};

} // namespace ProcessingEngine
