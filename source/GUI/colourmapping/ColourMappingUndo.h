#pragma once

#include "GUI/undo/UndoStackEntry.h"

#include <memory>

namespace GUI
{

class ColourMapping;

/// The undo entry of one edit of one `ColourMapping`: a snapshot of the
/// mapping's state from before the edit and, once the edit is over, one from
/// after it. Undo and redo assign a snapshot to the live mapping, whose
/// listeners then hear the change as after an interactive edit.
///
/// The mapping opens the entry when an edit starts and commits it when the
/// edit ends (`captureAfter`, then `globalUndoStack` when it is valid). The
/// snapshots are separate mappings with their own records and idle probe
/// tasks, never listened to and changed only by `ColourMapping::assign`. The
/// live mapping is held weakly: the entry does not keep it alive.
///
/// The description names the one thing that differs between the two
/// snapshots: "Colour Mapping Weight Adjust", "Colour Mapping Source Region
/// Set" / "... Clear" / "... Adjust", "Colour Mapping Source Colour Set" /
/// "... Adjust" and the same for the target; "Colour Mapping Adjust" when
/// there is no after-snapshot, when "ignore brightness" differs, or when
/// nothing or more than one thing differs.
///
/// Operations on the live mapping (`captureAfter`, `undo`, and `redo` once
/// there is an after-state) throw `Exception` "An unknown error
/// occurred" / "Weak pointer lost" (kind `ET_UNKNOWN`) when it is gone; the
/// snapshots stay as they were. GUI thread only.
class ColourMappingUndo : public UndoStackEntry
{
public:
    /// Snapshots the mapping's current state as the before-state; the
    /// description is empty until `captureAfter`. A null mapping throws
    /// `Exception` kind `ET_NULL_POINTER` with empty details.
    explicit ColourMappingUndo(const std::shared_ptr<ColourMapping>& mapping);
    ~ColourMappingUndo() override;

    /// True when the after-state has been captured and differs from the
    /// before-state in anything that undo would restore: an entry that
    /// changes nothing never reaches the history.
    bool isValid() override;
    /// Assigns the before-state to the live mapping.
    void undo() override;
    /// Assigns the after-state to the live mapping; nothing happens before
    /// `captureAfter`.
    void redo() override;
    /// Snapshots the live mapping's current state as the after-state
    /// (replacing an earlier one) and chooses the description.
    virtual void captureAfter();

    /// The snapshots, for inspection; the after-state is empty until
    /// captured.
    std::shared_ptr<const ColourMapping> getBefore() const { return before; }
    std::shared_ptr<const ColourMapping> getAfter() const { return after; }

private:
    std::shared_ptr<ColourMapping> lockMapping() const;

    std::weak_ptr<ColourMapping> mapping;
    std::shared_ptr<ColourMapping> before;
    std::shared_ptr<ColourMapping> after;
};

} // namespace GUI
