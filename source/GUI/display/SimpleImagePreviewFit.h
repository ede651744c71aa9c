#pragma once

namespace GUI
{

/// Where a simple image preview draws its image: window pixels per image
/// pixel and the window position of the image's lower-left corner (origin
/// bottom left, y up). The whole image shows, aspect ratio kept, centred
/// along the axis with room to spare.
struct SimpleImagePreviewFit
{
    double scale = 1.0;
    double offsetX = 0.0;
    double offsetY = 0.0;
};

/// The fit of an imageWidth x imageHeight image in a windowWidth x
/// windowHeight canvas; sizes below 1 count as 1.
SimpleImagePreviewFit calcSimpleImagePreviewFit(int windowWidth, int windowHeight, long long imageWidth,
                                                long long imageHeight);

} // namespace GUI
