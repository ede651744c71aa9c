#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace GUI
{

class BaseUndoStack;
class UndoStack;
class UndoStackEntry;
class WizardUndoSession;

/// The undo groups of one visit of the wizard's colour-correction page: an
/// outer group that holds the adding of the page's mapping and an inner one
/// that holds every edit made while the page is shown, so a visit becomes
/// one entry of the wizard's run, and a visit that only added the mapping
/// can be taken back whole.
///
/// Each group is a `WizardUndoSession`, so the session knows whether its own
/// groups are still open: when the main window closes every group for a
/// save, an open or a close (and the wizard then collects again in its own),
/// leaving the page closes nothing that is not the page's.
///
/// The base stack outlives the session. GUI thread only.
class ColourPageUndoSession
{
public:
    explicit ColourPageUndoSession(BaseUndoStack& base);
    ~ColourPageUndoSession();

    ColourPageUndoSession(const ColourPageUndoSession&) = delete;
    ColourPageUndoSession& operator=(const ColourPageUndoSession&) = delete;

    /// The page is shown: opens the outer group named `name`, calls
    /// `addMapping` (which returns whether it added and recorded the page's
    /// mapping; may be empty) and opens the inner group. A visit still open
    /// is left first.
    void enter(const std::string& name, const std::function<bool()>& addMapping);

    /// The page is left: closes the visit's groups that are still open,
    /// inner first, keeping what they hold. With `takeBackUnusedMapping`,
    /// an adding of the mapping after which nothing was recorded is then
    /// undone. Returns whether it was.
    bool leave(bool takeBackUnusedMapping);

    /// Undoes the adding of the page's mapping when it is still the newest
    /// entry seen from the current level (nothing was recorded after it, in
    /// this visit or an earlier one). Returns whether it did; the adding is
    /// forgotten either way once it is undone.
    bool takeBackUnusedMapping();

    /// Undoes the page's visits, newest first, while one of them is the
    /// newest entry of the current level, down to the visit that added the
    /// mapping: the mapping goes with every edit of it. Returns whether that
    /// visit was undone; false when anything else lies on top of the visits
    /// (which then stay, except those above it that were undone).
    bool takeBackVisits();

    /// Whether a visit's outer group is open (from `enter` until it is closed
    /// by `leave` or by anyone else).
    bool isOpen() const;

private:
    BaseUndoStack& base;
    std::unique_ptr<WizardUndoSession> outer;
    std::unique_ptr<WizardUndoSession> inner;
    /// The recorded adding of the page's mapping, while it may be taken back.
    std::weak_ptr<UndoStackEntry> addEntry;
    /// The visits that became entries of the level around them, oldest
    /// first, and the one that added the mapping.
    std::vector<std::weak_ptr<UndoStack>> visits;
    std::weak_ptr<UndoStack> addVisit;
    /// The name of the visit that added the mapping.
    std::string addVisitName;
};

} // namespace GUI
