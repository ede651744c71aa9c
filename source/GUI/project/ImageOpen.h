#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GUI
{

class ImageOpenReader;
class ImageOpenRoads;
class ImageOpenTarget;

/// One open of a picture file at a time, carried on in steps from the GUI
/// thread, which never waits on the file, a thread or a decoder process:
/// the first look (decoded on a thread of its own and shown before the
/// picture, never after it), the reading (the JPEG road in bands, else the
/// image decoder), the work between the read picture and the open image,
/// one time limit for all of it, cancelling, and the error that ends it,
/// always naming the file.
///
/// Owned by its target (the project), whose steps it calls; reads through
/// the roads given at construction. Between any two steps the open can be
/// cancelled; an open that is superseded or cancelled stops its readers at
/// once (a decoder process is killed), and nothing it read or failed with
/// reaches the target afterwards. A window steps it from its event loop; a
/// caller without one waits through `finish`. GUI thread only, but
/// `readAhead`, which may run before the toolkit starts.
class ImageOpen
{
public:
    using Clock = std::chrono::steady_clock;

    /// What `step` answers. The three ends are answered once, by the step
    /// (or the first step after `cancel`) that ends the open; then IDLE.
    enum class State
    {
        /// No open under way.
        IDLE,
        /// Under way: step again.
        RUNNING,
        /// The image is open: the target completed it.
        OPENED,
        /// The open failed (`takeError` tells why); no image is open.
        FAILED,
        /// `cancel` ended it; no image is open.
        CANCELLED
    };

    /// About the longest a step works: well inside a frame.
    static constexpr std::chrono::milliseconds kStepBudget{8};
    /// The title of the error of an open that read its file but failed to
    /// make the picture ready (OpenGL, memory).
    static constexpr const char* kNotReadyTitle = "Lumaret could not make the picture ready to show";

    /// `now` (the steady clock when empty) is the clock of the time limit.
    ImageOpen(ImageOpenTarget& target, std::shared_ptr<ImageOpenRoads> roads,
              std::function<Clock::time_point()> now = {});
    /// Stops whatever still reads (a decoder process is killed) and waits
    /// for its threads only as long as they take to notice.
    ~ImageOpen();
    ImageOpen(const ImageOpen&) = delete;
    ImageOpen& operator=(const ImageOpen&) = delete;

    /// Begins opening the file at `path` (UTF-8); `fileName` is the name the
    /// open dialog chose (empty without it) and `firstLookSide` the longer
    /// side of the first look wanted (0: none). An open under way is
    /// abandoned first. The target hears nothing here: its old image is
    /// closed by then.
    void start(const std::string& path, const std::string& fileName, unsigned firstLookSide);
    /// Carries the open on for about `kStepBudget`. Failures of the target's
    /// steps, of the reading and of the time limit end the open FAILED; no
    /// exception leaves.
    State step();
    /// Ends the open under way at once: its readers stop, a first look shown
    /// is withdrawn, and the next step answers CANCELLED. Nothing once the
    /// open has ended, also before that end was answered: a picture opened
    /// stays open.
    void cancel();
    /// Ends the open under way without an answer: a new open or a close
    /// takes its place. A first look shown is withdrawn.
    void abandon();
    /// Steps until the open ends, waiting for the reading in between; for a
    /// caller without an event loop.
    State finish();

    /// From `start` until the step that answers the end.
    bool isRunning() const { return stage != Stage::None; }
    /// Whether a step would find work now rather than only look; a caller
    /// stepping from an event loop steps again as soon as the events waiting
    /// meanwhile are handled.
    bool hasWorkNow();
    /// Waits up to `most` for the reading to hand something on.
    void waitForWork(std::chrono::milliseconds most);

    /// The file of the open under way (or last begun).
    const std::string& getPath() const { return path; }
    /// How long the open under way has run; zero without one.
    Clock::duration getElapsed() const;
    /// How far the open is against its time limit, as milliseconds `done`
    /// of `total`; `done` stays below `total` while the open runs, and both
    /// are 0 without one.
    void getProgress(std::uint64_t* done, std::uint64_t* total) const;
    /// How long an open may take, from its start to its end, whatever reads
    /// the file: past it the readers stop and the open fails as timed out.
    /// Counts for opens begun afterwards.
    void setTimeLimit(std::chrono::milliseconds limit) { timeLimit = limit; }
    std::chrono::milliseconds getTimeLimit() const { return timeLimit; }
    /// Why the last open failed or was cancelled (a `FileLoadException`
    /// whose details name the file); null otherwise. Cleared by the call.
    std::exception_ptr takeError();

    /// Begins decoding the first look of `path` now, for an open of that
    /// path that comes later (while the window is being built); a later
    /// call, or an open of another path, drops it.
    void prepareFirstLook(const std::string& path, unsigned longSide);
    /// Begins reading the file at `path` before any open exists: its first
    /// look and its bands, through `roads`. The first open that begins (or
    /// prepares a first look of) that path takes them; another path drops
    /// them. A second call with the same path and side keeps what is under
    /// way.
    static void readAhead(const std::string& path, unsigned firstLookSide, std::shared_ptr<ImageOpenRoads> roads);

    /// The error of an open of `path` that failed with `cause`: a
    /// `FileLoadException` that keeps a file error's title and code, says
    /// "not ready" for anything else, and names the file in its details.
    static std::exception_ptr describeFailure(const std::string& path, std::exception_ptr cause);

private:
    struct FirstLook;
    struct ReadAhead;
    enum class Stage
    {
        None,
        /// A reader reads the file.
        Reading,
        /// The source is installed; the target prepares the rest.
        Preparing,
        /// Prepared: the next step completes the open.
        Completing,
        /// Ended; the step that answers it has not come yet.
        Ended
    };

    static ReadAhead& readAheadSlot();
    static std::unique_ptr<FirstLook> launchFirstLook(std::shared_ptr<ImageOpenRoads> roads, const std::string& path,
                                                      unsigned longSide, Clock::time_point deadline);
    /// Takes what `readAhead` read of `path`; drops a read-ahead of another
    /// path.
    void adoptReadAhead(const std::string& path);
    /// Shows the first look once it is decoded; true while it still runs.
    bool firstLookPending();
    /// One step of the reader; true once the source is installed.
    bool readStep(bool firstLookStillPending);
    /// Ends the open under way with `endAnswer`; `cause` becomes its error.
    void end(State endAnswer, std::exception_ptr cause);
    void retire(std::unique_ptr<ImageOpenReader> reader);
    void retire(std::unique_ptr<FirstLook> look);
    /// Destroys the retired readers and first looks whose threads ended.
    void reapRetired();
    /// The error of an open that ran past its time limit.
    std::exception_ptr timedOut() const;
    static bool isTimeOut(std::exception_ptr cause);

    ImageOpenTarget& target;
    std::shared_ptr<ImageOpenRoads> roads;
    std::function<Clock::time_point()> now;

    Stage stage = Stage::None;
    State answer = State::IDLE;
    std::string path;
    std::string fileName;
    Clock::time_point started;
    Clock::time_point deadline;
    std::chrono::milliseconds timeLimit;
    /// The image decoder reads (the band road declined the file).
    bool decoderRoad = false;
    bool firstLookShown = false;
    bool sourceInstalled = false;
    /// The target did work while the reader decoded (the output's tiles).
    bool workedWhileDecoding = false;
    std::exception_ptr error;

    std::unique_ptr<ImageOpenReader> reader;
    /// The open's first look, or one prepared ahead for `firstLook->path`.
    std::unique_ptr<FirstLook> firstLook;
    /// Bands read ahead for `preparedReaderPath`.
    std::unique_ptr<ImageOpenReader> preparedReader;
    std::string preparedReaderPath;
    /// Stopped, destroyed once their threads have ended.
    std::vector<std::unique_ptr<ImageOpenReader>> retiredReaders;
    std::vector<std::unique_ptr<FirstLook>> retiredLooks;
};

} // namespace GUI
