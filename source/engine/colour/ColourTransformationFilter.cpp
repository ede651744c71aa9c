/*
 * Builds the pixel program that multiplies each pixel's colour by a 4x4 matrix, and hands it to
 * the base class as a filter. The constructor and generatePixelProcessor both go through
 * buildProgram with the identity, so the two programs have the same sockets and the same uniform.
 * A caller that wants another starting matrix calls buildProgram directly.
 */
#include "engine/colour/ColourTransformationFilter.h"

#include "engine/operators/ImOpTIDFixedInputWindow.h"
#include "engine/pixelprocessor/DTDImage.h"
#include "engine/pixelprocessor/PPAlgebraicOperation4Ptr.h"
#include "engine/pixelprocessor/PPDataTypeDescriptorPtr.h"
#include "engine/pixelprocessor/PPUniformParameter4x4FloatPtr.h"
#include "engine/pixelprocessor/PPVectorCastOperation.h"
#include "engine/pixelprocessor/PPVectorReadAccessorPtr.h"
#include "engine/pixelprocessor/PPVectorVariable4Ptr.h"
#include "engine/pixelprocessor/PPVectorWriteAccessorPtr.h"
#include "engine/pixelprocessor/PixelProcessor.h"

namespace ProcessingEngine
{
namespace
{
// The identity is symmetric, so it reads the same column by column or row by row; any other matrix
// given to buildProgram must be laid out by columns.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Every output pixel reads the input pixel at the same place and nothing
// around it, so the windows of a tiled image need no border from their
// neighbours.
std::shared_ptr<ImOpTIDFixedInputWindow> identityInputWindow()
{
    auto window = std::make_shared<ImOpTIDFixedInputWindow>(1, 1);
    window->setWindow(ImOpTIDInputWindow{0, 0, 0, 0, 1.0, 1.0});
    return window;
}
} // namespace

ColourTransformationFilter::ColourTransformationFilter(ImOpProcessFunc beginProcess, void* processUserData,
                                                       ImOpPreviewFunc beginPreview, void* previewUserData)
    : PixelProcessorMeta(buildProgram(kIdentity), beginProcess, nullptr, processUserData, beginPreview, nullptr,
                         previewUserData, 0, identityInputWindow())
{}

ColourTransformationFilter::~ColourTransformationFilter() = default;

std::shared_ptr<PixelProcessor> ColourTransformationFilter::generatePixelProcessor()
{
    return buildProgram(kIdentity);
}

std::shared_ptr<PixelProcessor> ColourTransformationFilter::buildProgram(const float* transformValues)
{
    auto program = std::make_shared<PixelProcessor>(1, 1);
    auto image = std::make_shared<DTDImage>();
    PPInputDataTypeDescriptorPtr input(image, program);
    PPOutputDataTypeDescriptorPtr output(image, program);
    PPUniformParameter4x4FloatPtr transform("transform", transformValues, program);
    PPVectorVariable4FloatPtr in(program);
    PPVectorVariable4FloatPtr v(program);
    in = input;
    // The input alpha is replaced by 1 so that the fourth column of the matrix acts as a
    // translation: red becomes m00 r + m01 g + m02 b + m03, whatever the pixel's opacity.
    v = transform * PPVectorCastOperation4FloatPtr(in.r(), in.g(), in.b(), 1.0f);
    output.rgb() = v.rgb();
    // Alpha comes from the input and not from v, whose fourth element holds the product with the
    // matrix's fourth row.
    output.a() = in.a();
    return program;
}
} // namespace ProcessingEngine
