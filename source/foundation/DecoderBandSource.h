#pragma once

#include "foundation/BandLoad.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace ProcessingEngine
{
class DecoderRowStream;

/// The rows of any picture file the program opens, from the image decoder
/// process as it decodes them (`ImageFileReader::openRows`), for a
/// `BandLoad`: the picture, layout and pixels, that `ImageCPU` loads from the
/// same file, and the same failures, thrown as `FileLoadException`. A
/// decoder that delivers nothing for the stall limit (the general loader's
/// when none is given) is stopped; a stop
/// kills the decoder within about 20 ms.
class DecoderBandSource : public BandSource
{
public:
    DecoderBandSource(std::string path, std::chrono::steady_clock::duration stallLimit);
    ~DecoderBandSource() override;

    void watch(std::atomic<std::uint64_t>* counter) override { delivered = counter; }
    /// Once the decoder has started, its limit stays.
    void setStallLimit(std::chrono::steady_clock::duration limit) override { stallLimit = limit.count(); }

    bool open(Header& header) override;
    bool start() override { return true; }
    bool read(std::uint8_t* const* rows, unsigned count) override;
    bool finish() override;
    void end() override;
    void stop() override { stopped = true; }

private:
    const std::string path;
    std::atomic<std::chrono::steady_clock::rep> stallLimit;
    std::atomic<std::uint64_t>* delivered = nullptr;
    std::atomic<bool> stopped{false};
    std::unique_ptr<DecoderRowStream> stream;
};
} // namespace ProcessingEngine
