#include "GUI/project/ImageFileRoads.h"

#include "GUI/project/ImageOpenReader.h"
#include "foundation/BandLoad.h"
#include "foundation/DecoderBandSource.h"
#include "foundation/JPEGFirstLook.h"
#include "foundation/MipMappedImage.h"
#include "foundation/StreamedJPEGLoader.h"

#include <malloc.h>
#include <mutex>
#include <utility>

namespace GUI
{

using ProcessingEngine::JPEGFirstLook;
using Load = ProcessingEngine::StreamedJPEGLoader::Load;

namespace
{
/// A picture read in bands on a load's own thread and uploaded by the steps
/// as the bands come: a JPEG photograph decoded in the program
/// (`StreamedJPEGLoader::Load`), or any file whose rows the image decoder
/// process hands on as it decodes them (`BandLoad` over a
/// `DecoderBandSource`). Both loads answer the same way.
template <class BandedLoad>
class BandedReader : public ImageOpenReader
{
public:
    template <class... Arguments>
    explicit BandedReader(Arguments&&... arguments) : load(std::forward<Arguments>(arguments)...)
    {}

    Progress step(std::chrono::steady_clock::duration budget) override
    {
        // A failure of the reading passes through as it is.
        switch (load.step(budget)) {
        case BandedLoad::Progress::LOADED:
            return Progress::LOADED;
        case BandedLoad::Progress::NOT_TAKEN:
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
    // A decoder process already under way keeps its limit; the open watches
    // the same deliveries with its own.
    void setStallLimit(std::chrono::steady_clock::duration limit) override { load.setStallLimit(limit); }
    void setWhileDecoding(std::function<void(unsigned width, unsigned height)> work) override
    {
        load.setWhileDecoding(std::move(work));
    }

private:
    BandedLoad load;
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
    return std::make_unique<BandedReader<Load>>(path, std::move(options));
}

std::unique_ptr<ImageOpenReader> ImageFileRoads::startDecoder(const std::string& path,
                                                              std::chrono::steady_clock::duration stallLimit)
{
    ProcessingEngine::BandLoad::Options options;
    options.cpuCopy = true;
    options.reducedLevels = true;
    return std::make_unique<BandedReader<ProcessingEngine::BandLoad>>(
        std::make_unique<ProcessingEngine::DecoderBandSource>(path, stallLimit), std::move(options));
}

} // namespace GUI
