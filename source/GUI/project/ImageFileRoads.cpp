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

#include <condition_variable>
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
    void waitForWork(std::chrono::milliseconds most) override { load.waitForWork(most); }
    void stop() override { load.stop(); }
    bool ended() override { return load.readerEnded(); }
    ImageOpenSource take() override { return {load.takeCPU(), load.takeGPU(), load.takeMipMapped()}; }
    void setDeadline(std::chrono::steady_clock::time_point deadline) override { load.setDeadline(deadline); }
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
    DecoderReader(const std::string& path, std::chrono::steady_clock::time_point deadline)
        : work(std::make_shared<Work>())
    {
        ImageFileReader::Control control;
        control.timeLimit = std::chrono::milliseconds(std::max<std::int64_t>(
            1, ProcessingEngine::TimeLeft::wholeMilliseconds(deadline, std::chrono::steady_clock::now())));
        thread = std::thread([work = work, control, path] {
            ImageFileReader::Control mine = control;
            mine.cancelled = &work->cancelled;
            const ImageFileReader::ControlScope scope(mine);
            std::shared_ptr<TiledImageCPU> result;
            std::exception_ptr failure;
            try {
                result = ImageFileRoads::decodeIntoTiles(path);
            } catch (...) {
                failure = std::current_exception();
            }
            const std::lock_guard<std::mutex> lock(work->mutex);
            work->result = std::move(result);
            work->error = failure;
            work->done = true;
            work->changed.notify_all();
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
    void waitForWork(std::chrono::milliseconds most) override
    {
        std::unique_lock<std::mutex> lock(work->mutex);
        work->changed.wait_for(lock, most, [this] { return work->done; });
    }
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
    // The decoder's own bound was fixed when it began; the open keeps its
    // deadline itself.
    void setDeadline(std::chrono::steady_clock::time_point) override {}
    void setWhileDecoding(std::function<void(unsigned, unsigned)>) override {}

private:
    /// What the thread shares with the steps.
    struct Work
    {
        std::mutex mutex;
        std::condition_variable changed;
        /// Set from the GUI thread: the decoder process is killed within
        /// about 20 ms.
        std::atomic<bool> cancelled{false};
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
                                                       std::chrono::steady_clock::time_point deadline)
{
    JPEGFirstLook::Picture picture;
    if (const std::function<void()> hook = getReadHook())
        hook();
    if (!stop)
        picture = JPEGFirstLook::decode(path, longSide, stop, deadline);
    // The decoder's memory (a progressive photograph's coefficients, tens of
    // megabytes) came from this thread's own malloc arena, which glibc keeps
    // after it is freed: given back now, it does not add to the peak of the
    // full load that follows.
    malloc_trim(0);
    return picture;
}

std::unique_ptr<ImageOpenReader> ImageFileRoads::startBands(const std::string& path,
                                                            std::chrono::steady_clock::time_point deadline)
{
    Load::Options options;
    options.deadline = deadline;
    options.cpuCopy = copyInMemory;
    options.reducedLevels = true;
    options.beforeRead = getReadHook();
    return std::make_unique<BandReader>(path, std::move(options));
}

std::unique_ptr<ImageOpenReader> ImageFileRoads::startDecoder(const std::string& path,
                                                              std::chrono::steady_clock::time_point deadline)
{
    return std::make_unique<DecoderReader>(path, deadline);
}

void ImageFileRoads::setReadHook(std::function<void()> hook)
{
    const std::lock_guard<std::mutex> lock(hookMutex);
    readHook = std::move(hook);
}

std::function<void()> ImageFileRoads::getReadHook()
{
    const std::lock_guard<std::mutex> lock(hookMutex);
    return readHook;
}

std::shared_ptr<TiledImageCPU> ImageFileRoads::decodeIntoTiles(const std::string& path)
{
    return std::make_shared<TiledImageCPU>(std::make_unique<ProcessingEngine::ImageCPU>(path));
}

} // namespace GUI
