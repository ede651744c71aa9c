#pragma once

#include <chrono>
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
    /// The copy in main memory; null when the reading left it out.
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
    /// Waits up to `most` for the reading threads to hand something on; for
    /// a caller with nothing else to do.
    virtual void waitForWork(std::chrono::milliseconds most) = 0;
    /// Asks the reading to end at once (a decoder process is killed); its
    /// result is never taken then. Any thread; never waits.
    virtual void stop() = 0;
    /// Whether its threads have ended, so that destroying it does not wait.
    virtual bool ended() = 0;
    /// Once LOADED: the picture, handed over once.
    virtual ImageOpenSource take() = 0;
    /// When the reading gives up (as a time-out): a reading begun before its
    /// open learns the open's deadline here. Any thread.
    virtual void setDeadline(std::chrono::steady_clock::time_point deadline) = 0;
    /// Work to do on the GUI thread once the picture's size is known, while
    /// the reading threads are busy (the output's tiles); replaces what was
    /// given before and runs at most once, from `step`.
    virtual void setWhileDecoding(std::function<void(unsigned width, unsigned height)> work) = 0;
};

} // namespace GUI
