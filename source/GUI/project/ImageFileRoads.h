#pragma once

#include "GUI/project/ImageOpenRoads.h"

#include <atomic>
#include <memory>
#include <string>

namespace GUI
{

/// The program's roads of an open: the first look of a JPEG photograph
/// (`JPEGFirstLook`), its bands read and uploaded as they come
/// (`StreamedJPEGLoader`), and the image decoder process for every other
/// file, whose rows are read as the decoder hands them on and uploaded the
/// same way (`DecoderBandSource` in a `BandLoad`). Readers it makes step on the
/// thread with the OpenGL context current.
/// Shared by the opens of one project (and the read-ahead).
class ImageFileRoads : public ImageOpenRoads
{
public:
    ProcessingEngine::JPEGFirstLook::Picture decodeFirstLook(const std::string& path, unsigned longSide,
                                                             const std::atomic<bool>& stop,
                                                             std::atomic<std::uint64_t>& delivered,
                                                             std::chrono::steady_clock::duration stallLimit) override;
    /// The band road keeps a copy of the picture in main memory as it reads:
    /// windows probe it at once.
    std::unique_ptr<ImageOpenReader> startBands(const std::string& path,
                                                std::chrono::steady_clock::duration stallLimit) override;
    std::unique_ptr<ImageOpenReader> startDecoder(const std::string& path,
                                                  std::chrono::steady_clock::duration stallLimit) override;
};

} // namespace GUI
