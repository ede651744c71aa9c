/*
 * Checks on a real GL context that a network of two colour filters gives the same pixels as one
 * multiplication with the product of their matrices, and that a failing second operator leaves
 * nothing open. The chain function wires the two operators, processChecked runs the whole picture,
 * and the result is read back and compared on the CPU. Afterwards the connection between the
 * operators is inspected, since the tiles of its intermediate image have to be given back on both
 * outcomes.
 */
#include "engine/operators/ImageOperatorNetwork.h"

#include "NetworkTestOperators.h"
#include "engine/colour/ColourTransformationFilter.h"
#include "engine/operators/IOIntBufferManager.h"
#include "engine/operators/ImageOperatorNetworkConnection.h"
#include "engine/operators/ImageOperatorNetworkNode.h"
#include "engine/operators/UniformParameter.h"
#include "foundation/TiledImageGPU.h"
#include "support/FloatPictures.h"
#include "support/GLTestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

// Networks of two real operators on the graphics card: two colour filters in
// a chain over a picture of several tiles, through the network's pooled
// intermediate image.

namespace
{
using namespace ProcessingEngine;

using ImageOperatorNetworkGL = GLContextFixture;

// Column by column, with translations. A scales and mixes red into green; B
// swaps in blue and offsets: A·B and B·A differ clearly.
const float kFirst[16] = {0.8f,  0.3f,  0.0f,  0.0f, //
                          0.0f,  0.7f,  0.1f,  0.0f, //
                          0.1f,  0.0f,  0.9f,  0.0f, //
                          0.05f, -0.1f, 0.02f, 1.0f};
const float kSecond[16] = {0.2f,   0.0f,  0.9f,  0.0f, //
                           0.0f,   1.1f,  0.0f,  0.0f, //
                           0.7f,   0.1f,  0.2f,  0.0f, //
                           -0.04f, 0.08f, 0.15f, 1.0f};

// left · right, both column by column, in double and rounded to float once.
std::array<float, 16> product(const float* left, const float* right)
{
    std::array<float, 16> result{};
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                // With column-by-column storage, entry (row, k) of the left matrix is at k * 4 +
                // row. For product(kSecond, kFirst) at row 0, column 0 the sum is 0.2 * 0.8 + 0.0
                // * 0.3 + 0.7 * 0.0 - 0.04 * 0.0 = 0.16; with the factors exchanged it is 0.25.
                sum += static_cast<double>(left[k * 4 + row]) * right[column * 4 + k];
            }
            result[column * 4 + row] = static_cast<float>(sum);
        }
    }
    return result;
}

std::shared_ptr<ImageOperator> makeFilter(const float* transform)
{
    // The filter object serves only to build the operator and is gone when this returns; the
    // operator lives on with its transform uniform set from the given matrix.
    ColourTransformationFilter filter(nullptr, nullptr, nullptr, nullptr);
    auto op = filter.generatePixelProcessorGPU();
    op->getUniformParameter("transform")->setAll(transform);
    return op;
}

/// Network input 0 -> first -> second -> network output 0.
std::shared_ptr<ImageOperatorNetwork> chain(const std::shared_ptr<ImageOperator>& first,
                                            const std::shared_ptr<ImageOperator>& second)
{
    auto network = std::make_shared<ImageOperatorNetwork>(first);
    // Network output 0 has to be free before the second operator can take it; the first one
    // remains a member through its link to network input 0.
    network->disconnectFromOutputSocket(0u, first, 0u);
    network->connect(first, 0u, second, 0u);
    network->connectToOutputSocket(0u, second, 0u);
    return network;
}

bool holdsNoTile(const TiledImage& image)
{
    for (std::uint32_t t = 0; t < image.getTileCount(); ++t) {
        if (image.peekTile(t)) {
            return false;
        }
    }
    return true;
}

TEST_F(ImageOperatorNetworkGL, ChainOfTwoFiltersEqualsTheirProductAppliedOnce)
{
    // 1100 x 1050 in 1024-pixel tiles (cells of 1022): 2 x 2 tiles.
    const unsigned width = 1100;
    const unsigned height = 1050;
    const auto first = makeFilter(kFirst);
    const auto second = makeFilter(kSecond);
    const auto network = chain(first, second);
    const auto picture = FloatPictures::makeVaried(width, height);
    TiledImageGPU input(*picture);
    TiledImageGPU output(width, height, PF_RGBA, PET_FLOAT, false, nullptr, nullptr);
    ASSERT_EQ(input.getTileCount(), 4u);
    Image* inputs[] = {&input};
    Image* outputs[] = {&output};
    network->processChecked(inputs, outputs);

    // The first filter applies first: second · first.
    const auto expectedMatrix = product(kSecond, kFirst);
    const auto wrongOrder = product(kFirst, kSecond);
    const auto result = FloatPictures::readBack(output);
    int differing = 0;
    double largestOrderGap = 0.0;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const auto in = FloatPictures::pixelAt(*picture, x, y);
            const auto out = FloatPictures::pixelAt(*result, x, y);
            const auto expected = FloatPictures::transformed(expectedMatrix.data(), in);
            const auto swapped = FloatPictures::transformed(wrongOrder.data(), in);
            for (int c = 0; c < 4; ++c) {
                // The order of the two conditions matters: each component off by more than 1e-4
                // raises the count, and the first five are also reported one by one.
                if (std::fabs(out[c] - expected[c]) > 1e-4 && ++differing <= 5) {
                    ADD_FAILURE() << "(" << x << ", " << y << ") component " << c << ": " << out[c] << " instead of "
                                  << expected[c];
                }
                // Tracks how far the two matrix orders differ on this picture. If the gap were
                // small, the comparison above could pass with the filters applied in the wrong
                // order.
                largestOrderGap = std::max(largestOrderGap, std::fabs(expected[c] - swapped[c]));
            }
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(largestOrderGap, 0.1) << "the two matrices must not commute for the order to show";

    // The run is closed and the intermediate image holds no pooled tile.
    EXPECT_FALSE(network->isProgressiveRunOpen());
    const auto connection = network->findNode(first)->getOutputConnection(0u);
    const auto intermediate = connection->getBufferManager()->getIntermediateImage();
    ASSERT_NE(intermediate, nullptr);
    // The count is checked as well because an image without tiles would also pass holdsNoTile.
    EXPECT_EQ(intermediate->getTileCount(), 4u);
    EXPECT_TRUE(holdsNoTile(*intermediate));
    EXPECT_EQ(connection->getCurrentImage(), nullptr);
}

TEST_F(ImageOperatorNetworkGL, FailingSecondOperatorLeavesNoOpenRunAndNoTiles)
{
    const unsigned width = 1100;
    // One row of tiles is enough here: 1100 exceeds a cell of 1022 and 40 does not, so the picture
    // has 2 tiles.
    const unsigned height = 40;
    const auto first = makeFilter(kFirst);
    NetworkTest::NetworkCallLog log;
    // The recording operator takes its input descriptor from the first filter's output, because
    // connect refuses sockets of different types. Its own output is given the same descriptor
    // below, before the network is wired.
    const auto failing =
        std::make_shared<NetworkTest::NetworkTestOperator>("B", 1, 1, &log, true, first->getOutputDescriptor(0u));
    failing->setSocketType(2, 0u, first->getOutputDescriptor(0u), "out0");
    failing->throwOnProcess = true;
    const auto network = chain(first, failing);
    const auto picture = FloatPictures::makeVaried(width, height);
    TiledImageGPU input(*picture);
    TiledImageGPU output(width, height, PF_RGBA, PET_FLOAT, false, nullptr, nullptr);
    Image* inputs[] = {&input};
    Image* outputs[] = {&output};

    NetworkTest::expectOperatorFailure([&] { network->processChecked(inputs, outputs); }, "B failed");
    ASSERT_EQ(NetworkTest::callNames(log), std::vector<std::string>({"B.begin", "B.processWindowChecked", "B.end"}));
    // B failed on the intermediate image the first filter had written.
    const auto connection = network->findNode(first)->getOutputConnection(0u);
    // Entry 1 is B's processing call, between begin and end in the sequence asserted above.
    EXPECT_EQ(log[1].inputs[0], connection->getBufferManager()->getIntermediateImage().get());

    EXPECT_FALSE(network->isProgressiveRunOpen());
    EXPECT_FALSE(network->findNode(first)->hasBegun());
    EXPECT_FALSE(network->findNode(failing)->hasBegun());
    EXPECT_FALSE(connection->isPrepared());
    EXPECT_EQ(connection->getCurrentImage(), nullptr);
    EXPECT_TRUE(holdsNoTile(*connection->getBufferManager()->getIntermediateImage()));
}
} // namespace
