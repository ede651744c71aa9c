#pragma once

#include "GUI/project/RecalcEventListener.h"
#include "foundation/MipMappedImage.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace ProcessingEngine
{
class Image;
class ImageOperator;
} // namespace ProcessingEngine

namespace GUI
{

class IPCPreviewUpdateListener;
class IPCPreviewView;
class PreviewGLContext;

/// Runs the colour operator network over the open image's whole attached
/// buffers and tells its listeners that the processed output changed.
///
/// The network is used through the `ImageOperator` interface: it has one image
/// array entry per input and per output socket, handed to it with
/// `setIOBuffers` after every change. Processing needs a network and every
/// socket attached. Held by shared pointer by the main frame and the project;
/// listeners are not owned and must unregister before they die. GUI thread.
///
/// During an edit (`recalculateDuringEdit`) and with a view set, only what
/// the display shows is processed: the network runs over the mip level the
/// display draws, for the part in view, straight into that level of the
/// outputs; the full-resolution pass follows at the edit's end (its final
/// event, `editEnded`) or at the next whole-image run, and `bringViewCurrent`
/// processes a part that comes into view meanwhile. Outside an edit every
/// run processes the whole images, unless the owner has the whole runs of
/// final changes made in pieces (`setFinalRunsInPieces`).
///
/// Errors: index errors throw `Exception` ET_INVALID_PARAMETERS and processing
/// without a network throws `Exception` "An unknown error occurred" with the
/// details naming the operation, as does a full render (`processFullImage`)
/// with sockets left unattached; the state is unchanged after any of them.
/// A recalculation for an edit while sockets are unattached (an edit that
/// arrives during an open or after a close) processes nothing and throws
/// nothing: the edit's value lives in the network's parameters, which the
/// run after the images are attached reads. Errors of the network pass
/// through, and the listeners are then not told.
class ImagePreviewController : public RecalcEventListener
{
public:
    /// `display` becomes the first preview-update listener (may be null);
    /// `context` is made current before each recalculation (may be null when
    /// the caller keeps a context current itself, as tests do).
    ImagePreviewController(IPCPreviewUpdateListener* display, std::shared_ptr<PreviewGLContext> context);

    /// A null network clears the controller (both arrays, both counts).
    /// Otherwise arrays are rebuilt, empty, only where the socket count
    /// differs from the previous network's, so attached images survive a
    /// network of the same shape.
    void setTargetNetwork(std::shared_ptr<ProcessingEngine::ImageOperator> network);
    const std::shared_ptr<ProcessingEngine::ImageOperator>& getTargetNetwork() const { return targetNetwork; }

    /// Needs a target network; an index at or past its socket count throws.
    /// A null image detaches that socket.
    void attachInputImage(unsigned index, std::shared_ptr<ProcessingEngine::Image> image);
    void attachOutputImage(unsigned index, std::shared_ptr<ProcessingEngine::Image> image);
    /// Releases every attached image; nothing without a target network.
    void detachImages();

    unsigned getAttachedInputCount() const { return attachedInputs; }
    unsigned getAttachedOutputCount() const { return attachedOutputs; }

    void addPreviewUpdateListener(IPCPreviewUpdateListener* listener);
    bool removePreviewUpdateListener(IPCPreviewUpdateListener* listener);

    /// Processes the whole attached images with the context the caller made
    /// current, then tells the listeners.
    void processFullImage();
    /// The same, unless the outputs already hold what a run would give them:
    /// the last run succeeded, and since it ended no network or image was
    /// set, attached or detached, the network changed nothing it computes
    /// with (`ImageOperator::getLastChange`: parameters, wiring) and no input
    /// changed (`Image::getLastModification`). The outputs count as written
    /// by this controller alone. True when it processed; throws as
    /// `processFullImage`.
    bool processFullImageIfChanged();
    /// The same after making the shared context current.
    void recalculateEventOccurred() override;

    /// What the display shows (not owned; null: none). Without a view, or
    /// when an image is not mip-mapped or the outputs differ in size from
    /// input 0, a step during an edit processes the whole images.
    void setPreviewView(IPCPreviewView* view) { previewView = view; }
    /// A step of an edit that goes on: processes, after making the shared
    /// context current, the part of the images in view at the mip level the
    /// display draws, then tells the listeners that region with the flag
    /// `IPCPreviewUpdateListener::kDuringEdit`. The outputs are not current
    /// afterwards (`processFullImageIfChanged` runs in full). Throws as
    /// `recalculateEventOccurred`, with its own name in the details.
    void recalculateDuringEdit() override;
    /// The edit ended without a further change: when a step left the outputs
    /// partly processed, the whole images are processed and the listeners
    /// told, as by `recalculateEventOccurred`.
    void editEnded() override;
    /// Called before the display draws (with the shared context current):
    /// while an edit's steps left the outputs partly processed, processes the
    /// part in view when it was not processed for the latest step (a zoom or
    /// a scroll during the edit). Nothing otherwise. Tells no listener.
    void bringViewCurrent();
    /// True while a step during an edit left the outputs partly processed.
    bool isEditPreviewPending() const { return editPending; }
    /// While on, `recalculateEventOccurred` runs nothing: it leaves the
    /// outputs as a step during an edit would before its run, so that the
    /// next draw (`bringViewCurrent`) processes the part in view at the level
    /// the display draws and `editEnded` the whole images. For an opened
    /// picture, whose whole preview then needs no run over the whole of it
    /// and no reduced levels made from such a run before it is drawn.
    void setDeferWholeRuns(bool defer) { deferWholeRuns = defer; }
    /// While on, a change that ends an edit (`recalculateEventOccurred`,
    /// `editEnded`) processes the part in view at the level the display
    /// draws, tells the listeners as a step during an edit does, and begins
    /// the whole-image run in pieces (`beginWholeRunInPieces`), which its
    /// owner carries on from the event loop: the change is on the display
    /// at once, the whole output follows without holding the window. Without
    /// a view (or with images a level run cannot serve) the whole images are
    /// processed at once, as when off.
    void setFinalRunsInPieces(bool pieces) { finalRunsInPieces = pieces; }

    /// Begins the whole-image run that `editEnded` would make, to be made a
    /// piece at a time by `continueWholeRun` from an event loop (an opened
    /// picture, whose preview was processed for the view alone: its whole
    /// output follows without holding the window). Nothing unless a step left
    /// the outputs partly processed. Meanwhile the outputs stay partly
    /// processed as after a step of an edit (`bringViewCurrent` keeps the
    /// view current); any other run, a step of an edit, and any change of
    /// the network or the images end the pieces' run.
    void beginWholeRunInPieces();
    /// The next pieces of that run, for about `budget` (one at least): a
    /// window of the full-size images processed and the outputs' reduced
    /// levels brought up to date over it. True once no run is under way; the
    /// run's last piece tells the listeners as a whole run does. Throws as
    /// `recalculateEventOccurred`, which ends the run.
    bool continueWholeRun(std::chrono::steady_clock::duration budget);
    bool isWholeRunInPieces() const { return inPieces; }

    /// Brings the reduced levels of the inputs up to date for about
    /// `budget` (one piece at least), a piece at a time, from an event loop:
    /// a step of an edit reads the level the display draws, and would
    /// otherwise make every level of a picture whose levels went (an opened
    /// picture's) before its first step is shown. True when it did a piece
    /// (more may be left); false when nothing is left to do, or while a
    /// whole run in pieces is under way (which goes first). Throws as
    /// `continueWholeRun`.
    bool prepareInputLevels(std::chrono::steady_clock::duration budget);

private:
    void process(const char* operation, bool makeContextCurrent);
    void attach(std::vector<std::shared_ptr<ProcessingEngine::Image>>& images, unsigned& count, unsigned index,
                std::shared_ptr<ProcessingEngine::Image> image, const char* details);
    void handBuffersToNetwork();
    void checkReady(const char* operation) const;
    /// Whether every socket has an image; throws as `checkReady` without a
    /// network.
    bool hasImagesToProcess(const char* operation) const;
    /// The part in view as a window of one mip level; false when there is
    /// no view, nothing in view, or the images do not allow a level run.
    struct LevelWindow
    {
        unsigned level = 0;
        unsigned x = 0, y = 0, width = 0, height = 0;
        bool contains(const LevelWindow& other) const;
    };
    bool findViewWindow(LevelWindow* window);
    /// Runs the network over the window of that level of every image.
    void processLevelWindow(const LevelWindow& window);
    /// Processes the part in view as a step during an edit does and tells
    /// the listeners; false, with nothing done, when no level run can serve
    /// the view. The context is current.
    bool processView();
    void notifyListeners(int x, int y, int width, int height, int flag);

    std::shared_ptr<ProcessingEngine::ImageOperator> targetNetwork;
    std::vector<std::shared_ptr<ProcessingEngine::Image>> inputImages;
    std::vector<std::shared_ptr<ProcessingEngine::Image>> outputImages;
    unsigned attachedInputs = 0;
    unsigned attachedOutputs = 0;
    std::vector<IPCPreviewUpdateListener*> listeners;
    std::shared_ptr<PreviewGLContext> glContext;
    /// Whether the outputs hold the last run's result; `processedAt` is the
    /// `ModificationClock` stamp taken when that run ended.
    bool outputsCurrent = false;
    std::uint64_t processedAt = 0;
    IPCPreviewView* previewView = nullptr;
    /// A step during an edit left the outputs partly processed; `processed`
    /// is the window the latest step's values reached.
    bool editPending = false;
    LevelWindow processed;
    bool deferWholeRuns = false;
    bool finalRunsInPieces = false;
    /// A whole run made in pieces is under way; `nextX`, `nextY` is the
    /// corner of its next window of `pieceWidth` x `pieceHeight` full-size
    /// pixels.
    bool inPieces = false;
    unsigned nextX = 0;
    unsigned nextY = 0;
    unsigned pieceWidth = 0;
    unsigned pieceHeight = 0;
    /// The levels of each output brought up to date over the window at
    /// `nextX`, `nextY`, already processed (none: the window comes next).
    /// Each refers to its output, which the run holds.
    std::vector<std::unique_ptr<ProcessingEngine::MipMappedImage::RegionRefresh>> pieceRefreshes;
    /// The refresh of every reduced level of input `inputRefreshIndex`
    /// under way (`prepareInputLevels`); it refers to that input, which the
    /// controller holds meanwhile.
    std::unique_ptr<ProcessingEngine::MipMappedImage::RegionRefresh> inputRefresh;
    std::size_t inputRefreshIndex = 0;
};

} // namespace GUI
