#pragma once

#include "engine/pixelprocessor/PPExtraUniformParameterGPU.h"

#include <array>
#include <memory>

namespace ProcessingEngine
{
class PPForLoopIterationsCalculator;

/// Keeps the counter-pair table of a merged loop nest current: entry k of the
/// extra uniform (a 2-component vector array of `kMaxMergedIterations`
/// entries) holds the (outer, inner) loop values of the k-th run of the
/// nest's body, recomputed from the two loops' calculators with the current
/// uniform values. Held by shared pointer by the table uniform and by the
/// iteration-count updater. GUI thread only.
///
/// `update` throws `PixelProcessorException` `PPE_UNKNOWN_ERROR` "Could not
/// calculate the number of loops, optimization impossible." when a count
/// cannot be worked out, and "Number of loops exceeded, optimization
/// impossible" when the nest runs more than `kMaxMergedIterations` times; the
/// table is unchanged then.
class PPMergedForLoopUniformUpdater : public PPExtraUniformParameterGPUUpdater
{
public:
    static constexpr int kMaxMergedIterations = 60;

    PPMergedForLoopUniformUpdater(const std::shared_ptr<PPForLoopIterationsCalculator>& outer,
                                  const std::shared_ptr<PPForLoopIterationsCalculator>& inner);

    /// Recomputes the table; false when nothing changed and `force` is false.
    bool update(PPExtraUniformParameterGPU& table, bool force) override;

    /// Outer count times inner count as last stored (0 before the first
    /// update).
    int getIterationCount() const { return values[2] * values[5]; }

private:
    std::shared_ptr<PPForLoopIterationsCalculator> outer;
    std::shared_ptr<PPForLoopIterationsCalculator> inner;
    // Outer start, step, count, inner start, step, count.
    std::array<int, 6> values{};
};

/// Keeps the iteration count of a merged nest (a scalar int extra uniform)
/// equal to what the pair table's updater last stored.
class PPMergedForLoopNumIterationsUniformUpdater : public PPExtraUniformParameterGPUUpdater
{
public:
    explicit PPMergedForLoopNumIterationsUniformUpdater(const std::shared_ptr<PPMergedForLoopUniformUpdater>& table);

    /// False when the uniform already holds the count (`force` has no
    /// effect: an equal value needs no new source).
    bool update(PPExtraUniformParameterGPU& count, bool force) override;

private:
    std::shared_ptr<PPMergedForLoopUniformUpdater> table;
    bool sent = false;
};
} // namespace ProcessingEngine
