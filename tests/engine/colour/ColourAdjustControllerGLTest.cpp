#include "engine/colour/ColourAdjustController.h"

#include "engine/operators/ImageOperator.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "support/FloatPictures.h"
#include "support/GLTestEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// A controller driving a real colour transformation operator: the pixels
// that come back are the controller's transform applied to the picture, after
// generation and after every change.

namespace
{
using namespace ProcessingEngine;

using ColourAdjustControllerGLTest = GLContextFixture;

/// The largest difference between the rendered picture and the transform
/// applied on the CPU; alpha must pass unchanged.
double largestError(const ImageCPU& picture, const ImageCPU& result, const Eigen::Matrix4f& transform)
{
    double worst = 0.0;
    for (unsigned y = 0; y < picture.getHeight(); ++y) {
        for (unsigned x = 0; x < picture.getWidth(); ++x) {
            const auto in = FloatPictures::pixelAt(picture, x, y);
            const auto out = FloatPictures::pixelAt(result, x, y);
            const auto expected = FloatPictures::transformed(transform.data(), in);
            for (int c = 0; c < 3; ++c) {
                worst = std::max(worst, std::fabs(out[c] - expected[c]));
            }
            EXPECT_EQ(out[3], in[3]) << "alpha at (" << x << ", " << y << ")";
        }
    }
    return worst;
}

TEST_F(ColourAdjustControllerGLTest, GeneratedOperatorAppliesTheCurrentTransform)
{
    ColourAdjustController controller;
    controller.setBrightness(0.05f);
    controller.setContrast(1.2f);
    controller.setExposure(0.9f);
    controller.setSaturation(0.7f);
    controller.setHue(0.4f);
    controller.setColourTempAdjust(3, 20.0f);
    const Eigen::Matrix4f adjusted = controller.getTransform();
    ASSERT_FALSE(adjusted.isIdentity(0.01f));

    const auto op = controller.generatePixelProcessorGPU();
    const auto picture = FloatPictures::makeVaried(12, 10);
    ImageGPU input(*picture);
    ImageGPU output(12, 10, PF_RGBA, PET_FLOAT, false, nullptr);
    Image* inputs[] = {&input};
    Image* outputs[] = {&output};

    op->processChecked(inputs, outputs);
    EXPECT_LT(largestError(*picture, *FloatPictures::readBack(output), adjusted), 2e-5);

    // A slider step: the setter alone brings the next run up to date.
    controller.setExposure(1.3f);
    const Eigen::Matrix4f changed = controller.getTransform();
    ASSERT_GT((changed - adjusted).cwiseAbs().maxCoeff(), 0.05f);
    op->processChecked(inputs, outputs);
    EXPECT_LT(largestError(*picture, *FloatPictures::readBack(output), changed), 2e-5);
}
} // namespace
