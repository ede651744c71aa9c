#pragma once

#include "foundation/BitmapMemory.h"

#include <FreeImage.h>

namespace TestSupport
{
/// A bitmap of the image library of `type` and `bitsPerPixel` (8-bit ones
/// with a palette of varied colours when `colourPalette`), every component
/// of every pixel different from its neighbours' in a way no filter or
/// predictor of the file formats makes regular: written to a file and read
/// again, any byte out of place shows. Empty when it cannot be made.
ProcessingEngine::BitmapMemory::Pointer makeVariedBitmap(FREE_IMAGE_TYPE type, int bitsPerPixel, unsigned width,
                                                         unsigned height, bool colourPalette = false);
} // namespace TestSupport
