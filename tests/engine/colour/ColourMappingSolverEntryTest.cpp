#include "engine/colour/ColourMappingSolverEntry.h"

#include "engine/colour/CACColourMapping.h"
#include "engine/colour/ConeResponseMatrix.h"
#include "support/ColourPairs.h"

#include <Eigen/LU>
#include <Eigen/SVD>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using LumaretTest::makeColourPair;
using ProcessingEngine::CACColourMapping;
using ProcessingEngine::ColourMappingSolverEntry;
using ProcessingEngine::inverseConeResponseMatrix;

ColourMappingSolverEntry preparedEntry(const std::shared_ptr<CACColourMapping>& record)
{
    ColourMappingSolverEntry entry(record, inverseConeResponseMatrix());
    entry.prepare();
    return entry;
}

TEST(CACColourMapping, NewRecordIsAnIncompletePair)
{
    const CACColourMapping record;
    EXPECT_EQ(record.sourceMean, Eigen::Vector3f::Constant(0.25f));
    EXPECT_EQ(record.targetMean, Eigen::Vector3f::Constant(0.25f));
    EXPECT_TRUE(record.sourceCovariance.isIdentity(0.0f));
    EXPECT_TRUE(record.targetCovariance.isIdentity(0.0f));
    EXPECT_EQ(record.weight, 0.0);
}

TEST(ColourMappingSolverEntry, ActiveOnlyWithARecordOfFiniteNonZeroWeight)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* name;
        bool hasRecord;
        double weight;
        bool active;
    } rows[] = {
        {"no record", false, 1.0, false},
        {"weight 0", true, 0.0, false},
        {"weight NaN", true, std::numeric_limits<double>::quiet_NaN(), false},
        {"weight +inf", true, inf, false},
        {"weight -inf", true, -inf, false},
        {"weight 1", true, 1.0, true},
        {"small weight", true, 1e-9, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto record = row.hasRecord ? makeColourPair({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, row.weight)
                                          : std::shared_ptr<CACColourMapping>();
        EXPECT_EQ(preparedEntry(record).isActive(), row.active);
    }
}

TEST(ColourMappingSolverEntry, PrepareInvertsTheCovariancesAndKeepsFlatOnesFinite)
{
    auto record = makeColourPair({0.3f, 0.4f, 0.5f}, {0.0f, 0.0f, 0.0f});
    record->sourceCovariance = Eigen::Vector3f(0.04f, 0.01f, 0.0025f).asDiagonal();
    record->targetCovariance.setZero(); // a preset colour without spread
    const ColourMappingSolverEntry entry = preparedEntry(record);

    // Standard deviations 0.2, 0.1 and 0.05 give precisions 25, 100 and 400.
    const Eigen::Matrix4f& ps = entry.getSourcePrecision();
    EXPECT_NEAR(ps(0, 0), 25.0f, 25.0f * 1e-4f);
    EXPECT_NEAR(ps(1, 1), 100.0f, 100.0f * 1e-4f);
    EXPECT_NEAR(ps(2, 2), 400.0f, 400.0f * 1e-4f);
    EXPECT_NEAR(ps(3, 3), 1.0f, 1e-5f);
    EXPECT_NEAR(ps(0, 1), 0.0f, 1e-6f);
    EXPECT_NEAR(entry.getSourcePrecision3()(2, 2), 400.0, 400.0 * 1e-4);

    // A flat covariance is raised by about two single-precision epsilons.
    const Eigen::Matrix4f& pt = entry.getTargetPrecision();
    EXPECT_TRUE(pt.allFinite());
    EXPECT_NEAR(pt(0, 0), 1.0f / (2.0f * 1.1920929e-7f), 1.0f);

    EXPECT_EQ(entry.getBase(), Eigen::Vector4f(0.3f, 0.4f, 0.5f, 1.0f));
    // A black target is kept just off 0, so models that divide by Y can.
    EXPECT_GT(entry.getTarget().y(), 0.0f);
    EXPECT_LT(entry.getTarget().y(), 1e-9f);
    EXPECT_EQ(entry.getTarget().w(), 1.0f);
    EXPECT_TRUE(entry.getOffset().isZero());
}

// A covariance that is wide along one direction and narrow across it, as a
// target whose brightness is to be ignored has (a variance of 100 along its
// brightness direction over a preset's 1.2e-4), is badly conditioned: in
// single precision its inverse loses the narrow directions, and with them
// the colour the target asks for. The precision must still undo the
// covariance in every direction.
TEST(ColourMappingSolverEntry, PrepareInvertsBadlyConditionedCovariances)
{
    const float point = 1000.0f / 8388608.0f; // a preset colour's variance
    const Eigen::Vector3f grey(0.95047f / 1.08883f, 1.0f / 1.08883f, 1.0f);
    const Eigen::Vector3f white(0.95047f, 1.0f, 1.08883f);
    const struct
    {
        const char* name;
        Eigen::Matrix3f covariance;
        bool wide; // has one wide direction
    } rows[] = {
        {"narrow everywhere", Eigen::Matrix3f::Identity() * point, false},
        {"white, brightness ignored",
         Eigen::Matrix3f(Eigen::Matrix3f::Identity() * point + 100.0f * white * white.transpose()), true},
        {"grey, brightness ignored",
         Eigen::Matrix3f(Eigen::Matrix3f::Identity() * point + 100.0f * grey * grey.transpose()), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto record = makeColourPair({0.3f, 0.4f, 0.5f}, {0.3f, 0.4f, 0.5f});
        record->targetCovariance = row.covariance;
        const ColourMappingSolverEntry entry = preparedEntry(record);
        // The regularised covariance the entry inverts, inverted exactly.
        Eigen::Matrix4d s = Eigen::Matrix4d::Identity();
        s.topLeftCorner<3, 3>() = row.covariance.cast<double>();
        s.diagonal().array() += (s.cwiseAbs().maxCoeff() + 1.0) * 1.1920928955078125e-7;
        const Eigen::Matrix3d exact = s.inverse().topLeftCorner<3, 3>();
        // Across the wide direction (where a colour's chromaticity lies) the
        // precision is that of the narrow variance, within the rounding of
        // the stored single-precision values.
        const Eigen::Vector3d wide = row.covariance.cast<double>().jacobiSvd(Eigen::ComputeFullU).matrixU().col(0);
        for (const Eigen::Vector3d& direction : {Eigen::Vector3d(1.0, 0.0, -1.0), Eigen::Vector3d(1.0, -2.0, 1.0)}) {
            const Eigen::Vector3d across = (direction - direction.dot(wide) * wide).normalized();
            const double expected = across.dot(exact * across);
            EXPECT_GT(expected, 0.5 / point);
            EXPECT_NEAR(across.dot(entry.getTargetPrecision3() * across), expected, 0.01 * expected);
        }
        // Along it, the precision is as small as the variance is large.
        if (row.wide) {
            EXPECT_LT(std::abs(wide.dot(entry.getTargetPrecision3() * wide)), 1.0);
        }
    }
}

TEST(ColourMappingSolverEntry, UpdateMovesTowardsTheBestSourceEstimate)
{
    // Equal isotropic covariances: the best x minimises |x - b|^2 + |M x - t|^2,
    // worked out by hand for each M.
    const Eigen::Vector3f b(0.2f, 0.3f, 0.4f);
    const Eigen::Vector3f t(0.6f, 0.5f, 0.2f);
    const struct
    {
        const char* name;
        Eigen::Matrix4f m;
        float f;
        int updates;
        Eigen::Vector3f expected;
    } rows[] = {
        {"identity, full step: the midpoint", Eigen::Matrix4f::Identity(), 1.0f, 1, (b + t) / 2.0f},
        {"identity, half step", Eigen::Matrix4f::Identity(), 0.5f, 1, b + 0.25f * (t - b)},
        // offset = 0.5 (0.25 (t - b)) + 0.5 (0.5 (t - b)).
        {"identity, two half steps", Eigen::Matrix4f::Identity(), 0.5f, 2, b + 0.375f * (t - b)},
        // |x - b|^2 + |2x - t|^2 is least at x = (b + 2t) / 5.
        {"exposure 2, full step", Eigen::Vector4f(2, 2, 2, 1).asDiagonal().toDenseMatrix(), 1.0f, 1,
         (b + 2.0f * t) / 5.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ColourMappingSolverEntry entry = preparedEntry(makeColourPair(b, t, 1.0, 0.1f));
        for (int i = 0; i < row.updates; ++i) {
            entry.update(row.m, row.f);
        }
        EXPECT_TRUE(entry.getWorking().head<3>().isApprox(row.expected, 1e-5f)) << entry.getWorking().transpose();
        EXPECT_EQ(entry.getWorking().w(), 1.0f);
        EXPECT_EQ(entry.getOffset().w(), 0.0f);

        entry.reset();
        EXPECT_TRUE(entry.getOffset().isZero());
        EXPECT_TRUE(entry.getWorking().head<3>().isApprox(b, 1e-6f));
    }
}

TEST(ColourMappingSolverEntry, UpdateTrustsTheMoreCertainSide)
{
    const Eigen::Vector3f b(0.2f, 0.3f, 0.4f);
    const Eigen::Vector3f t(0.6f, 0.5f, 0.2f);
    auto record = makeColourPair(b, t);
    record->sourceCovariance = Eigen::Matrix3f::Identity() * 1e-4f; // well measured source
    record->targetCovariance = Eigen::Matrix3f::Identity() * 1e-1f;
    ColourMappingSolverEntry entry = preparedEntry(record);
    entry.update(Eigen::Matrix4f::Identity(), 1.0f);
    // x = (b / 1e-4 + t / 1e-1) / (1 / 1e-4 + 1 / 1e-1) = b + (t - b) / 1001.
    const Eigen::Vector3f expected = b + (t - b) / 1001.0f;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(entry.getWorking()(i), expected(i), 2e-6f);
    }
}

// A model matrix that scales one channel by 1e17 makes the system's
// matrix singular in all but that channel as far as double precision can
// tell. The estimate stays finite: the overwhelmed channel moves to where
// the model maps it onto the target, the others stay as measured.
TEST(ColourMappingSolverEntry, UpdateStaysFiniteWhenOneChannelOverwhelmsTheSystem)
{
    const Eigen::Vector3f b(0.2f, 0.3f, 0.4f);
    const Eigen::Vector3f t(0.6f, 0.5f, 0.2f);
    ColourMappingSolverEntry entry = preparedEntry(makeColourPair(b, t, 1.0, 0.1f));
    entry.update(Eigen::Vector4f(1e17f, 1.0f, 1.0f, 1.0f).asDiagonal(), 1.0f);
    const Eigen::Vector4f& working = entry.getWorking();
    ASSERT_TRUE(working.allFinite()) << working.transpose();
    EXPECT_NEAR(working.x(), t.x() / 1e17f, 1e-6f);
    EXPECT_NEAR(working.y(), b.y(), 1e-6f);
    EXPECT_NEAR(working.z(), b.z(), 1e-6f);
    EXPECT_EQ(working.w(), 1.0f);
}

} // namespace
