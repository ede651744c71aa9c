#include "engine/operators/ImageProbeSTask.h"

#include "engine/operators/ImageProbe.h"
#include "engine/operators/SlowTaskScheduler.h"
#include "foundation/Exception.h"
#include "foundation/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace ProcessingEngine
{
namespace
{
/// The block before any measurement.
constexpr unsigned kFirstSide = 32;

/// trunc(sqrt(pixels)), at least 1; capped so that its square fits.
unsigned sideFor(double pixels)
{
    return std::clamp(static_cast<unsigned>(std::min(std::sqrt(std::max(pixels, 0.0)), 65535.0)), 1u, 65535u);
}

unsigned truncated(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 4294967295.0)
        return 4294967295u;
    return static_cast<unsigned>(value);
}
} // namespace

ImageProbeSTask::ImageProbeSTask(std::string name, std::string description)
    : SlowTask(std::move(name), std::move(description))
{}

ImageProbeSTask::~ImageProbeSTask()
{
    image.reset();
    probe.reset();
}

bool ImageProbeSTask::process(unsigned* doneOut, unsigned* totalOut)
{
    if (!probe || !image)
        throw Exception(ET_UNKNOWN, "ProcessingEngine::ImageProbeSTask::process called with no active task assigned");

    unsigned used = 0;
    if (row < height) {
        // Block and budget are never below one row of one pixel once sized;
        // the floor only keeps a task that was never sized from looping.
        const unsigned bandHeight = std::max(blockHeight, 1u);
        const unsigned budget = std::max(slicePixels, bandHeight);
        unsigned rows = std::min(bandHeight, height - row);
        unsigned columnBudget = budget / rows;
        unsigned cols = std::min(columnBudget, width - column);
        std::int64_t left = budget;

        while (left >= static_cast<std::int64_t>(cols) * rows) {
            probe->analyseImageRegionCumulative(image.get(), x + column, y + row, cols, rows);
            column += cols;
            used += cols * rows;
            left -= static_cast<std::int64_t>(cols) * rows;

            unsigned next = 0;
            if (column < width) {
                columnBudget -= cols;
                next = std::min(columnBudget, width - column);
            } else {
                row += rows;
                column = 0;
                if (row >= height)
                    break;
                rows = std::min(bandHeight, height - row);
                columnBudget = static_cast<unsigned>(left / rows);
                next = std::min(columnBudget, width);
            }
            next = std::max(next, 1u);
            if (left < static_cast<std::int64_t>(next) * rows)
                break;
            cols = next;
        }
    }

    done += used;
    getProgress(doneOut, totalOut);
    notifyListeners(done, total);
    return row < height;
}

void ImageProbeSTask::setSquareBlock(unsigned side)
{
    blockWidth = side;
    blockHeight = side;
    slicePixels = side * side;
}

void ImageProbeSTask::setBlockWidthFor(unsigned pixels)
{
    blockHeight = std::max(blockHeight, 1u);
    blockWidth = std::max(1u, pixels / blockHeight);
    slicePixels = blockWidth * blockHeight;
}

void ImageProbeSTask::adjustToBudget(unsigned budgetMs, unsigned elapsedMs, unsigned* doneOut, unsigned* totalOut)
{
    // A band's rows are fixed when it begins: a new block height in the
    // middle of a band would leave rows of its first blocks unread, or read
    // some twice. So the height changes only where a band begins (column 0).
    // The rate counts the pixels the probe really reads: a probe that reads
    // one pixel of every step x step square covers that much more area in a
    // slice, and a later run that reads every pixel must not start from the
    // sampled run's area rate.
    const double sampleStep = probe ? probe->getSampleStep() : 1.0;
    const double areaPerRead = sampleStep * sampleStep;
    if (elapsedMs != 0) {
        rate = static_cast<double>(blockWidth) * blockHeight / areaPerRead / elapsedMs;
        const unsigned pixels = truncated(rate * areaPerRead * budgetMs);
        if (row == 0 && column == 0)
            setSquareBlock(sideFor(pixels));
        else
            setBlockWidthFor(pixels);
    } else {
        const unsigned side = rate == 0.0 ? kFirstSide : sideFor(std::trunc(rate) * budgetMs * areaPerRead);
        if (column == 0)
            setSquareBlock(side);
        else
            setBlockWidthFor(side * side);
    }
    getProgress(doneOut, totalOut);
}

void ImageProbeSTask::adjustToBudgetFast(unsigned budgetMs, unsigned elapsedMs, unsigned* doneOut, unsigned* totalOut)
{
    adjustToBudget(budgetMs, elapsedMs, doneOut, totalOut);
}

void ImageProbeSTask::getProgress(unsigned* doneOut, unsigned* totalOut)
{
    if (doneOut)
        *doneOut = done;
    if (totalOut)
        *totalOut = total;
}

void ImageProbeSTask::cancel()
{
    done = 0;
    total = 0;
    SlowTask::cancel();
}

void ImageProbeSTask::startTask(std::shared_ptr<ImageProbe> newProbe, std::shared_ptr<Image> newImage, int newX,
                                int newY, int newWidth, int newHeight, signed char priority,
                                std::shared_ptr<SlowTaskScheduler> scheduler)
{
    if (!newProbe || !newImage)
        throw Exception(ET_NULL_POINTER, "Null pointer passed to ProcessingEngine::ImageProbeSTask::startTask");
    if (newX < 0 || newY < 0 || newWidth < 0 || newHeight < 0)
        throw Exception(ET_INVALID_PARAMETERS,
                        "Negative rectangle passed to ProcessingEngine::ImageProbeSTask::startTask");

    if (probe && row < height)
        cancel();
    if (newWidth == 0 || newHeight == 0)
        return;

    probe = std::move(newProbe);
    image = std::move(newImage);
    x = static_cast<unsigned>(newX);
    y = static_cast<unsigned>(newY);
    width = static_cast<unsigned>(newWidth);
    height = static_cast<unsigned>(newHeight);
    total = width * height;
    done = 0;
    probe->reset();
    column = 0;
    row = 0;
    if (!scheduler)
        scheduler = SlowTaskScheduler::getInstance();
    scheduler->schedule(sharedFromThis(), priority);
}

void ImageProbeSTask::endTask()
{
    if (!isFinished())
        cancel();
    probe.reset();
    image.reset();
}
} // namespace ProcessingEngine
