#include "foundation/TiledJPEGWriter.h"

#include "foundation/Exception.h"
#include "foundation/FileSaveException.h"
#include "foundation/TiledImageGPU.h"
#include "foundation/TiledImageGPUReadBack.h"

#include <GL/glew.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ProcessingEngine
{
namespace
{
constexpr unsigned kWriterRowsPerCall = 16;
// Small bands keep the time before the worker starts and after the reader
// ends short: the whole write takes little more than the encoding alone.
constexpr unsigned kWriterBandRows = 64;
// Compressed bytes the worker may get ahead of the writing by before it
// waits: a few of the encoder's output chunks.
constexpr std::size_t kMaxPendingBytes = std::size_t(1) << 19;

/// Hands bands from the reading thread to the encoding worker, and the
/// compressed bytes back. At most one band waits while the worker compresses
/// another; a band belongs to one thread at a time, so its pixels are read
/// without a lock. The reading thread finishes each band long before the
/// worker has compressed the previous one, so it writes the compressed bytes
/// through the sink while it waits: the file is written alongside the
/// encoding instead of on the worker between bands.
class BandQueue
{
public:
    explicit BandQueue(const JPEGRowEncoder::Sink& sink) : sink(sink) {}

    // ---- The reading thread. Each wait writes the bytes that arrive
    // meanwhile; false when the worker stopped (failed or told to stop) or
    // the sink failed.

    /// Waits until the worker has taken the previous band, then queues this
    /// one.
    bool push(const std::uint8_t* band, unsigned rows)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!waitWriting(lock, [&] { return !waiting; }))
            return false;
        waiting = band;
        waitingRows = rows;
        changed.notify_all();
        return true;
    }

    /// Waits until the band is no longer queued or being compressed.
    bool waitUntilFree(const std::uint8_t* band)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return waitWriting(lock, [&] { return waiting != band && working != band; });
    }

    /// Tells the worker that no band follows and writes its bytes until it
    /// ended; true when every byte it made was written.
    bool finish()
    {
        std::unique_lock<std::mutex> lock(mutex);
        finished = true;
        changed.notify_all();
        return waitWriting(lock, [&] { return workerEnded; });
    }

    void stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        changed.notify_all();
    }

    bool sinkFailed() const { return failed; }

    // ---- The worker.

    /// The next band, null once the reader is done or stopped.
    const std::uint8_t* take(unsigned& rows)
    {
        std::unique_lock<std::mutex> lock(mutex);
        working = nullptr;
        changed.notify_all();
        changed.wait(lock, [&] { return waiting || finished || stopped; });
        if (!waiting || stopped)
            return nullptr;
        working = waiting;
        rows = waitingRows;
        waiting = nullptr;
        changed.notify_all();
        return working;
    }

    /// Queues compressed bytes for the reading thread to write; false when
    /// the writing stopped.
    bool deliver(const std::uint8_t* data, std::size_t size)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return pending.size() < kMaxPendingBytes || stopped; });
        if (stopped)
            return false;
        pending.insert(pending.end(), data, data + size);
        changed.notify_all();
        return true;
    }

    /// The worker's last call, also after a failure.
    void endWorker()
    {
        std::lock_guard<std::mutex> lock(mutex);
        workerEnded = true;
        changed.notify_all();
    }

private:
    /// Waits until `ready`, writing pending bytes through the sink (outside
    /// the lock) as they come; pending bytes go before `ready` is answered.
    template <class Ready>
    bool waitWriting(std::unique_lock<std::mutex>& lock, Ready ready)
    {
        for (;;) {
            changed.wait(lock, [&] { return stopped || !pending.empty() || ready(); });
            if (stopped)
                return false;
            if (pending.empty())
                return true;
            writing.swap(pending);
            changed.notify_all();
            lock.unlock();
            const bool written = sink(writing.data(), writing.size());
            writing.clear();
            lock.lock();
            if (!written) {
                failed = true;
                stopped = true;
                changed.notify_all();
                return false;
            }
        }
    }

    const JPEGRowEncoder::Sink& sink;
    std::mutex mutex;
    std::condition_variable changed;
    const std::uint8_t* waiting = nullptr;
    unsigned waitingRows = 0;
    const std::uint8_t* working = nullptr;
    /// Bytes the worker made; the reading thread swaps them with `writing`
    /// (kept empty between writes) so both keep their capacity.
    std::vector<std::uint8_t> pending;
    std::vector<std::uint8_t> writing;
    bool finished = false;
    bool stopped = false;
    bool workerEnded = false;
    bool failed = false;
};
} // namespace

bool TiledJPEGWriter::canWrite(const Image& image)
{
    return dynamic_cast<const TiledImageGPU*>(&image) &&
           JPEGRowEncoder::canEncode(image.getPixelFormat(), image.getPixelElementType());
}

void TiledJPEGWriter::write(TiledImageGPU& source, unsigned x, unsigned y, unsigned width, unsigned height, int quality,
                            const JPEGRowEncoder::Sink& sink)
{
    if (!canWrite(source) || width < 1 || height < 1 || x > source.getWidth() || width > source.getWidth() - x ||
        y > source.getHeight() || height > source.getHeight() - y || !sink) {
        throw Exception(ET_INVALID_PARAMETERS, "Invalid region passed to ProcessingEngine::TiledJPEGWriter::write");
    }
    // Bands come back as four bytes a pixel, red first, whatever the image's
    // own order: the layout the textures are stored in (Mesa's llvmpipe pads
    // GL_RGB8 texels to four bytes), which the driver copies out fastest and
    // the encoder takes as it is.
    constexpr unsigned kBytesPerPixel = 4;
    const unsigned bandRows = std::min(height, kWriterBandRows);
    const std::size_t pitch = std::size_t(width) * kBytesPerPixel;
    std::vector<std::uint8_t> bands[2] = {std::vector<std::uint8_t>(pitch * bandRows),
                                          std::vector<std::uint8_t>(pitch * bandRows)};

    BandQueue queue(sink);
    // While the worker runs, its bytes go through the queue to this thread;
    // once it has ended (and everything it made is written) the encoder's
    // last bytes go to the sink directly.
    bool workerRuns = true;
    // Made here so that a refused picture throws on this thread.
    JPEGRowEncoder encoder(width, height, PF_RGBA, quality, [&](const std::uint8_t* data, std::size_t size) {
        return workerRuns ? queue.deliver(data, size) : sink(data, size);
    });

    // Written by the worker before it ends, read here only after the join.
    std::exception_ptr workerError;
    std::thread worker([&] {
        try {
            unsigned rows = 0;
            while (const std::uint8_t* band = queue.take(rows)) {
                // Bands hold their rows bottom-up: the uppermost is the last.
                const std::uint8_t* pointers[kWriterRowsPerCall];
                for (unsigned done = 0; done < rows;) {
                    const unsigned count = std::min(kWriterRowsPerCall, rows - done);
                    for (unsigned i = 0; i < count; ++i)
                        pointers[i] = band + (rows - 1 - done - i) * pitch;
                    encoder.writeRows(pointers, count);
                    done += count;
                }
            }
        } catch (...) {
            workerError = std::current_exception();
            queue.stop();
        }
        queue.endWorker();
    });
    // Stops and joins the worker on every way out of the reading loop.
    struct Join
    {
        BandQueue& queue;
        std::thread& worker;
        ~Join()
        {
            queue.stop();
            if (worker.joinable())
                worker.join();
        }
    };

    {
        Join join{queue, worker};
        unsigned next = 0;
        unsigned top = y + height;
        bool reading = true;
        while (reading && top > y) {
            const unsigned rows = std::min(bandRows, top - y);
            const unsigned bottom = top - rows;
            std::uint8_t* band = bands[next].data();
            reading = queue.waitUntilFree(band);
            if (reading) {
                TiledImageGPUReadBack::readRows(source, x, bottom, width, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                                                kBytesPerPixel, band, pitch);
                reading = queue.push(band, rows);
            }
            next = 1 - next;
            top = bottom;
        }
        if (reading)
            queue.finish();
        queue.stop();
        worker.join();
    }
    if (workerError)
        std::rethrow_exception(workerError);
    if (queue.sinkFailed())
        throw FileSaveException("Saving failed. Possibly there is not enough disk space, or you lack access "
                                "permissions.",
                                "ProcessingEngine::TiledJPEGWriter", 4);
    workerRuns = false;
    encoder.finish();
}
} // namespace ProcessingEngine
