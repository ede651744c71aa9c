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
constexpr unsigned kRowsPerCall = 16;
// Small bands keep the time before the worker starts and after the reader
// ends short: the whole write takes little more than the encoding alone.
constexpr unsigned kBandRows = 64;

/// Hands bands from the reading thread to the encoding worker: at most one
/// band waits while the worker compresses another. A band belongs to one
/// thread at a time, so its pixels are read without a lock.
class BandQueue
{
public:
    /// Waits until the worker has taken the previous band, then queues this
    /// one; false when the worker has stopped (failed or told to stop).
    bool push(const std::uint8_t* band, unsigned rows)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return !waiting || stopped; });
        if (stopped)
            return false;
        waiting = band;
        waitingRows = rows;
        changed.notify_all();
        return true;
    }

    /// Waits until the band is no longer queued or being compressed; false
    /// when the worker has stopped instead.
    bool waitUntilFree(const std::uint8_t* band)
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return (waiting != band && working != band) || stopped; });
        return !stopped;
    }

    /// The next band for the worker, null once the reader is done.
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

    void finish()
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        changed.notify_all();
    }

    void stop()
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        changed.notify_all();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    const std::uint8_t* waiting = nullptr;
    unsigned waitingRows = 0;
    const std::uint8_t* working = nullptr;
    bool finished = false;
    bool stopped = false;
};
} // namespace

bool TiledJPEGWriter::canWrite(const Image& image)
{
    return dynamic_cast<const TiledImageGPU*>(&image) &&
           JPEGRowEncoder::canEncode(image.getPixelFormat(), image.getPixelElementType());
}

void TiledJPEGWriter::write(TiledImageGPU& source, unsigned x, unsigned y, unsigned width, unsigned height,
                            int quality, const JPEGRowEncoder::Sink& sink)
{
    if (!canWrite(source) || width < 1 || height < 1 || x > source.getWidth() || width > source.getWidth() - x ||
        y > source.getHeight() || height > source.getHeight() - y) {
        throw Exception(ET_INVALID_PARAMETERS, "Invalid region passed to ProcessingEngine::TiledJPEGWriter::write");
    }
    // Bands come back as four bytes a pixel, red first, whatever the image's
    // own order: the layout the textures are stored in (Mesa's llvmpipe pads
    // GL_RGB8 texels to four bytes), which the driver copies out fastest and
    // the encoder takes as it is.
    constexpr unsigned kBytesPerPixel = 4;
    const unsigned bandRows = std::min(height, kBandRows);
    const std::size_t pitch = std::size_t(width) * kBytesPerPixel;
    std::vector<std::uint8_t> bands[2] = {std::vector<std::uint8_t>(pitch * bandRows),
                                          std::vector<std::uint8_t>(pitch * bandRows)};
    // Made here so that a refused picture throws on this thread.
    JPEGRowEncoder encoder(width, height, PF_RGBA, quality, sink);

    BandQueue queue;
    // Written by the worker before it stops, read here only after the join.
    std::exception_ptr workerError;
    std::thread worker([&] {
        try {
            unsigned rows = 0;
            while (const std::uint8_t* band = queue.take(rows)) {
                // Bands hold their rows bottom-up: the uppermost is the last.
                const std::uint8_t* pointers[kRowsPerCall];
                for (unsigned done = 0; done < rows;) {
                    const unsigned count = std::min(kRowsPerCall, rows - done);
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
        while (top > y) {
            const unsigned rows = std::min(bandRows, top - y);
            const unsigned bottom = top - rows;
            std::uint8_t* band = bands[next].data();
            if (!queue.waitUntilFree(band))
                break;
            TiledImageGPUReadBack::readRows(source, x, bottom, width, rows, GL_RGBA, GL_UNSIGNED_BYTE,
                                            kBytesPerPixel, band, pitch);
            if (!queue.push(band, rows))
                break;
            next = 1 - next;
            top = bottom;
        }
        queue.finish();
        worker.join();
    }
    if (workerError)
        std::rethrow_exception(workerError);
    encoder.finish();
}
} // namespace ProcessingEngine
