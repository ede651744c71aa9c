#pragma once

#include "foundation/BandLoad.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace ProcessingEngine
{
class DecoderRowStream;

/// The rows of any picture file the program opens, from the image decoder
/// process as it decodes them (`ImageFileReader::openRows`), for a
/// `BandLoad`: the picture, layout and pixels, that `ImageCPU` loads from the
/// same file, and the same failures, thrown as `FileLoadException`. The
/// decoder's time limit runs from the start of the reading to the deadline
/// given; a stop kills the decoder within about 20 ms.
class DecoderBandSource : public BandSource
{
public:
    DecoderBandSource(std::string path, std::chrono::steady_clock::time_point deadline);
    ~DecoderBandSource() override;

    bool open(Header& header) override;
    bool start() override { return true; }
    bool read(std::uint8_t* const* rows, unsigned count) override;
    bool finish() override;
    void end() override;
    void stop() override { stopped = true; }

private:
    const std::string path;
    const std::chrono::steady_clock::time_point deadline;
    std::atomic<bool> stopped{false};
    std::unique_ptr<DecoderRowStream> stream;
};
} // namespace ProcessingEngine
