#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace ProcessingEngine
{
class MipMappedImage;
class TiledImageCPU;
class TiledImageGPU;
} // namespace ProcessingEngine

namespace GUI
{

/// The picture a reading of an open hands over.
struct ImageOpenSource
{
    /// The copy in main memory.
    std::shared_ptr<ProcessingEngine::TiledImageCPU> cpu;
    /// The textures of the full-size picture.
    std::shared_ptr<ProcessingEngine::TiledImageGPU> gpu;
    /// Over `gpu`, its reduced levels made while the picture came; null when
    /// the reading made none.
    std::shared_ptr<ProcessingEngine::MipMappedImage> mipMapped;
};

/// One road by which an open reads the picture of a file: begun when it is
/// made (its threads and any decoder process start then), carried on by
/// `step` on the GUI thread, which never waits on the file, a thread or a
/// process, and ended by `stop`.
///
/// A reading has no time limit of its own but a stall limit: a decoder that
/// hands on nothing of the picture (no rows, no scans, no bytes of the file
/// read) for that long is stopped and the reading fails as timed out
/// (`ImageFileReader::kTimedOutTitle`); one that keeps delivering is never
/// cut off, however long it takes. `getDelivered` shows the open the same
/// deliveries.
///
/// Made by `ImageOpenRoads` and owned by one `ImageOpen`, which stops it
/// before it destroys it; its destructor then waits for its threads no
/// longer than they take to notice the stop.
class ImageOpenReader
{
public:
    enum class Progress
    {
        /// Not all there yet: `step` again.
        RUNNING,
        /// The picture is read: `take` it.
        LOADED,
        /// This road does not read the file: another one may.
        NOT_TAKEN
    };

    virtual ~ImageOpenReader() = default;

    /// Hands on what the reading threads have ready for about `budget` at
    /// most. GUI thread, the OpenGL context current. Once it answers LOADED
    /// or NOT_TAKEN it answers so again. Throws what the reading failed with
    /// (`FileLoadException` for the file, `GLException` for the textures).
    virtual Progress step(std::chrono::steady_clock::duration budget) = 0;
    /// Whether `step` would find work now rather than only look.
    virtual bool hasWorkNow() = 0;
    /// A count that grows whenever the decoding delivers something of the
    /// picture (a row, a scan, a piece of the file read or written, a band
    /// taken on by a step); it never falls. Any thread.
    virtual std::uint64_t getDelivered() = 0;
    /// Whether a decoder of this reading still runs (its reading thread in
    /// libjpeg, or the decoder process): the stall limit bounds it. The
    /// reading's own work after it (taking the picture in, splitting it
    /// into tiles, the uploads of the steps) has no limit. Any thread.
    virtual bool decoderRuns() = 0;
    /// Asks the reading to end at once (a decoder process is killed); its
    /// result is never taken then. Any thread; never waits.
    virtual void stop() = 0;
    /// Whether its threads have ended, so that destroying it does not wait.
    virtual bool ended() = 0;
    /// Once LOADED: the picture, handed over once.
    virtual ImageOpenSource take() = 0;
    /// How long the decoding may deliver nothing before it gives up: a
    /// reading begun before its open learns the open's limit here. Any
    /// thread.
    virtual void setStallLimit(std::chrono::steady_clock::duration limit) = 0;
    /// Work to do on the GUI thread once the picture's size is known, while
    /// the reading threads are busy (the output's tiles); replaces what was
    /// given before and runs at most once, from `step`.
    virtual void setWhileDecoding(std::function<void(unsigned width, unsigned height)> work) = 0;
};

} // namespace GUI
