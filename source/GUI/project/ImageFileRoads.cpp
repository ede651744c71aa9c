#include "GUI/project/ImageFileRoads.h"

#include "GUI/project/ImageOpenReader.h"
#include "foundation/BandLoad.h"
#include "foundation/DecoderBandSource.h"
#include "foundation/JPEGFirstLook.h"
#include "foundation/MipMappedImage.h"
#include "foundation/StreamedJPEGLoader.h"

#include <malloc.h>
#include <mutex>

namespace GUI
{

using ProcessingEngine::JPEGFirstLook;
using Load = ProcessingEngine::StreamedJPEGLoader::Load;

namespace
{
/// A JPEG photograph decoded in bands on the load's own thread and uploaded
/// by the steps as the bands come.
class BandReader : public ImageOpenReader
{
public:
    BandReader(const std::string& path, Load::Options options) : load(path, std::move(options)) {}

    Progress step(std::chrono::steady_clock::duration budget) override
    {
        switch (load.step(budget)) {
        case Load::Progress::LOADED:
            return Progress::LOADED;
        case Load::Progress::NOT_TAKEN:
            return Progress::NOT_TAKEN;
        default:
            return Progress::RUNNING;
        }
    }
    bool hasWorkNow() override { return load.hasWorkNow(); }
    std::uint64_t getDelivered() override { return load.getDelivered(); }
    bool decoderRuns() override { return load.decoderRuns(); }
    void stop() override { load.stop(); }
    bool ended() override { return load.readerEnded(); }
    ImageOpenSource take() override { return {load.takeCPU(), load.takeGPU(), load.takeMipMapped()}; }
    void setStallLimit(std::chrono::steady_clock::duration limit) override { load.setStallLimit(limit); }
    void setWhileDecoding(std::function<void(unsigned width, unsigned height)> work) override
    {
        load.setWhileDecoding(std::move(work));
    }

private:
    Load load;
};

/// Any file, its rows handed on by the image decoder process as it decodes
/// them and read on a thread of its own into bands, which the steps upload
/// as they come.
class DecoderReader : public ImageOpenReader
{
public:
    DecoderReader(const std::string& path, std::chrono::steady_clock::duration stallLimit,
                  ProcessingEngine::BandLoad::Options options)
        : load(std::make_unique<ProcessingEngine::DecoderBandSource>(path, stallLimit), std::move(options))
    {}

    Progress step(std::chrono::steady_clock::duration budget) override
    {
        // A failure of the decoder passes through as it is.
        switch (load.step(budget)) {
        case ProcessingEngine::BandLoad::Progress::LOADED:
            return Progress::LOADED;
        case ProcessingEngine::BandLoad::Progress::NOT_TAKEN:
            return Progress::NOT_TAKEN;
        default:
            return Progress::RUNNING;
        }
    }
    bool hasWorkNow() override { return load.hasWorkNow(); }
    std::uint64_t getDelivered() override { return load.getDelivered(); }
    bool decoderRuns() override { return load.decoderRuns(); }
    void stop() override { load.stop(); }
    bool ended() override { return load.readerEnded(); }
    ImageOpenSource take() override { return {load.takeCPU(), load.takeGPU(), load.takeMipMapped()}; }
    // A decoder already under way keeps its limit; the open watches the same
    // deliveries with its own.
    void setStallLimit(std::chrono::steady_clock::duration limit) override { load.setStallLimit(limit); }
    void setWhileDecoding(std::function<void(unsigned width, unsigned height)> work) override
    {
        load.setWhileDecoding(std::move(work));
    }

private:
    ProcessingEngine::BandLoad load;
};
} // namespace

JPEGFirstLook::Picture ImageFileRoads::decodeFirstLook(const std::string& path, unsigned longSide,
                                                       const std::atomic<bool>& stop,
                                                       std::atomic<std::uint64_t>& delivered,
                                                       std::chrono::steady_clock::duration stallLimit)
{
    JPEGFirstLook::Picture picture = JPEGFirstLook::decode(path, longSide, stop, &delivered, stallLimit);
    // The decoder's memory (a progressive photograph's coefficients, tens of
    // megabytes) came from this thread's own malloc arena, which glibc keeps
    // after it is freed: given back now, it does not add to the peak of the
    // full load that follows.
    malloc_trim(0);
    return picture;
}

std::unique_ptr<ImageOpenReader> ImageFileRoads::startBands(const std::string& path,
                                                            std::chrono::steady_clock::duration stallLimit)
{
    Load::Options options;
    options.stallLimit = stallLimit;
    options.cpuCopy = true;
    options.reducedLevels = true;
    return std::make_unique<BandReader>(path, std::move(options));
}

std::unique_ptr<ImageOpenReader> ImageFileRoads::startDecoder(const std::string& path,
                                                              std::chrono::steady_clock::duration stallLimit)
{
    ProcessingEngine::BandLoad::Options options;
    options.cpuCopy = true;
    options.reducedLevels = true;
    return std::make_unique<DecoderReader>(path, stallLimit, std::move(options));
}

} // namespace GUI
