/*
 * Edits a source and target colour pair and keeps its two records, undo entry and listeners in
 * step. A region request only starts a probe, and its result is taken over later in
 * `slowTaskFinished`; colours with known values are written at once. Both paths then run in the
 * same order: write the raw record, derive the published one, apply the weight rule, notify. The
 * undo entry has to be opened before the first write, since it holds the state from before the
 * edit, and is committed after the listeners have been told. Whether "ignore brightness" is on is
 * not stored as a flag: it is on when the two record pointers differ.
 */
#include "GUI/colourmapping/ColourMapping.h"

#include "GUI/colourmapping/CMImageProbeSTask.h"
#include "GUI/colourmapping/ColourMappingListener.h"
#include "GUI/colourmapping/ColourMappingUndo.h"
#include "GUI/undo/BaseUndoStack.h"
#include "engine/operators/BasicImageProbe.h"
#include "foundation/Exception.h"
#include "foundation/Image.h"
#include "foundation/RGBColourSpace.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace GUI
{

namespace
{

using ProcessingEngine::CACColourMapping;

// The names and descriptions the status bar shows for the two probe tasks.
// Fixed texts for the program's whole run (the program has one language).
const char* const kSourceTaskName = "Source colour probe";
const char* const kSourceTaskDescription = "Processes source colour regions";
const char* const kTargetTaskName = "Target colour probe";
const char* const kTargetTaskDescription = "Processes target colour regions";

// The smallest step of a float at 1 (2^-23). Keeps the luminance ratio of the
// "ignore brightness" record finite for black colours.
const float kEpsilon = std::ldexp(1.0f, -23);

// Exact comparison without a tolerance: the smallest difference in a mean or covariance counts as
// a change.
bool sameDistribution(const Eigen::Vector3f& meanA, const CACColourMapping::Covariance& covarianceA,
                      const Eigen::Vector3f& meanB, const CACColourMapping::Covariance& covarianceB)
{
    return meanA == meanB && covarianceA == covarianceB;
}

} // namespace

ColourMapping::ColourMapping() : ColourMapping(EmptyState{})
{
    // Both pointers name one object, so a new mapping starts with "ignore brightness" off.
    rawRecord = std::make_shared<CACColourMapping>();
    publishedRecord = rawRecord;
}

ColourMapping::ColourMapping(EmptyState)
{
    makeTasks();
}

ColourMapping::ColourMapping(const ColourMapping& other) : ColourMapping(EmptyState{})
{
    // Both record pointers are still null here, so `assign` allocates new records instead of
    // writing into existing ones. Its notification reaches nobody, as the listener list is empty.
    assign(other);
}

ColourMapping::~ColourMapping()
{
    // An entry is popped before its listener is told, so the list no longer holds it if the
    // listener calls back. A listener registered twice is told twice, once per registration.
    while (!listeners.empty()) {
        ColourMappingListener* listener = listeners.back().first;
        listeners.pop_back();
        listener->removeEmitter(this);
    }
    // The tasks go with the mapping (leaving the scheduler if they run); the
    // links are undone all the same in case someone else still holds a task.
    for (Side* side : {&source, &target})
        if (side->task)
            side->task->removeListener(this);
    pendingUndo.reset();
}

void ColourMapping::makeTasks()
{
    source.task = std::make_shared<CMImageProbeSTask>(kSourceTaskName, kSourceTaskDescription);
    target.task = std::make_shared<CMImageProbeSTask>(kTargetTaskName, kTargetTaskDescription);
    // The tasks get a plain pointer to this mapping, which is why the destructor has to unregister
    // it.
    source.task->addListener(this);
    target.task->addListener(this);
}

// ---- Regions measured by the probe tasks

void ColourMapping::setSourceRegion(const ImageRect& rect, const FileName& fileName, bool makeUndo, bool final,
                                    const std::shared_ptr<ProcessingEngine::Image>& image)
{
    setRegion(false, rect, fileName, makeUndo, final, image);
}

void ColourMapping::setTargetRegion(const ImageRect& rect, const FileName& fileName, bool makeUndo, bool final,
                                    const std::shared_ptr<ProcessingEngine::Image>& image)
{
    setRegion(true, rect, fileName, makeUndo, final, image);
}

void ColourMapping::setRegion(bool isTarget, const ImageRect& rect, const FileName& fileName, bool makeUndo, bool final,
                              const std::shared_ptr<ProcessingEngine::Image>& image)
{
    // A request outside undo closes the edit that is still open, so that its own change does not
    // end up in that entry.
    if (!makeUndo)
        commitUndo();
    probe(isTarget ? target : source, image, rect, fileName, makeUndo && !final);
    // Set once the probe has started (it cannot finish before the next idle
    // step), so that a request that throws leaves no flags behind.
    if (makeUndo) {
        // `slowTaskFinished` reads these two flags when the measurement arrives: the first makes
        // it open the entry, the second makes it commit.
        undoPending = true;
        undoFinal = final;
    }
}

void ColourMapping::adjustSourceRegion(const ImageRect& rect, bool final)
{
    adjustRegion(false, rect, final);
}

void ColourMapping::adjustTargetRegion(const ImageRect& rect, bool final)
{
    adjustRegion(true, rect, final);
}

void ColourMapping::adjustRegion(bool isTarget, const ImageRect& rect, bool final)
{
    Side& side = isTarget ? target : source;
    if (!(isTarget ? isTargetValid() : isSourceValid()))
        throw Exception("An unknown error occurred",
                        isTarget ? "Cannot update an invalid target region" : "Cannot update an invalid source region");

    // Local copies, because `probe` takes references: the arguments stay the same even if starting
    // the probe leads to a change of the side's own members.
    const std::shared_ptr<ProcessingEngine::Image> image = side.image;
    const FileName fileName = side.fileName;
    probe(side, image, rect, fileName, !final);
    if (isTarget) {
        // The target rectangle follows the drag at once, before its probe
        // reports; the entry must see the rectangle from before the drag, or
        // undoing a move would leave the region where it was moved to.
        beginUndo();
        side.rect = rect;
    }
    undoFinal = final;
    undoPending = true;
}

unsigned ColourMapping::dragSampleStep(const ImageRect& rect)
{
    // The largest power of two that leaves at least 64 samples along the
    // region's shorter side (4096 and more in all): enough for a mean that
    // stays put from one step to the next, while a large region is read in a
    // fraction of the time.
    const double side = std::min(rect.width, rect.height);
    // A 1000 x 600 region has the shorter side 600: 300, 150 and 75 samples pass for the steps 2,
    // 4 and 8, while 37.5 fails for 16, so the result is 8. A side of 128 gives 2 and one of 127
    // gives 1. The step never exceeds 1024.
    unsigned step = 1;
    while (step < 1024 && side / (2.0 * step) >= 64.0)
        step *= 2;
    return step;
}

void ColourMapping::probe(Side& side, const std::shared_ptr<ProcessingEngine::Image>& image, const ImageRect& rect,
                          const FileName& fileName, bool duringEdit)
{
    // The probe object is made at the side's first measurement and then reused, so the sample step
    // has to be set again for each request; otherwise a final request would inherit the coarse
    // step of the drag.
    if (!side.probe)
        side.probe = std::make_shared<ProcessingEngine::BasicImageProbe>();
    side.probe->setSampleStep(duringEdit ? dragSampleStep(rect) : 1);
    side.task->startProbe(side.probe, image, rect, fileName);
    // Recorded after the start, because a request that replaces a running one can lead to
    // `slowTaskCancelled`, which puts the measured rectangle back here. In the other order the new
    // rectangle would be lost. A start that throws also leaves the old value in place.
    side.requestedRect = rect;
}

void ColourMapping::slowTaskFinished(ProcessingEngine::SlowTask* task)
{
    const bool isTarget = task == target.task.get();
    if (!isTarget && task != source.task.get())
        return;
    Side& side = isTarget ? target : source;

    // Has to come before the side's fields are overwritten below, or the entry would take the new
    // region for the old state. During a drag the entry is usually open already and this call
    // changes nothing.
    if (undoPending)
        beginUndo();

    CMImageProbeSTask& sideTask = *side.task;
    // The shared pointer keeps the probe and its statistics available after `endTask`. The cast
    // yields null for a probe of another type, which the check further down reports.
    const std::shared_ptr<ProcessingEngine::BasicImageProbe> measured =
        std::dynamic_pointer_cast<ProcessingEngine::BasicImageProbe>(sideTask.getImageProbe());
    side.image = sideTask.getImage();
    side.rect = sideTask.getRect();
    side.requestedRect = side.rect;
    side.fileName = sideTask.getFileName();
    side.valid = side.image != nullptr;
    // The run is ended before the check that may throw, so a failed measurement does not leave the
    // task active.
    sideTask.endTask();
    if (!measured || !side.image)
        throw Exception("An unknown error occurred",
                        "Image probe is missing, it appears that something/someone is messing with internal data "
                        "structures");

    // The statistics are recomputed only when the probe marks them as out of date.
    if (measured->isDirty())
        measured->calcMeanAndCovariance();
    const ProcessingEngine::BasicImageProbe::Vector3 rgbMean = measured->getMean();
    const ProcessingEngine::BasicImageProbe::Matrix3 rgbCovariance = measured->getCovariance();

    Eigen::Vector3f mean(rgbMean[0], rgbMean[1], rgbMean[2]);
    Eigen::Matrix3f covariance;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            covariance(row, column) = rgbCovariance[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // For a linear map M the mean becomes M m and the covariance M C M^T. If M merely doubled the
    // values, the mean would double and the covariance grow fourfold. Just the 3 x 3 part of the
    // colour space's matrix takes part.
    const Eigen::Matrix3f toXYZ = side.image->getColourSpace()->getRGBToXYZMatrix().topLeftCorner<3, 3>();
    const Eigen::Vector3f xyzMean = toXYZ * mean;
    const Covariance xyzCovariance = toXYZ * covariance * toXYZ.transpose();

    writeSide(isTarget, xyzMean, &xyzCovariance);
    side.valid = true;
    updatePublishedRecord(!isTarget, isTarget);
    applyWeightRule();
    // Read before the flags are cleared below, so that listeners learn whether the edit is still
    // going on.
    const bool step = undoPending && !undoFinal;
    // With "ignore brightness" on, the published target is built from the luminance of the source,
    // so a change of one side is reported as a change of both.
    if (isIgnoreBrightness())
        notifyListeners(true, true, step);
    else
        notifyListeners(!isTarget, isTarget, step);

    // The flags are cleared before the commit because the undo stack's listeners may start another
    // edit, whose flags would otherwise be wiped. After a step that is not final, flags and entry
    // stay as they are and wait for the next measurement.
    if (undoPending && undoFinal) {
        undoPending = false;
        undoFinal = false;
        commitUndo();
    }
}

void ColourMapping::slowTaskCancelled(ProcessingEngine::SlowTask* task)
{
    const bool isTarget = task == target.task.get();
    if (!isTarget && task != source.task.get())
        return;
    Side& side = isTarget ? target : source;
    // The undo flags and the pending entry are left alone, so a drag keeps its single entry when a
    // newer step replaces a running measurement.
    side.task->endTask();
    side.requestedRect = side.rect;
}

void ColourMapping::dropMeasurements()
{
    for (Side* side : {&source, &target}) {
        if (side->task && !side->task->isFinished())
            side->task->endTask();
        side->requestedRect = side->rect;
    }
    // The entry is released without `commitUndo`, so it never reaches the undo stack. Clearing the
    // flags as well keeps a later measurement from reopening the edit.
    pendingUndo.reset();
    undoPending = false;
    undoFinal = false;
}

// ---- Colours set directly

void ColourMapping::clearSourceRegion()
{
    clearRegion(false);
}

void ColourMapping::clearTargetRegion()
{
    clearRegion(true);
}

void ColourMapping::clearRegion(bool isTarget)
{
    Side& side = isTarget ? target : source;
    // The test is for an image, not for validity: a side whose colour was set directly has no
    // image and therefore stays valid.
    if (!side.image)
        return;
    // If an edit is already open, this joins its entry, and the commit at the end closes both
    // together.
    beginUndo();
    side.image.reset();
    side.fileName.reset();
    side.rect = ImageRect();
    side.valid = false;
    notifyListeners(!isTarget, isTarget);
    commitUndo();
}

void ColourMapping::setSourceColour(const Eigen::Vector3f& mean, const std::optional<Covariance>& covariance,
                                    int colourEntryId, bool final)
{
    setColour(false, mean, covariance, colourEntryId, final);
}

void ColourMapping::setTargetColour(const Eigen::Vector3f& mean, const std::optional<Covariance>& covariance,
                                    int colourEntryId, bool final)
{
    setColour(true, mean, covariance, colourEntryId, final);
}

void ColourMapping::setColour(bool isTarget, const Eigen::Vector3f& mean, const std::optional<Covariance>& covariance,
                              int colourEntryId, bool final)
{
    Side& side = isTarget ? target : source;
    beginUndo();
    // A directly set colour belongs to no region, so the side gives up its image, file name and
    // rectangle.
    if (side.image) {
        side.image.reset();
        side.fileName.reset();
        side.rect = ImageRect();
    }
    // A null covariance tells `writeSide` to keep the recorded one, so a colour given as a mean
    // alone still has a spread for the solvers.
    writeSide(isTarget, mean, covariance ? &*covariance : nullptr);
    side.valid = true;
    side.colourEntryId = colourEntryId;
    // This also ends a measurement running on this side; its late result would otherwise overwrite
    // the colour just set.
    updatePublishedRecord(!isTarget, isTarget);
    applyWeightRule();
    const bool ignore = isIgnoreBrightness();
    // A source change gives (true, ignore) and a target change (ignore, true), so both sides are
    // reported when "ignore brightness" ties them together.
    notifyListeners(isTarget ? ignore : true, isTarget ? true : ignore, !final);
    if (final)
        commitUndo();
}

void ColourMapping::setSourceRegionColour(const std::shared_ptr<ProcessingEngine::Image>& image, const ImageRect& rect,
                                          const FileName& fileName, const Eigen::Vector3f& mean,
                                          const Covariance& covariance, int colourEntryId, bool makeUndo, bool final)
{
    setRegionColour(false, image, rect, fileName, mean, covariance, colourEntryId, makeUndo, final);
}

void ColourMapping::setTargetRegionColour(const std::shared_ptr<ProcessingEngine::Image>& image, const ImageRect& rect,
                                          const FileName& fileName, const Eigen::Vector3f& mean,
                                          const Covariance& covariance, int colourEntryId, bool makeUndo, bool final)
{
    setRegionColour(true, image, rect, fileName, mean, covariance, colourEntryId, makeUndo, final);
}

void ColourMapping::setRegionColour(bool isTarget, const std::shared_ptr<ProcessingEngine::Image>& image,
                                    const ImageRect& rect, const FileName& fileName, const Eigen::Vector3f& mean,
                                    const Covariance& covariance, int colourEntryId, bool makeUndo, bool final)
{
    Side& side = isTarget ? target : source;
    // Either branch runs before the first write: the new entry must see the old state, and an
    // entry being closed must not see the new one.
    if (makeUndo)
        beginUndo();
    else
        commitUndo();
    writeSide(isTarget, mean, &covariance);
    side.image = image;
    side.rect = rect;
    side.requestedRect = rect;
    side.fileName = fileName;
    // Without an image the statistics are still written, but the side counts as invalid and the
    // weight rule puts 0 into the records.
    side.valid = image != nullptr;
    side.colourEntryId = colourEntryId;
    updatePublishedRecord(!isTarget, isTarget);
    applyWeightRule();
    const bool ignore = isIgnoreBrightness();
    notifyListeners(isTarget ? ignore : true, isTarget ? true : ignore, makeUndo && !final);
    if (makeUndo && final)
        commitUndo();
}

void ColourMapping::setWeight(bool final, double newWeight)
{
    beginUndo();
    // An incomplete pair publishes 0 while the user's weight may be 1. Passing 0 matches the
    // published value, so 1 is kept for when the pair is complete. Passing 0.5 is stored, though
    // the records go on carrying 0 until both sides are valid.
    if (!publishedRecord || newWeight != publishedRecord->weight)
        weight = newWeight;
    applyWeightRule();
    notifyListeners(true, true, !final);
    if (final)
        commitUndo();
}

void ColourMapping::setIgnoreBrightness(bool ignore, bool makeUndo)
{
    if (makeUndo)
        beginUndo();
    else
        commitUndo();
    // A separate object is what switches the state on. Switching it on again keeps the existing
    // copy, and switching it off simply returns to the raw record, which the brightness adjustment
    // never alters.
    if (ignore && publishedRecord == rawRecord)
        publishedRecord = std::make_shared<CACColourMapping>(*rawRecord);
    else if (!ignore)
        publishedRecord = rawRecord;
    // Neither side is named as changed, so measurements in progress carry on and only the derived
    // values are rebuilt.
    updatePublishedRecord(false, false);
    notifyListeners(true, true);
    if (makeUndo)
        commitUndo();
}

void ColourMapping::writeSide(bool isTarget, const Eigen::Vector3f& mean, const Covariance* covariance)
{
    // Writes the raw record only. While the published record is separate it is out of date until
    // `updatePublishedRecord` runs, so callers do that before they notify.
    if (isTarget) {
        rawRecord->targetMean = mean;
        if (covariance)
            rawRecord->targetCovariance = *covariance;
    } else {
        rawRecord->sourceMean = mean;
        if (covariance)
            rawRecord->sourceCovariance = *covariance;
    }
}

// ---- Records

void ColourMapping::updatePublishedRecord(bool sourceChanged, bool targetChanged)
{
    // A colour set directly replaces a measurement still in progress.
    if (sourceChanged && !source.task->isFinished())
        source.task->endTask();
    if (targetChanged && !target.task->isFinished())
        target.task->endTask();

    if (!publishedRecord)
        publishedRecord = rawRecord;
    // With a shared record there is nothing to derive. A separate one is rebuilt from the raw
    // values on each call, so the variance added at the end does not pile up over repeated
    // updates.
    if (publishedRecord == rawRecord)
        return;

    *publishedRecord = *rawRecord;

    // The target keeps its chromaticity and takes the source's luminance.
    const Eigen::Vector3f& targetMean = rawRecord->targetMean;
    // A target of (0.2, 0.4, 0.1) with a source luminance of 0.8 has the ratio 2 and is published
    // as about (0.4, 0.8, 0.2): x/y and z/y stay the same. The lower bound on y keeps a zero or
    // negative luminance from reaching the division.
    const float x = targetMean.x() + kEpsilon;
    const float y = std::max(targetMean.y() + kEpsilon, kEpsilon);
    const float z = targetMean.z() + kEpsilon;
    const float sourceY = rawRecord->sourceMean.y() + kEpsilon;
    const float ratio = sourceY / y;
    const Eigen::Vector3f published(ratio * x, sourceY, ratio * z);
    publishedRecord->targetMean = published;

    // A large variance along the direction in which only the brightness of
    // the target changes, (x/y, 1, z/y): the solvers then fit chromaticity
    // and leave the luminance free.
    const float reciprocal = 1.0f / published.y();
    const Eigen::Vector3f direction = published * reciprocal;
    // For a published target of (0.4, 0.8, 0.2) the direction is (0.5, 1, 0.25), which adds 25,
    // 100 and 6.25 to the variances and, for example, 50 to the covariance of X and Y.
    publishedRecord->targetCovariance += 100.0f * direction * direction.transpose();
}

void ColourMapping::applyWeightRule()
{
    // With weight 2 and one invalid side the records carry 0; once both sides are valid they carry
    // 2. The member itself is not touched, so the user's choice survives while the pair is
    // incomplete.
    const double carried = publishedRecord && source.valid && target.valid ? weight : 0.0;
    if (publishedRecord)
        publishedRecord->weight = carried;
    if (rawRecord)
        rawRecord->weight = carried;
}

void ColourMapping::assign(const ColourMapping& other)
{
    if (&other == this)
        return;

    bool sourceChanged = false;
    bool targetChanged = false;
    // Differences that the distributions and regions do not show still reach
    // the solvers (through the weights) and the list: report them as a
    // change of the side, or of both sides as the editing operations do.
    if (publishedRecord && other.publishedRecord) {
        // These comparisons need the old values, so they come before anything is copied.
        const bool both = publishedRecord->weight != other.publishedRecord->weight || weight != other.weight ||
                          isIgnoreBrightness() != other.isIgnoreBrightness();
        sourceChanged = both || source.valid != other.source.valid;
        targetChanged = both || target.valid != other.target.valid;
    }

    if (other.publishedRecord) {
        if (!publishedRecord) {
            publishedRecord = std::make_shared<CACColourMapping>(*other.publishedRecord);
        } else {
            // The contents are copied into the existing record instead of replacing the pointer,
            // so whoever holds the published record sees the new values.
            const CACColourMapping& mine = *publishedRecord;
            const CACColourMapping& theirs = *other.publishedRecord;
            if (!sameDistribution(mine.sourceMean, mine.sourceCovariance, theirs.sourceMean, theirs.sourceCovariance))
                sourceChanged = true;
            if (!sameDistribution(mine.targetMean, mine.targetCovariance, theirs.targetMean, theirs.targetCovariance))
                targetChanged = true;
            *publishedRecord = theirs;
        }
    }

    auto takeRegion = [](Side& mine, const Side& theirs) {
        // Images and file names are compared as pointers, so two separate strings with the same
        // text count as a change.
        if (mine.image == theirs.image && mine.rect == theirs.rect && mine.fileName == theirs.fileName)
            return false;
        mine.image = theirs.image;
        mine.rect = theirs.rect;
        mine.fileName = theirs.fileName;
        mine.requestedRect = theirs.rect;
        return true;
    };
    if (takeRegion(source, other.source))
        sourceChanged = true;
    if (takeRegion(target, other.target))
        targetChanged = true;

    source.colourEntryId = other.source.colourEntryId;
    target.colourEntryId = other.target.colourEntryId;

    // Runs after the published record has its new contents, because a shared state just points the
    // raw record at it. For a separate state, a raw record still shared here must first become a
    // new object; writing into it would overwrite the published values taken above.
    if (other.rawRecord == other.publishedRecord)
        rawRecord = publishedRecord;
    else if (!rawRecord || rawRecord == publishedRecord)
        rawRecord = std::make_shared<CACColourMapping>(*other.rawRecord);
    else
        *rawRecord = *other.rawRecord;

    // The weight rule is not applied: the copied records already carry the weights they had in
    // `other`, and a restored state has to match it exactly, even after a cleared region.
    weight = other.weight;
    source.valid = other.source.valid;
    target.valid = other.target.valid;

    if (sourceChanged || targetChanged)
        notifyListeners(sourceChanged, targetChanged);
}

// ---- Undo

void ColourMapping::beginUndo()
{
    // The first call of an edit decides the state to return to; later calls during the same edit
    // keep that entry.
    if (!pendingUndo)
        pendingUndo = std::make_shared<ColourMappingUndo>(sharedFromThis());
}

void ColourMapping::commitUndo()
{
    // With nothing pending this does nothing, so callers can use it to close an edit without
    // knowing whether one is open.
    if (!pendingUndo)
        return;
    // Forget the entry before the stack runs its listeners, which may start
    // the next edit.
    std::shared_ptr<ColourMappingUndo> entry = std::move(pendingUndo);
    pendingUndo.reset();
    // The state after the edit is captured before the entry is judged, and an entry that is not
    // valid is dropped instead of reaching the stack.
    entry->captureAfter();
    if (entry->isValid())
        globalUndoStack.addAction(entry);
}

// ---- Listeners

void ColourMapping::addListener(ColourMappingListener* listener, int userValue)
{
    if (!listener)
        throw Exception(ET_NULL_POINTER, "NULL pointer passed to GUI::ColourMapping::addListener");
    listener->addEmitter(this);
    listeners.emplace_back(listener, userValue);
}

bool ColourMapping::removeListener(ColourMappingListener* listener)
{
    // Searches from the back, so the newest of several registrations is found first.
    const auto found = std::find_if(listeners.rbegin(), listeners.rend(),
                                    [listener](const auto& entry) { return entry.first == listener; });
    if (found == listeners.rend())
        return false;
    listener->removeEmitter(this);
    // `erase` needs a forward iterator, and the base of a reverse iterator lies one element
    // further on; hence the step before the conversion. With three entries and a match on the
    // last, `found.base()` is the end and `std::next(found).base()` is index 2.
    listeners.erase(std::next(found).base());
    return true;
}

void ColourMapping::notifyListeners(bool sourceChanged, bool targetChanged)
{
    notifyListeners(sourceChanged, targetChanged, false);
}

void ColourMapping::notifyListeners(bool sourceChanged, bool targetChanged, bool step)
{
    // A listener may edit the mapping while it is told: the flag belongs to
    // this round, and the round before it gets its own back.
    const bool outerStep = reportingStep;
    reportingStep = step;
    // Restoring in a destructor also covers a listener that throws. If a listener makes a final
    // change during a step, the inner round reports false and the rest of the outer round reports
    // true again.
    struct Restore
    {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{reportingStep, outerStep};

    // A listener may register or leave (itself or another) while it is told;
    // the round follows the list as it was, skipping listeners gone by then.
    const std::vector<std::pair<ColourMappingListener*, int>> round = listeners;
    for (const auto& [listener, userValue] : round) {
        // Only pointer values are compared, so a listener that left and was destroyed during the
        // round is not touched. One that joined during the round is first called in the next. The
        // lambda copies the pointer under a new name because C++17 does not let it capture a
        // structured binding directly.
        const bool registered = std::any_of(listeners.begin(), listeners.end(),
                                            [l = listener](const auto& entry) { return entry.first == l; });
        if (registered)
            listener->colourMappingChanged(this, sourceChanged, targetChanged, userValue);
    }
}

} // namespace GUI
