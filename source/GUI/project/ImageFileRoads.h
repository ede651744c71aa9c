#pragma once

#include "GUI/project/ImageOpenRoads.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace GUI
{

/// The program's roads of an open: the first look of a JPEG photograph
/// (`JPEGFirstLook`), its bands read and uploaded as they come
/// (`StreamedJPEGLoader`), and the image decoder process for every other
/// file, whose rows are read as the decoder hands them on and uploaded the
/// same way (`DecoderBandSource` in a `BandLoad`). Readers it makes step on the
/// thread with the OpenGL context current. Its settings count for readers
/// made afterwards. Shared by the opens of one project (and the read-ahead).
class ImageFileRoads : public ImageOpenRoads
{
public:
    ProcessingEngine::JPEGFirstLook::Picture decodeFirstLook(const std::string& path, unsigned longSide,
                                                             const std::atomic<bool>& stop,
                                                             std::chrono::steady_clock::time_point deadline) override;
    std::unique_ptr<ImageOpenReader> startBands(const std::string& path,
                                                std::chrono::steady_clock::time_point deadline) override;
    std::unique_ptr<ImageOpenReader> startDecoder(const std::string& path,
                                                  std::chrono::steady_clock::time_point deadline) override;

    /// Whether the roads keep a copy of the picture in main memory as they
    /// read (true, the default: windows probe it at once).
    void setCopyInMemory(bool copy) { copyInMemory = copy; }
    /// Runs on the reading threads before the first look is decoded and
    /// before each band is read (may be empty): lets a test make the file as
    /// slow as a slow disk.
    void setReadHook(std::function<void()> hook);

private:
    std::function<void()> getReadHook();

    bool copyInMemory = true;
    /// First looks read the hook on their own threads.
    std::mutex hookMutex;
    std::function<void()> readHook;
};

} // namespace GUI
