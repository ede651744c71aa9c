#pragma once

#include <wx/bitmap.h>

#include <cstddef>

/// The logo banner (400 x 103) and the about window's picture (95 x 313),
/// PNG data built into the program from images/ at build time.
extern const unsigned char kLogoBannerPNG[];
extern const std::size_t kLogoBannerPNGSize;
extern const unsigned char kAboutStripPNG[];
extern const std::size_t kAboutStripPNGSize;

/// The PNG data as a bitmap (type detected from the data); an empty bitmap
/// when it does not decode.
wxBitmap bitmapFromEmbeddedPNG(const unsigned char* data, std::size_t length);
