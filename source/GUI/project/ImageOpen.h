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
/// thread, which never waits on the file, a thread or a decoder process,
/// from the start of the open to the last piece of its whole preview: the
/// first look (decoded on a thread of its own and shown before the picture,
/// never after it), the reading (the JPEG road in bands, else the image
/// decoder), the work between the read picture and the open image, the
/// picture made the image and shown, its whole preview made in pieces,
/// cancelling at any of these stages, and the error that ends it, always
/// naming the file. Its `Stage` is the one account of where an open is.
///
/// Time: the reading has a stall limit (`setTimeLimit`), not a time limit:
/// a reading whose decoders deliver nothing for that long (no rows, scans
/// or pieces of the file, neither from the first look nor from the picture's
/// reader) is stopped and the open fails as timed out; a reading that keeps
/// delivering is never cut off, and the stages after the reading have no
/// limit (only a cancel ends them early). A first look that stalls is
/// dropped and the open goes on without it, its reader's limit counted
/// afresh from then (a reader may have waited for the look); a look that
/// has finished is never dropped, however long ago it last delivered.
///
/// Owned by its target (the project), whose steps it calls; reads through
/// the roads given at construction. Between any two steps the open can be
/// cancelled; an open that is superseded or cancelled stops its readers at
/// once (a decoder process is killed), and nothing it read or failed with
/// reaches the target afterwards. A window steps it from its event loop. GUI
/// thread only, but `readAhead`, which may run before the toolkit starts.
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
        /// The image is open: the target completed it and its whole preview
        /// is made.
        OPENED,
        /// The open failed (`takeError` tells why); no image is open.
        FAILED,
        /// `cancel` ended it; no image is open.
        CANCELLED
    };

    /// Where an open is, in the order it goes through.
    enum class Stage
    {
        /// No open under way.
        None,
        /// Readers read the file (a first look may be shown meanwhile); the
        /// only stage under the stall limit.
        Reading,
        /// The read picture is the target's source; the rest (the output's
        /// tiles) is prepared in slices.
        Preparing,
        /// Prepared: the next step makes the picture the image, attaches its
        /// buffers and draws its first preview.
        Completing,
        /// The picture is shown; its whole preview is made in pieces. The
        /// image is open once the last piece is made.
        Finishing,
        /// Ended; the step that answers it has not come yet.
        Ended
    };

    /// About the longest a step works: well inside a frame.
    static constexpr std::chrono::milliseconds kStepBudget{8};
    /// The title of the error of an open that read its file but failed to
    /// make the picture ready (OpenGL, memory).
    static constexpr const char* kNotReadyTitle = "Lumaret could not make the picture ready to show";

    /// `now` (the steady clock when empty) is the clock of the stall limit.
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
    /// steps, of the reading and of the stall limit end the open FAILED; no
    /// exception leaves.
    State step();
    /// Ends the open under way at once, at whatever stage: its readers stop,
    /// what the windows were shown (a first look, the picture) is withdrawn,
    /// and the next step answers CANCELLED. Nothing once the open has ended,
    /// also before that end was answered: a picture opened stays open.
    void cancel();
    /// Ends the open under way without an answer: a new open or a close
    /// takes its place. What the windows were shown is withdrawn.
    void abandon();

    /// The stage of the open under way (or `Stage::None`).
    Stage getStage() const { return stage; }
    /// From `start` until the step that answers the end.
    bool isRunning() const { return stage != Stage::None; }
    /// Whether a step would find work now rather than only look; a caller
    /// stepping from an event loop steps again as soon as the events waiting
    /// meanwhile are handled.
    bool hasWorkNow();

    /// The file of the open under way (or last begun).
    const std::string& getPath() const { return path; }
    /// How long the open under way has run; zero without one.
    Clock::duration getElapsed() const;
    /// How long the open has run, as a share that grows with its time but
    /// never passes 99 %, however long it runs: `done` is the milliseconds
    /// it has run (at most 99 % of `total`) and `total` those plus the time
    /// limit. Both are 0 without an open.
    void getProgress(std::uint64_t* done, std::uint64_t* total) const;
    /// How long the reading may deliver nothing (see the class comment).
    /// Counts from the next step on, for the readers begun afterwards too.
    void setTimeLimit(std::chrono::milliseconds limit);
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

    static ReadAhead& readAheadSlot();
    static std::unique_ptr<FirstLook> launchFirstLook(std::shared_ptr<ImageOpenRoads> roads, const std::string& path,
                                                      unsigned longSide, Clock::duration stallLimit);
    /// Takes what `readAhead` read of `path`; drops a read-ahead of another
    /// path.
    void adoptReadAhead(const std::string& path);
    /// Notes what the readers delivered since the last step; drops a first
    /// look that stalled; throws the time-out once the reading as a whole
    /// delivered nothing for the time limit.
    void watchReading();
    /// Shows the first look once it is decoded; true while it still runs.
    bool firstLookPending();
    /// One step of the reader; true once the source is installed.
    bool readStep(bool firstLookStillPending);
    /// Makes `next` the open's reader, its deliveries counted from now.
    void useReader(std::unique_ptr<ImageOpenReader> next);
    /// Ends the open under way with `endAnswer`; `cause` becomes its error.
    void end(State endAnswer, std::exception_ptr cause);
    void retire(std::unique_ptr<ImageOpenReader> reader);
    void retire(std::unique_ptr<FirstLook> look);
    /// Destroys the retired readers and first looks whose threads ended.
    void reapRetired();
    /// The error of a reading that delivered nothing for the time limit.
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
    std::chrono::milliseconds timeLimit;
    /// The image decoder reads (the band road declined the file).
    bool decoderRoad = false;
    /// The reader has the whole picture and waits for the first look.
    bool readerLoaded = false;
    /// What the reader and the first look had delivered at the last step,
    /// and when that last grew.
    std::uint64_t readerDelivered = 0;
    std::uint64_t lookDelivered = 0;
    Clock::time_point readerDeliveredAt;
    Clock::time_point lookDeliveredAt;
    bool firstLookShown = false;
    /// The target holds something of this open's picture (`whileDecoding`
    /// or `installSource` ran): it goes should the open end without it.
    bool targetHoldsPicture = false;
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
