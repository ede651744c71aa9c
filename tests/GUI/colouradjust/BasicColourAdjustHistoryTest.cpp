// Random histories of the colour-adjust panel's edits against a small model of
// what the history must do: finished and unfinished edits, undo, redo, groups
// opened and closed. After every step the panel shows what the model says, and
// undoing everything at the current level gives its start while redoing
// everything gives its end.

#include "GUI/colouradjust/BasicColourAdjustModel.h"

#include "GUI/undo/BaseUndoStack.h"
#include "GUI/undo/UndoStack.h"
#include "engine/colour/ColourAdjustController.h"
#include "support/UndoHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

using GUI::BasicColourAdjustModel;
using GUI::BasicColourAdjustRow;
using GUI::globalUndoStack;

using Values = std::array<float, GUI::BCA_ROW_COUNT>;

using TestSupport::emptyGlobalHistory;

/// What the history should hold: per open level a list of done and of undone
/// changes (each a before and after of all six values), and the edit still in
/// progress.
class ReferenceHistory
{
public:
    struct Change
    {
        Values before;
        Values after;
    };
    struct Level
    {
        std::vector<Change> done;   // oldest first
        std::vector<Change> undone; // the next to redo last
    };

    ReferenceHistory()
    {
        for (int row = 0; row < GUI::BCA_ROW_COUNT; ++row)
            values[row] = BasicColourAdjustModel::getRowRange(static_cast<BasicColourAdjustRow>(row)).start;
    }

    void edit(int row, float value, bool final)
    {
        const auto& range = BasicColourAdjustModel::getRowRange(static_cast<BasicColourAdjustRow>(row));
        value = std::clamp(value, range.valueMin, range.valueMax);
        if (value != values[row]) {
            if (!pending)
                pending = Change{values, values};
            values[row] = value;
            pending->after = values;
        }
        if (final)
            finish();
    }

    bool undo()
    {
        finish();
        Level& level = levels.back();
        if (level.done.empty())
            return false;
        values = level.done.back().before;
        level.undone.push_back(level.done.back());
        level.done.pop_back();
        return true;
    }

    bool redo()
    {
        finish();
        Level& level = levels.back();
        if (level.undone.empty())
            return false;
        values = level.undone.back().after;
        level.done.push_back(level.undone.back());
        level.undone.pop_back();
        return true;
    }

    void open()
    {
        finish();
        levels.emplace_back();
    }

    bool close()
    {
        if (levels.size() == 1)
            return false;
        finish();
        const Level closed = levels.back();
        levels.pop_back();
        // The group is one change from before its first to after its last
        // done change; what was undone inside it is gone.
        if (!closed.done.empty())
            add({closed.done.front().before, closed.done.back().after});
        return true;
    }

    bool hasPending() const { return pending.has_value(); }
    const Values& current() const { return values; }
    const Level& level() const { return levels.back(); }
    std::size_t depth() const { return levels.size(); }

    /// What undoing everything at the current level gives.
    Values start() const { return level().done.empty() ? values : level().done.front().before; }
    /// What redoing everything at the current level gives.
    Values end() const { return level().undone.empty() ? values : level().undone.front().after; }

private:
    void finish()
    {
        if (pending && pending->before != pending->after)
            add(*pending);
        pending.reset();
    }
    void add(const Change& change)
    {
        levels.back().done.push_back(change);
        levels.back().undone.clear();
    }

    Values values{};
    std::optional<Change> pending;
    std::vector<Level> levels{1};
};

Values shown(const BasicColourAdjustModel& model)
{
    Values values{};
    for (int row = 0; row < GUI::BCA_ROW_COUNT; ++row)
        values[row] = model.getValue(static_cast<BasicColourAdjustRow>(row));
    return values;
}

std::string describe(const Values& values)
{
    std::ostringstream text;
    for (float value : values)
        text << value << ' ';
    return text.str();
}

// A few values per row, the start among them so that edits often change
// nothing, one beyond the range so that the clamp takes part. The hue values
// survive the trip through the controller's radians exactly.
const std::vector<float> kRowValues[GUI::BCA_ROW_COUNT] = {
    {-0.5f, 0.0f, 0.25f, 1.5f},    {0.5f, 1.0f, 2.0f},    {1.0f, 1.5f, 3.0f}, {0.0f, 1.0f, 2.0f},
    {0.0f, 45.0f, -90.0f, 180.0f}, {-50.0f, 0.0f, 100.0f}};

/// Runs one random sequence; returns false (after reporting) at the first
/// difference from the reference.
bool runSequence(unsigned seed, int steps)
{
    std::mt19937 random(seed);
    auto controller = std::make_shared<ProcessingEngine::ColourAdjustController>();
    BasicColourAdjustModel model;
    model.setColourAdjustController(controller);
    ReferenceHistory reference;
    std::string history;

    auto agrees = [&](const std::string& when) {
        const Values actual = shown(model);
        if (actual == reference.current())
            return true;
        ADD_FAILURE() << "seed " << seed << ", " << when << " after:" << history
                      << "\n  panel:     " << describe(actual) << "\n  reference: " << describe(reference.current());
        return false;
    };
    auto counts = [&]() {
        if (globalUndoStack.getUndoCount() == reference.level().done.size() &&
            globalUndoStack.getRedoCount() == reference.level().undone.size())
            return true;
        ADD_FAILURE() << "seed " << seed << ", counts after:" << history << "\n  stack "
                      << globalUndoStack.getUndoCount() << "/" << globalUndoStack.getRedoCount() << ", reference "
                      << reference.level().done.size() << "/" << reference.level().undone.size();
        return false;
    };

    for (int step = 0; step < steps; ++step) {
        const int pick = std::uniform_int_distribution<int>(0, 99)(random);
        if (pick < 55) {
            const int row = std::uniform_int_distribution<int>(0, GUI::BCA_ROW_COUNT - 1)(random);
            const std::vector<float>& choices = kRowValues[row];
            const float value = choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
            const bool final = pick < 30;
            history += std::string(final ? " edit " : " drag ") + std::to_string(row) + "=" + std::to_string(value);
            model.setValue(static_cast<BasicColourAdjustRow>(row), true, value, final);
            reference.edit(row, value, final);
        } else if (pick < 75) {
            history += " undo";
            const bool done = globalUndoStack.undoLastAction();
            if (done != reference.undo()) {
                ADD_FAILURE() << "seed " << seed << ", undo answered " << done << " after:" << history;
                return false;
            }
        } else if (pick < 90) {
            history += " redo";
            const bool done = globalUndoStack.redoLastAction();
            if (done != reference.redo()) {
                ADD_FAILURE() << "seed " << seed << ", redo answered " << done << " after:" << history;
                return false;
            }
        } else if (pick < 95 && reference.depth() < 4) {
            history += " open";
            globalUndoStack.pushSubStack(std::make_shared<GUI::UndoStack>("Group"));
            reference.open();
        } else {
            history += " close";
            const bool done = globalUndoStack.popSubStack();
            if (done != reference.close()) {
                ADD_FAILURE() << "seed " << seed << ", close answered " << done << " after:" << history;
                return false;
            }
        }

        if (!agrees("the step") || (!reference.hasPending() && !counts()))
            return false;
        if (reference.hasPending())
            continue; // walking the history would finish the edit: the next step decides

        // Walk the current level to both of its ends and back, without
        // touching the reference.
        const std::size_t toUndo = globalUndoStack.getUndoCount();
        const std::size_t toRedo = globalUndoStack.getRedoCount();
        for (std::size_t i = 0; i < toUndo; ++i)
            globalUndoStack.undoLastAction();
        if (shown(model) != reference.start()) {
            ADD_FAILURE() << "seed " << seed << ", undoing everything after:" << history
                          << "\n  panel: " << describe(shown(model)) << "\n  start: " << describe(reference.start());
            return false;
        }
        for (std::size_t i = 0; i < toUndo + toRedo; ++i)
            globalUndoStack.redoLastAction();
        if (shown(model) != reference.end()) {
            ADD_FAILURE() << "seed " << seed << ", redoing everything after:" << history
                          << "\n  panel: " << describe(shown(model)) << "\n  end:   " << describe(reference.end());
            return false;
        }
        for (std::size_t i = 0; i < toRedo; ++i)
            globalUndoStack.undoLastAction();
        if (!agrees("walking back") || !counts())
            return false;
    }
    return true;
}

TEST(BasicColourAdjustHistory, RandomSequencesAlwaysUndoToTheStartAndRedoToTheEnd)
{
    constexpr unsigned kSequences = 2000;
    constexpr int kSteps = 40;
    for (unsigned seed = 1; seed <= kSequences; ++seed) {
        emptyGlobalHistory();
        const bool passed = runSequence(seed, kSteps);
        emptyGlobalHistory();
        ASSERT_TRUE(passed) << "first failing seed " << seed;
    }
}

} // namespace
