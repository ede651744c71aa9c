#pragma once

#include "GUI/project/ImageRect.h"
#include "engine/colour/CACColourMapping.h"
#include "engine/operators/SlowTaskListener.h"
#include "foundation/EnableSharedFromThis.h"

#include <Eigen/Core>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ProcessingEngine
{
class BasicImageProbe;
class Image;
} // namespace ProcessingEngine

namespace GUI
{

class CMImageProbeSTask;
class ColourMappingListener;
class ColourMappingUndo;

/// One colour pair of the colour-mapping editor: a source colour (what a part
/// of the photograph looks like) and a target colour (what it ought to look
/// like), with the user's weight. Each side takes its colour from a rectangle
/// of an image, measured in idle time by the side's probe task; directly (a
/// preset or a chosen colour); or from a region whose statistics are already
/// known. Every colour distribution (mean and 3 x 3 covariance) is kept in
/// XYZ in the raw `CACColourMapping` record.
///
/// The published record is what the solvers and the list read. It is the raw
/// record itself, except in the "ignore brightness" state, where it is a
/// separate record whose target takes the source's luminance (keeping its own
/// chromaticity) and a large variance along the brightness direction, so that
/// the solvers fit chromaticity only. Both records exist from construction on.
///
/// The weight rule: after every operation that sets a colour, a measured
/// region or the weight, both records carry the mapping's weight when both
/// sides are valid and 0 otherwise, so an incomplete pair has no effect on
/// the photograph. Clearing a region does not apply the rule.
///
/// Editing operations share these rules: listeners hear
/// `ColourMappingListener::colourMappingChanged` once the change is complete,
/// in registration order, with the sides that changed; region requests
/// change the side only when their probe finishes (on the GUI thread, in the
/// scheduler's idle step); a region request that is a step of a drag reads
/// the region sampled (`dragSampleStep`), its final request every pixel. Edits are recorded as `ColourMappingUndo` entries
/// on `globalUndoStack`: an editor keeps at most one pending entry, opened
/// when an edit starts (its before-state) and committed when the edit ends
/// (the final call, or the end of the probe that follows it), so a drag or a
/// held spin arrow makes one entry.
///
/// Always owned by a shared pointer (edits call `sharedFromThis` to open
/// their undo entry); shared by the list, the editors and the undo
/// snapshots. Listeners are plain pointers that detach themselves; the two
/// probe tasks belong to the mapping and leave the scheduler with it. GUI
/// thread only; nothing is locked.
class ColourMapping : public ProcessingEngine::SlowTaskListener, public EnableSharedFromThis<ColourMapping>
{
public:
    using FileName = std::shared_ptr<const std::string>;
    using Covariance = ProcessingEngine::CACColourMapping::Covariance;

    /// Fresh records (both means (0.25, 0.25, 0.25), identity covariances,
    /// weight 0) shared as raw and published record; weight 1.0; both sides
    /// invalid without a region; colour entry ids -1; both probe tasks made.
    ColourMapping();
    /// An undo snapshot: a mapping with its own records and idle probe tasks
    /// holding `other`'s state (`assign`); no listeners, no pending entry.
    ColourMapping(const ColourMapping& other);
    ColourMapping& operator=(const ColourMapping&) = delete;
    /// Tells every listener `ColourMappingListener::removeEmitter`, then
    /// releases the pending entry, the tasks (a running probe leaves the
    /// scheduler), the probes, images and records.
    ~ColourMapping() override;

    // ---- Queries

    /// The raw record: the measured or set statistics of both sides.
    const std::shared_ptr<ProcessingEngine::CACColourMapping>& getCACColourMapping() const { return rawRecord; }
    /// The record the solvers and the list read (the raw record unless
    /// "ignore brightness" is on).
    const std::shared_ptr<ProcessingEngine::CACColourMapping>& getPublishedCACColourMapping() const
    {
        return publishedRecord;
    }
    /// The image the side's region lies in; empty when the side has none.
    const std::shared_ptr<ProcessingEngine::Image>& getSourceImage() const { return source.image; }
    const std::shared_ptr<ProcessingEngine::Image>& getTargetImage() const { return target.image; }
    /// The file of the side's image when it is not the opened image; empty
    /// otherwise.
    const FileName& getSourceFileName() const { return source.fileName; }
    const FileName& getTargetFileName() const { return target.fileName; }
    /// The measured region of the side in image pixels; all zero when the
    /// side has none. The reference stays valid as long as the mapping.
    const ImageRect& getSourceRect() const { return source.rect; }
    const ImageRect& getTargetRect() const { return target.rect; }
    /// The rectangle of the side's latest region request, which follows a
    /// drag at once while the measured rectangle waits for its probe.
    const ImageRect& getSourceRequestedRect() const { return source.requestedRect; }
    const ImageRect& getTargetRequestedRect() const { return target.requestedRect; }
    /// The colour-list entry the side's colour came from; -1 for none.
    int getSourceColourEntryId() const { return source.colourEntryId; }
    int getTargetColourEntryId() const { return target.colourEntryId; }
    /// True when the side holds a colour.
    bool isSourceValid() const { return publishedRecord && source.valid; }
    bool isTargetValid() const { return publishedRecord && target.valid; }
    bool isIgnoreBrightness() const { return publishedRecord != rawRecord; }
    /// The user's weight (1.0 at construction); the records carry it only
    /// while both sides are valid.
    double getWeight() const { return weight; }
    /// True while the listeners hear a change that is a step of an edit that
    /// goes on (a drag's or a held control's call before its final one, or
    /// the probe such a call started), so that they may show it
    /// approximately; false for a final change and for every change outside
    /// an edit, and whenever no change is being told.
    bool isChangeDuringEdit() const { return reportingStep; }

    // ---- Editing

    /// Measures `rect` of `image` in the background; when the probe finishes
    /// the rectangle, file name and image become the side's region and the
    /// measured colour its colour. With makeUndo the edit is recorded, and
    /// committed after the probe when `final`; without it a pending entry is
    /// committed now. A rectangle that is 0 wide or high once truncated
    /// starts nothing. Throws `Exception` `ET_NULL_POINTER` for an empty
    /// image, and `ET_INVALID_PARAMETERS` for a negative width or height.
    void setSourceRegion(const ImageRect& rect, const FileName& fileName, bool makeUndo, bool final,
                         const std::shared_ptr<ProcessingEngine::Image>& image);
    void setTargetRegion(const ImageRect& rect, const FileName& fileName, bool makeUndo, bool final,
                         const std::shared_ptr<ProcessingEngine::Image>& image);
    /// Measures a moved or resized rectangle on the side's current image (a
    /// drag on the image); always recorded, committed after the probe that
    /// follows the final call. The target rectangle changes at once, the
    /// source rectangle when its probe finishes. Throws `Exception` "An
    /// unknown error occurred" / "Cannot update an invalid source region" (or
    /// "... target region") when the side is not valid; nothing changes then.
    void adjustSourceRegion(const ImageRect& rect, bool final);
    void adjustTargetRegion(const ImageRect& rect, bool final);
    /// Removes the side's region (image, file name, rectangle) and makes the
    /// side invalid; the records keep their values and weights. One undo
    /// entry. Nothing happens when the side has no image.
    void clearSourceRegion();
    void clearTargetRegion();
    /// Sets the side's colour directly (XYZ mean, and covariance when given;
    /// otherwise the recorded covariance stays), removing its region and
    /// ending a measurement in progress. Recorded; committed when `final`.
    void setSourceColour(const Eigen::Vector3f& mean, const std::optional<Covariance>& covariance, int colourEntryId,
                         bool final);
    void setTargetColour(const Eigen::Vector3f& mean, const std::optional<Covariance>& covariance, int colourEntryId,
                         bool final);
    /// Sets the side to a region whose statistics are known (no probe runs);
    /// the side is valid when `image` is not empty. With makeUndo recorded
    /// and committed when `final`; without it a pending entry is committed
    /// first.
    void setSourceRegionColour(const std::shared_ptr<ProcessingEngine::Image>& image, const ImageRect& rect,
                               const FileName& fileName, const Eigen::Vector3f& mean, const Covariance& covariance,
                               int colourEntryId, bool makeUndo, bool final);
    void setTargetRegionColour(const std::shared_ptr<ProcessingEngine::Image>& image, const ImageRect& rect,
                               const FileName& fileName, const Eigen::Vector3f& mean, const Covariance& covariance,
                               int colourEntryId, bool makeUndo, bool final);
    /// Changes the weight. A value equal to the weight the published record
    /// carries is not stored (so 0 given to an incomplete pair keeps the
    /// user's weight). Recorded; committed when `final`.
    void setWeight(bool final, double newWeight);
    /// Switches "ignore brightness". With makeUndo one entry; without it a
    /// pending entry is committed first.
    void setIgnoreBrightness(bool ignore, bool makeUndo);
    /// Takes `other`'s records (as shared or separate as in `other`),
    /// regions, colour entry ids, weight and valid flags, and tells the
    /// listeners which sides changed. Listeners, probe tasks, probes and the
    /// pending entry stay this mapping's own. Used by undo, redo, the
    /// editor's revert and the copy constructor.
    void assign(const ColourMapping& other);

    /// The mapping left its list: a region measurement still running on
    /// either side is ended (the side keeps its region and colour) and the
    /// edit waiting for it is dropped without an undo entry.
    void dropMeasurements();

    /// How a region is read while a drag goes on: one pixel of every
    /// step x step square, the step the largest power of two that leaves at
    /// least 64 samples along the region's shorter side (1 for a region
    /// under 128 pixels on a side). The drag's final call reads every pixel.
    static unsigned dragSampleStep(const ImageRect& rect);

    // ---- Listeners

    /// Calls `listener->addEmitter(this)`, then appends (listener, userValue);
    /// no duplicate check. A null listener throws `Exception`
    /// `ET_NULL_POINTER`.
    void addListener(ColourMappingListener* listener, int userValue);
    /// Removes the newest registration of the listener (calling its
    /// `removeEmitter`) and returns true; false when it is not registered.
    bool removeListener(ColourMappingListener* listener);

    // ---- Probe tasks (called by the scheduler on the GUI thread)

    /// The side's probe finished: opens the pending undo entry when a region
    /// edit asked for one, takes region and statistics, converts them to XYZ
    /// through the image's colour space, tells the listeners and commits when
    /// the edit is over. Throws `Exception` "An unknown error occurred" /
    /// "Image probe is missing, it appears that something/someone is messing
    /// with internal data structures" when the task holds no
    /// `BasicImageProbe` (after the region was taken, before the records
    /// change). A task of neither side is ignored.
    void slowTaskFinished(ProcessingEngine::SlowTask* task) override;
    /// The side's probe was cancelled (a newer request replaced it): ends its
    /// run and shows the side's measured rectangle as requested again; the
    /// side keeps its region and colour.
    void slowTaskCancelled(ProcessingEngine::SlowTask* task) override;

private:
    struct EmptyState
    {};
    /// Only the tasks: no records, as the copy constructor starts.
    explicit ColourMapping(EmptyState);

    /// One side of the pair.
    struct Side
    {
        std::shared_ptr<ProcessingEngine::Image> image;
        ImageRect rect;
        ImageRect requestedRect;
        FileName fileName;
        int colourEntryId = -1;
        std::shared_ptr<ProcessingEngine::BasicImageProbe> probe;
        std::shared_ptr<CMImageProbeSTask> task;
        bool valid = false;
    };

    void makeTasks();
    void setRegion(bool isTarget, const ImageRect& rect, const FileName& fileName, bool makeUndo, bool final,
                   const std::shared_ptr<ProcessingEngine::Image>& image);
    void adjustRegion(bool isTarget, const ImageRect& rect, bool final);
    void clearRegion(bool isTarget);
    void setColour(bool isTarget, const Eigen::Vector3f& mean, const std::optional<Covariance>& covariance,
                   int colourEntryId, bool final);
    void setRegionColour(bool isTarget, const std::shared_ptr<ProcessingEngine::Image>& image, const ImageRect& rect,
                         const FileName& fileName, const Eigen::Vector3f& mean, const Covariance& covariance,
                         int colourEntryId, bool makeUndo, bool final);
    /// Starts the side's probe over `rect` and records it as requested; a
    /// step of an edit that goes on reads the region sampled
    /// (`dragSampleStep`), the final one reads every pixel.
    void probe(Side& side, const std::shared_ptr<ProcessingEngine::Image>& image, const ImageRect& rect,
               const FileName& fileName, bool duringEdit);
    /// Brings the published record up to date after the raw record changed;
    /// a changed side's measurement in progress is ended first.
    void updatePublishedRecord(bool sourceChanged, bool targetChanged);
    void applyWeightRule();
    void beginUndo();
    void commitUndo();
    void notifyListeners(bool sourceChanged, bool targetChanged);
    /// The same, telling a step of an edit that goes on when `step`.
    void notifyListeners(bool sourceChanged, bool targetChanged, bool step);
    void writeSide(bool isTarget, const Eigen::Vector3f& mean, const Covariance* covariance);

    std::shared_ptr<ProcessingEngine::CACColourMapping> publishedRecord;
    Side source;
    Side target;
    std::shared_ptr<ProcessingEngine::CACColourMapping> rawRecord;
    double weight = 1.0;
    std::vector<std::pair<ColourMappingListener*, int>> listeners;
    std::shared_ptr<ColourMappingUndo> pendingUndo;
    /// Carried from a region edit to the end of its probe.
    bool undoPending = false;
    bool undoFinal = false;
    /// Set while the listeners hear a step of an edit (`isChangeDuringEdit`).
    bool reportingStep = false;
};

} // namespace GUI
