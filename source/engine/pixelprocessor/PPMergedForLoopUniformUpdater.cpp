#include "engine/pixelprocessor/PPMergedForLoopUniformUpdater.h"

#include "engine/types/PPDataTypes.h"
#include "engine/pixelprocessor/PPForLoopIterationsCalculator.h"
#include "engine/pixelprocessor/PixelProcessorException.h"

#include <cstring>
#include <vector>

namespace ProcessingEngine
{
PPMergedForLoopUniformUpdater::PPMergedForLoopUniformUpdater(
    const std::shared_ptr<PPForLoopIterationsCalculator>& outer,
    const std::shared_ptr<PPForLoopIterationsCalculator>& inner)
    : outer(outer), inner(inner)
{}

bool PPMergedForLoopUniformUpdater::update(PPExtraUniformParameterGPU& table, bool force)
{
    std::array<int, 6> next{};
    next[2] = outer->calculate(next[0], next[1]);
    next[5] = inner->calculate(next[3], next[4]);
    // A loop that runs no time is a count like any other: the merged loop
    // then runs no time either. Only a count that cannot be known refuses.
    if (next[2] < 0 || next[5] < 0)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR,
                                      "Could not calculate the number of loops, optimization impossible.");
    if (static_cast<long long>(next[2]) * next[5] > kMaxMergedIterations)
        throw PixelProcessorException(PPE_UNKNOWN_ERROR, "Number of loops exceeded, optimization impossible");
    if (!force && next == values)
        return false;
    values = next;
    const int count = values[2] * values[5];
    if (count == 0)
        return true;
    // Two values per entry in the table's element type; entries past the
    // count keep what they held.
    const bool floats = table.getElementType() == PPET_FLOAT;
    std::vector<uint8_t> data(static_cast<std::size_t>(count) * 2 * 4);
    int k = 0;
    for (int i = 0; i < values[2]; ++i) {
        for (int j = 0; j < values[5]; ++j) {
            const int pair[2] = {values[0] + i * values[1], values[3] + j * values[4]};
            for (int c = 0; c < 2; ++c) {
                if (floats) {
                    const auto v = static_cast<float>(pair[c]);
                    std::memcpy(data.data() + (k * 2 + c) * 4, &v, 4);
                } else {
                    std::memcpy(data.data() + (k * 2 + c) * 4, &pair[c], 4);
                }
            }
            ++k;
        }
    }
    table.setValues(data.data(), 0, count);
    return true;
}

PPMergedForLoopNumIterationsUniformUpdater::PPMergedForLoopNumIterationsUniformUpdater(
    const std::shared_ptr<PPMergedForLoopUniformUpdater>& table)
    : table(table)
{}

bool PPMergedForLoopNumIterationsUniformUpdater::update(PPExtraUniformParameterGPU& count, bool)
{
    const int value = table->getIterationCount();
    int current = 0;
    std::memcpy(&current, count.getValue(0), sizeof current);
    // A fresh uniform holds 0 already, yet it has never been sent: the first
    // value always counts as a change.
    if (current == value && sent)
        return false;
    count.setAll(&value);
    sent = true;
    return true;
}
} // namespace ProcessingEngine
