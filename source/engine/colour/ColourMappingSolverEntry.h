#pragma once

#include <Eigen/Core>

#include <memory>

namespace ProcessingEngine
{

struct CACColourMapping;

/// The colour-mapping solver's working copy of one `CACColourMapping`
/// record: the source and target means in homogeneous form, their precisions
/// (inverse covariances) and the current estimate of the pair's true source
/// colour ("working"), which the solver refines under each model's matrix.
///
/// Held by `std::shared_ptr` in the solver's entry list and allocated 16-byte
/// aligned. The record is shared with the colour-mapping editor and read only
/// by `prepare`, which must run again after the record changes. An entry
/// without a record, or whose record's weight is 0 or not finite, is
/// inactive: the solver and its models skip it.
///
/// Vectors are four floats with fourth element 1 (the offset's is 0); 4x4
/// matrices are float, the 3x3 precisions double.
class ColourMappingSolverEntry
{
public:
    /// The entry keeps a copy of the solver's inverse cone matrix; it does not
    /// prepare itself.
    ColourMappingSolverEntry(std::shared_ptr<CACColourMapping> record, const Eigen::Matrix4f& inverseConeMatrix);

    /// Reads the record again: precisions (regularised so that a degenerate
    /// covariance stays invertible), base, target, and resets the working
    /// colour. Without a record only the reset happens.
    void prepare();

    /// Re-estimates the pair's true source colour x under the model matrix M
    /// as the minimiser of (x - base)' Ps (x - base) + (M x - target)' Pt
    /// (M x - target), and moves the offset the fraction f of the way there.
    /// Nothing changes when M or the entry's values are not finite.
    void update(const Eigen::Matrix4f& m, float f);

    /// Offset 0: the working colour is the measured source mean again.
    void reset();

    /// Replaces the record; call `prepare` afterwards.
    void setColourMapping(std::shared_ptr<CACColourMapping> record);

    bool isActive() const;
    const std::shared_ptr<CACColourMapping>& getColourMapping() const { return record; }
    /// The record's weight, 0 without a record.
    double getWeight() const;

    const Eigen::Vector4f& getBase() const { return base; }
    const Eigen::Vector4f& getWorking() const { return working; }
    const Eigen::Vector4f& getTarget() const { return target; }
    const Eigen::Vector4f& getOffset() const { return offset; }
    const Eigen::Matrix4f& getSourcePrecision() const { return sourcePrecision; }
    const Eigen::Matrix3d& getSourcePrecision3() const { return sourcePrecision3; }
    const Eigen::Matrix4f& getTargetPrecision() const { return targetPrecision; }
    const Eigen::Matrix3d& getTargetPrecision3() const { return targetPrecision3; }
    /// Bi' Pt Bi, with Bi the 3x3 part of the inverse cone matrix.
    const Eigen::Matrix3d& getConeTargetPrecision() const { return coneTargetPrecision; }

private:
    std::shared_ptr<CACColourMapping> record;
    Eigen::Vector4f base;
    Eigen::Vector4f working;
    Eigen::Vector4f target;
    Eigen::Matrix4f sourcePrecision;
    Eigen::Matrix3d sourcePrecision3;
    Eigen::Matrix4f targetPrecision;
    Eigen::Matrix3d targetPrecision3;
    Eigen::Matrix3d coneTargetPrecision;
    Eigen::Matrix4f inverseConeMatrix;
    Eigen::Vector4f offset;
};

} // namespace ProcessingEngine
