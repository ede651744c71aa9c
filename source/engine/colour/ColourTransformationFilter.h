#pragma once

#include "engine/pixelprocessor/PixelProcessorMeta.h"

#include <memory>

namespace ProcessingEngine
{
class PixelProcessor;

/// The one filter program of the application: every pixel (r, g, b, a) of its
/// one image input becomes (r', g', b', a) with (r', g', b', w) = T (r, g, b,
/// 1), T being the 4x4 float matrix of its uniform parameter "transform"
/// (uniform 0, the identity until written). The fourth row of T and the
/// input alpha have no influence on the colour; alpha passes through.
///
/// Short-lived: the colour adjust controller makes one, asks it for an
/// operator and lets it go; the operator keeps the program, the callbacks and
/// the input window, an identity window (no border, scales 1) with which
/// tiled images of any size are processed tile by tile.
class ColourTransformationFilter : public PixelProcessorMeta
{
public:
    /// The callbacks are handed to every operator generated; each may be null
    /// with null data. No end callbacks are used. Failures of the program
    /// building pass through.
    ColourTransformationFilter(ImOpProcessFunc beginProcess, void* processUserData, ImOpPreviewFunc beginPreview,
                               void* previewUserData);
    ~ColourTransformationFilter() override;

    /// A new program of the filter: one input and one output socket, the
    /// uniform "transform", and v = transform * vec4(in.rgb, 1.0);
    /// out.rgb = v.rgb; out.a = in.a.
    virtual std::shared_ptr<PixelProcessor> generatePixelProcessor();

    /// The program `generatePixelProcessor` makes, with the 16 values of
    /// `transformValues` (column by column) as the initial value of
    /// "transform" instead of the identity.
    static std::shared_ptr<PixelProcessor> buildProgram(const float* transformValues);
};
} // namespace ProcessingEngine
