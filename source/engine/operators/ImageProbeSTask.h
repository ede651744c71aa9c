#pragma once

#include "engine/operators/SlowTask.h"

#include <memory>
#include <string>

namespace ProcessingEngine
{
class Image;
class ImageProbe;
class SlowTaskScheduler;

/// Runs an `ImageProbe` over a rectangle of an image as a slow task: each
/// idle-time slice analyses one budget-sized share of the rectangle, block by
/// block, and the task's listeners hear the progress (in pixels) and the end.
/// Held by shared pointer; subclasses (the colour-mapping editor's task)
/// replace `endTask` and add operations of their own.
///
/// The rectangle is walked in bands of rows, from its first row (rows counted
/// as the image stores them). A band is as high as the block was when the
/// band began; blocks run along it from column 0 and the next band begins
/// when it is complete. Block sizes follow the measured rate (pixels per
/// millisecond) so that a slice takes about the budget: a run's first block
/// is square (32 x 32 before anything was measured), later blocks are as wide
/// as the budget allows at the band's height. The height changes only where a
/// band begins, so every pixel of the rectangle is analysed exactly once.
///
/// After a run ends (finished or cancelled) the probe and the image stay
/// assigned, so the listener that hears the end can read the probe;
/// `endTask` releases them. The measured rate carries over to the next run.
/// GUI thread only.
class ImageProbeSTask : public SlowTask
{
public:
    /// An idle task: no probe, no image, every count 0.
    ImageProbeSTask(std::string name, std::string description);
    /// Drops the image, then the probe.
    ~ImageProbeSTask() override;

    /// Analyses the next share of the rectangle: it finishes the current
    /// band as far as the slice's pixel budget allows, then starts further
    /// bands while the budget left holds another block. Tells the listeners
    /// (progress, or finished once every pixel is done) and returns false once
    /// the rectangle is complete. Throws `Exception` kind `ET_UNKNOWN`
    /// "ProcessingEngine::ImageProbeSTask::process called with no active task
    /// assigned" without a probe or image; the probe's failures pass through
    /// (the blocks read before them stay in the probe and in the position,
    /// but not in the done count).
    bool process(unsigned* done, unsigned* total) override;
    /// Sizes the next blocks for `budgetMs`: from the rate the last block
    /// showed when elapsedMs is above 0, otherwise from the rate measured
    /// before (32 x 32 when there is none). Square at the start of a run
    /// (with elapsedMs 0 also where a later band begins); in the middle of a
    /// band only the width changes.
    void adjustToBudget(unsigned budgetMs, unsigned elapsedMs, unsigned* done, unsigned* total) override;
    /// Exactly `adjustToBudget`.
    void adjustToBudgetFast(unsigned budgetMs, unsigned elapsedMs, unsigned* done, unsigned* total) override;
    void getProgress(unsigned* done, unsigned* total) override;
    /// Zeroes the progress (the task then counts as finished), then removes a
    /// scheduled task from its scheduler.
    void cancel() override;

    /// Starts a run over (x, y, width, height) of `image`, scheduled with
    /// `priority` on `scheduler` (the program-wide scheduler when empty). An
    /// unfinished earlier run is cancelled first. With width or height 0
    /// nothing more happens. Otherwise the probe is reset and the task
    /// scheduled. Throws `Exception` kind `ET_NULL_POINTER` "Null pointer
    /// passed to ProcessingEngine::ImageProbeSTask::startTask" for an empty
    /// probe or image, and kind `ET_INVALID_PARAMETERS` "Negative rectangle
    /// passed to ProcessingEngine::ImageProbeSTask::startTask" for a negative
    /// position or size; the task is then unchanged. A rectangle outside the
    /// image fails later, in the first slice.
    virtual void startTask(std::shared_ptr<ImageProbe> probe, std::shared_ptr<Image> image, int x, int y, int width,
                           int height, signed char priority, std::shared_ptr<SlowTaskScheduler> scheduler);
    /// Cancels an unfinished run, then releases the probe and the image.
    virtual void endTask();

    const std::shared_ptr<ImageProbe>& getImageProbe() const { return probe; }
    const std::shared_ptr<Image>& getImage() const { return image; }

private:
    void setSquareBlock(unsigned side);
    /// Keeps the block height and makes the block as wide as `pixels` allows
    /// (at least 1).
    void setBlockWidthFor(unsigned pixels);

    std::shared_ptr<ImageProbe> probe;
    std::shared_ptr<Image> image;
    unsigned x = 0;
    unsigned y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned done = 0;
    unsigned total = 0;
    unsigned blockWidth = 0;
    unsigned blockHeight = 0;
    /// Where the next block starts, relative to the rectangle: `row` is the
    /// top of the current band, `column` runs along it.
    unsigned column = 0;
    unsigned row = 0;
    /// Pixels read per millisecond (the probe's samples), as last measured; 0
    /// until then.
    double rate = 0.0;
    /// How many pixels one slice may analyse.
    unsigned slicePixels = 0;
};
} // namespace ProcessingEngine
