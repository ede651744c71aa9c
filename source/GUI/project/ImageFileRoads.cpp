#include "GUI/project/ImageFileRoads.h"

#include "GUI/project/ImageOpenReader.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageFileReader.h"
#include "foundation/JPEGFirstLook.h"
#include "foundation/MipMappedImage.h"
#include "foundation/StreamedJPEGLoader.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "foundation/TimeLeft.h"

#include <exception>
#include <malloc.h>
#include <mutex>
#include <thread>

namespace GUI
{

using ProcessingEngine::ImageFileReader;
using ProcessingEngine::JPEGFirstLook;
using ProcessingEngine::TiledImageCPU;
using ProcessingEngine::TiledImageGPU;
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

/// Any file, decoded by the image decoder process on a thread of its own
/// and split into tiles there; the steps upload the tiles a piece at a time.
class DecoderReader : public ImageOpenReader
{
public:
    DecoderReader(const std::string& path, std::chrono::steady_clock::duration stallLimit)
        : work(std::make_shared<Work>())
    {
        ImageFileReader::Control control;
        control.timeLimit = std::chrono::milliseconds(
            std::max<std::int64_t>(1, ProcessingEngine::TimeLeft::wholeMilliseconds(stallLimit)));
        thread = std::thread([work = work, control, path] {
            ImageFileReader::Control mine = control;
            mine.cancelled = &work->cancelled;
            mine.delivered = &work->delivered;
            const ImageFileReader::ControlScope scope(mine);
            std::shared_ptr<TiledImageCPU> result;
            std::exception_ptr failure;
            try {
                result = ImageFileRoads::decodeIntoTiles(path, &work->decoding);
            } catch (...) {
                failure = std::current_exception();
            }
            work->decoding = false;
            const std::lock_guard<std::mutex> lock(work->mutex);
            work->result = std::move(result);
            work->error = failure;
            work->done = true;
        });
    }
    ~DecoderReader() override
    {
        work->cancelled = true;
        thread.join();
    }
    DecoderReader(const DecoderReader&) = delete;
    DecoderReader& operator=(const DecoderReader&) = delete;

    Progress step(std::chrono::steady_clock::duration budget) override
    {
        {
            const std::lock_guard<std::mutex> lock(work->mutex);
            if (!work->done)
                return Progress::RUNNING;
            if (work->error)
                std::rethrow_exception(work->error);
            if (!upload && work->result)
                upload = std::make_unique<TiledImageGPU::Upload>(work->result, true);
        }
        // The tiles go to the graphics card a piece at a time, then their
        // reduced levels are made, so that the preview drawn reduced at the
        // open's end needs no pass over the whole picture.
        if (upload && !upload->step(budget))
            return Progress::RUNNING;
        return Progress::LOADED;
    }
    bool hasWorkNow() override
    {
        const std::lock_guard<std::mutex> lock(work->mutex);
        return work->done;
    }
    std::uint64_t getDelivered() override { return work->delivered; }
    bool decoderRuns() override { return work->decoding; }
    void stop() override { work->cancelled = true; }
    bool ended() override
    {
        const std::lock_guard<std::mutex> lock(work->mutex);
        return work->done;
    }
    ImageOpenSource take() override
    {
        const std::lock_guard<std::mutex> lock(work->mutex);
        if (!upload)
            return {std::move(work->result), nullptr, nullptr};
        return {std::move(work->result), upload->getImage(), upload->getMipMapped()};
    }
    // The decoder's own limit was fixed when it began; the open watches the
    // same deliveries with its own.
    void setStallLimit(std::chrono::steady_clock::duration) override {}
    void setWhileDecoding(std::function<void(unsigned, unsigned)>) override {}

private:
    /// What the thread shares with the steps.
    struct Work
    {
        std::mutex mutex;
        /// Set from the GUI thread: the decoder process is killed within
        /// about 20 ms.
        std::atomic<bool> cancelled{false};
        /// Raised as the decoder delivers (see `ImageFileReader::Control`).
        std::atomic<std::uint64_t> delivered{0};
        /// Until the decoder has given its picture (or failed).
        std::atomic<bool> decoding{true};
        bool done = false;
        std::shared_ptr<TiledImageCPU> result;
        std::exception_ptr error;
    };
    std::shared_ptr<Work> work;
    std::thread thread;
    std::unique_ptr<TiledImageGPU::Upload> upload;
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
    return std::make_unique<DecoderReader>(path, stallLimit);
}

std::shared_ptr<TiledImageCPU> ImageFileRoads::decodeIntoTiles(const std::string& path, std::atomic<bool>* decoding)
{
    auto decoded = std::make_unique<ProcessingEngine::ImageCPU>(path);
    // The decoder is done; splitting its picture into tiles is this
    // program's own work, which no stall limit bounds.
    if (decoding)
        *decoding = false;
    return std::make_shared<TiledImageCPU>(std::move(decoded));
}

} // namespace GUI
