/*
 * Checks the geometry, forwarding, colour space and locking of images through fakes that record
 * the calls made on them. The rotation tests feed angles or ready matrices to the static and free
 * functions and compare the numbers with hand-worked tables, so one sign convention runs through
 * them. The forwarding tests call a short form and read the recorded general call, where an angle
 * must arrive as a matrix. The locking tests use a CPU and a GPU fake in one sync group, whose
 * entries count modifications and so decide which copy is newer.
 */
#include "foundation/Image.h"

#include "foundation/Exception.h"
#include "foundation/ImageSyncGroup.h"
#include "foundation/ImageSyncGroupEntry.h"
#include "foundation/RGBColourSpace.h"
#include "support/CodedImages.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace ProcessingEngine;

const double kPi = 3.14159265358979323846;
// The cosine of 30 degrees, and below it the cosine and sine of 45 degrees, for the expected
// matrices.
const double kHalfRoot3 = std::sqrt(3.0) / 2.0;
const double kHalfRoot2 = std::sqrt(2.0) / 2.0;

// Sizes are asserted first so that the loop can't read past the shorter vector. That assertion
// leaves only this helper, and the calling test goes on. The tolerance is needed because sin and
// cos of multiples of kPi don't come out as exact zeros.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance = 1e-12)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "at index " << i;
    }
}

TEST(Image, RotationMatrixOfKnownAngles)
{
    struct Row
    {
        const char* name;
        double angle;
        std::vector<double> matrix;
    };
    // The four values are cos, -sin, sin, cos. For minus 45 degrees the sine is negative, so the
    // second value turns positive and the third negative, which would expose swapped signs.
    const Row rows[] = {
        {"zero", 0.0, {1, 0, 0, 1}},
        {"quarter turn", kPi / 2, {0, -1, 1, 0}},
        {"half turn", kPi, {-1, 0, 0, -1}},
        {"30 degrees", kPi / 6, {kHalfRoot3, -0.5, 0.5, kHalfRoot3}},
        {"minus 45 degrees", -kPi / 4, {kHalfRoot2, kHalfRoot2, -kHalfRoot2, kHalfRoot2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double m[4];
        Image::genRotationMatrix2x2(row.angle, m);
        expectNear({m[0], m[1], m[2], m[3]}, row.matrix);
    }
}

TEST(Image, RotationMatrixRefusesANullOutput)
{
    try {
        Image::genRotationMatrix2x2(1.0, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        // The details must match to the letter, so renaming the function or rewording the message
        // means changing this string too.
        EXPECT_EQ(e.getDetails(), "NULL pointer passed to ProcessingEngine::Image::genRotationMatrix2x2");
    }
}

TEST(Image, RotatedBoundsOfAnImage)
{
    // Worked by hand over the pixel centres (0..W-1, 0..H-1); the corner is
    // the box's least corner taken back through the transposed matrix.
    struct Row
    {
        const char* name;
        std::vector<double> matrix;
        std::uint32_t width;
        std::uint32_t height;
        std::vector<double> bounds; // x, y, width, height
    };
    // For the quarter turn the least corner is (-5, 0), which the transposed matrix takes back to
    // (0, 5). The sizes count pixels, not distances between centres: x from -5 to 0 gives a width
    // of 6 and y from 0 to 9 a height of 10.
    const Row rows[] = {
        {"identity", {1, 0, 0, 1}, 10, 6, {0, 0, 10, 6}},
        // Corners go to (0,0), (0,9), (-5,0), (-5,9): box x -5..0, y 0..9.
        {"quarter turn", {0, -1, 1, 0}, 10, 6, {0, 5, 6, 10}},
        // Corners go to (0,0), (-9,0), (0,-5), (-9,-5): the far corner.
        {"half turn", {-1, 0, 0, -1}, 10, 6, {9, 5, 10, 6}},
        // 3 x 3 at 45 degrees: corners (0,0), (r,r), (-r,r), (0,2r) with r = sqrt 2.
        {"45 degrees",
         {kHalfRoot2, -kHalfRoot2, kHalfRoot2, kHalfRoot2},
         3,
         3,
         {-1, 1, 2 * std::sqrt(2.0) + 1, 2 * std::sqrt(2.0) + 1}},
        {"one pixel", {0, -1, 1, 0}, 1, 1, {0, 0, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeImage image(IL_CPU, row.width, row.height);
        // No row expects -99, so an output that is left unwritten fails the comparison.
        double x = -99, y = -99, w = -99, h = -99;
        Image::calcRotatedBounds(row.matrix.data(), image, &x, &y, &w, &h);
        expectNear({x, y, w, h}, row.bounds);
    }
}

TEST(Image, RotatedBoundsSkipNullOutputs)
{
    FakeImage image(IL_CPU, 10, 6);
    const double quarter[4] = {0, -1, 1, 0};
    double h = 0;
    // Only the height is asked for. It is the image's width of 10, since a quarter turn swaps the
    // sides.
    Image::calcRotatedBounds(quarter, image, nullptr, nullptr, nullptr, &h);
    EXPECT_DOUBLE_EQ(h, 10);
    double x = 0;
    calcRotatedRectBounds(kPi / 2, 10, 20, 10, 6, &x, nullptr, nullptr, nullptr);
    EXPECT_NEAR(x, 5, 1e-12);
    double outY = 0;
    rotatePoint(kPi / 2, 0, 0, 1, 0, nullptr, &outY);
    EXPECT_NEAR(outY, -1, 1e-12);
    // Nothing is left to compare with both outputs null; the call only has to return.
    unrotatePoint(kPi / 2, 0, 0, 0, -1, nullptr, nullptr);
}

TEST(Image, RotatedRectBoundsAreOffsetByThePosition)
{
    struct Row
    {
        const char* name;
        double angle;
        std::vector<double> rect;   // x, y, width, height
        std::vector<double> bounds; // x, y, width, height
    };
    // Here the position is the least corner of the turned box itself, not taken back through the
    // matrix as for an image. The half turn spans x -9..0 and y -5..0, so moving it by (10, 20)
    // gives (1, 15).
    const Row rows[] = {
        {"no rotation", 0.0, {3, 4, 10, 6}, {3, 4, 10, 6}},
        // Box x -5..0, y 0..9 (see the image table), moved by (10, 20).
        {"quarter turn", kPi / 2, {10, 20, 10, 6}, {5, 20, 6, 10}},
        {"half turn", kPi, {10, 20, 10, 6}, {1, 15, 10, 6}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        double x, y, w, h;
        calcRotatedRectBounds(row.angle, row.rect[0], row.rect[1], row.rect[2], row.rect[3], &x, &y, &w, &h);
        expectNear({x, y, w, h}, row.bounds);
    }
}

TEST(Image, RotatePointAndUnrotatePoint)
{
    // Rotating takes the point through the transposed matrix: a quarter turn
    // sends (1, 0) to (0, -1) before the centre is added.
    double x, y;
    rotatePoint(kPi / 2, 10, 20, 1, 0, &x, &y);
    expectNear({x, y}, {10, 19});
    // The way back takes off the centre, leaving (0, -1), and applies the matrix untransposed: x =
    // 0 * 0 - 1 * -1 = 1 and y = 0.
    unrotatePoint(kPi / 2, 10, 20, 10, 19, &x, &y);
    expectNear({x, y}, {1, 0});

    // Zero, a negative angle, a half turn and one beyond it: the round trip must hold whatever the
    // sign or size of the angle.
    const double angles[] = {0.0, 0.3, -1.2, kPi, 5.0};
    for (const double angle : angles) {
        SCOPED_TRACE("angle " + std::to_string(angle));
        double rx, ry, ux, uy;
        rotatePoint(angle, 7.5, -2.25, 3.0, 11.0, &rx, &ry);
        unrotatePoint(angle, 7.5, -2.25, rx, ry, &ux, &uy);
        expectNear({ux, uy}, {3.0, 11.0}, 1e-12);
        // A rotation keeps the distance from the centre.
        EXPECT_NEAR(std::hypot(rx - 7.5, ry + 2.25), std::hypot(3.0, 11.0), 1e-12);
    }
}

TEST(Image, ConstructorsStoreTheirValues)
{
    const auto space = RGBColourSpace::getColourSpace("sRGB");
    FakeImage image(IL_GPU, 640, 480, PF_BGR, PET_FLOAT, false, space);
    EXPECT_EQ(image.getWidth(), 640u);
    EXPECT_EQ(image.getHeight(), 480u);
    EXPECT_EQ(image.getPixelFormat(), PF_BGR);
    EXPECT_EQ(image.getPixelElementType(), PET_FLOAT);
    EXPECT_EQ(image.getColourSpace(), space);
    // An image built on its own belongs to no group, so both the group and the entry are empty.
    EXPECT_FALSE(image.getImageSyncGroup());
    EXPECT_FALSE(image.getSyncGroupEntry());
}

TEST(Image, ColourSpaceDefaultsToTheSharedSRGB)
{
    const auto sRGB = RGBColourSpace::getColourSpace("sRGB");
    FakeImage image(IL_CPU);
    const auto first = image.getColourSpace();
    EXPECT_EQ(first, sRGB);
    EXPECT_EQ(image.getColourSpace(), first);

    const auto other = CodedImages::otherColourSpace();

    image.setColourSpace(other);
    EXPECT_EQ(image.getColourSpace(), other);
    // Setting null doesn't leave the image without a colour space; it brings the sRGB default
    // back.
    image.setColourSpace(nullptr);
    EXPECT_EQ(image.getColourSpace(), sRGB);
}

TEST(Image, SingleScaleAndRotatedDrawsForwardToTheGeneralForms)
{
    FakeImage image(IL_GPU);
    image.drawGL(1, 2, 30, 40, 5, 6, 0.5);
    image.drawGL(7, 8, 2.0);
    image.drawGLRotated(1, 2, 30, 40, 5, 6, kPi / 2, 3.0, true);

    // The exact count guards the indexing below and shows that each short form makes one recorded
    // call.
    ASSERT_EQ(image.calls.size(), 3u);
    EXPECT_EQ(image.calls[0].name, "drawGL region");
    // The single scale of 0.5 must arrive twice, once for each direction.
    expectNear(image.calls[0].arguments, {1, 2, 30, 40, 5, 6, 0.5, 0.5});
    EXPECT_EQ(image.calls[1].name, "drawGL whole");
    expectNear(image.calls[1].arguments, {7, 8, 2.0, 2.0});
    EXPECT_EQ(image.calls[2].name, "drawGLMatrix2x2");
    // The quarter turn arrives as 0, -1, 1, 0 between the region's six numbers and the scale of 3.
    expectNear(image.calls[2].arguments, {1, 2, 30, 40, 5, 6, 0, -1, 1, 0, 3.0});
    EXPECT_TRUE(image.calls[2].flag);
}

TEST(Image, AngleFormsOfTransformedCopiesPassTheRotationMatrix)
{
    FakeImage target(IL_GPU);
    FakeImage source(IL_GPU);
    // The two calls pass different flags, so a form that dropped its flag for a constant would
    // fail one of them.
    target.copyTransformed(source, 3, 4, kPi, 0.25, false);
    target.copyRegionTransformed(source, 1, 2, 3, 4, 5, 6, kPi / 6, 2.0, true);

    ASSERT_EQ(target.calls.size(), 2u);
    EXPECT_EQ(target.calls[0].name, "copyTransformed");
    expectNear(target.calls[0].arguments, {3, 4, -1, 0, 0, -1, 0.25});
    EXPECT_FALSE(target.calls[0].flag);
    EXPECT_EQ(target.calls[1].name, "copyRegionTransformed");
    expectNear(target.calls[1].arguments, {1, 2, 3, 4, 5, 6, kHalfRoot3, -0.5, 0.5, kHalfRoot3, 2.0});
    EXPECT_TRUE(target.calls[1].flag);
}

// An image in a sync group with a GPU twin.
TEST(Image, ExclusiveLocksCountAsModificationsAndSharedLocksDoNot)
{
    SyncedFakes pair;
    const auto entry = pair.cpu->getSyncGroupEntry();
    ASSERT_TRUE(entry);
    EXPECT_EQ(pair.cpu->getImageSyncGroup(), pair.group);

    // A shared lock only reads, so it must not make this copy look newer than its twin.
    pair.cpu->lock(LT_SHARED);
    EXPECT_EQ(entry->getModificationCount(), 0u);
    pair.cpu->unlock(LT_SHARED);

    pair.cpu->lock(LT_EXCLUSIVE);
    EXPECT_EQ(entry->getModificationCount(), 1u);
    // A recursive exclusive lock by the owner counts again.
    EXPECT_TRUE(pair.cpu->attemptLock(LT_EXCLUSIVE));
    EXPECT_EQ(entry->getModificationCount(), 2u);
    // One unlock for each of the two exclusive locks; only then does the hold count return to
    // zero.
    pair.cpu->unlock(LT_EXCLUSIVE);
    pair.cpu->unlock(LT_EXCLUSIVE);
    EXPECT_EQ(pair.cpu->getHoldCount(), 0);
}

TEST(Image, FailedSynchronisationReleasesTheLockJustTaken)
{
    for (const bool attempt : {false, true}) {
        for (const LockType type : {LT_SHARED, LT_EXCLUSIVE}) {
            SCOPED_TRACE(std::string(attempt ? "attemptLock " : "lock ") +
                         (type == LT_SHARED ? "shared" : "exclusive"));
            // A new pair for every combination, so that the counts start from zero and no lock
            // carries over.
            SyncedFakes pair;
            pair.gpu->value = 7;
            pair.gpu->lock(LT_EXCLUSIVE); // the GPU copy is now the newer one
            pair.gpu->unlock(LT_EXCLUSIVE);
            // The CPU copy is now out of date, so locking it has to copy from the GPU image, and
            // that copy throws after the lock has been taken.
            pair.cpu->throwOnCopy = true;
            const auto entry = pair.cpu->getSyncGroupEntry();

            try {
                if (attempt) {
                    pair.cpu->attemptLock(type);
                } else {
                    pair.cpu->lock(type);
                }
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_EQ(e.getDetails(), "FakeImage::copy was told to fail");
            }
            // The caller got an exception instead of a lock and won't unlock, so nothing may stay
            // held on either image. The modification count must stay at zero as well, or the stale
            // CPU copy would pass for a changed one.
            EXPECT_EQ(pair.cpu->getHoldCount(), 0);
            EXPECT_EQ(pair.cpu->getExclusiveDepth(), 0);
            EXPECT_EQ(pair.cpu->getThreadSharedCount(), 0);
            EXPECT_EQ(entry->getModificationCount(), 0u);
            EXPECT_EQ(pair.gpu->getHoldCount(), 0);

            // Once the copy works the next lock brings the pixels over.
            pair.cpu->throwOnCopy = false;
            pair.cpu->lock(type);
            EXPECT_EQ(pair.cpu->value, 7);
            pair.cpu->unlock(type);
        }
    }
}

} // namespace
