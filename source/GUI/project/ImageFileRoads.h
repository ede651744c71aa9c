#pragma once

#include "GUI/project/ImageOpenRoads.h"

#include <atomic>
#include <memory>
#include <string>

namespace ProcessingEngine
{
class TiledImageCPU;
}

namespace GUI
{

/// The program's roads of an open: the first look of a JPEG photograph
/// (`JPEGFirstLook`), its bands read and uploaded as they come
/// (`StreamedJPEGLoader`), and the image decoder process for every other
/// file (`ImageFileReader`), whose picture is split into tiles on the
/// reading thread and uploaded by the steps. Readers it makes step on the
/// thread with the OpenGL context current. Its settings count for readers
/// made afterwards. Shared by the opens of one project (and the read-ahead).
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

    /// What the decoder road's thread does with a file: decodes it under the
    /// calling thread's `ImageFileReader` control and splits it into tiles,
    /// the decoded picture given back strip by strip as the tiles take it,
    /// so that the open holds the picture once. `decoding` (may be null) is
    /// cleared once the decoder is done with it, before the split. Throws
    /// what the decode throws.
    static std::shared_ptr<ProcessingEngine::TiledImageCPU> decodeIntoTiles(const std::string& path,
                                                                            std::atomic<bool>* decoding = nullptr);
};

} // namespace GUI
