#pragma once

#include "GUI/undo/UndoStackListener.h"

#include <wx/aui/auibar.h>
#include <wx/string.h>

#include <string>

class wxCommandEvent;

namespace GUI
{

class BaseUndoStack;
class UndoStack;

/// The dockable toolbar with the Undo and Redo tools, child of the main frame
/// for the frame's whole life.
///
/// The tools carry the Edit menu's command ids, wxID_UNDO (5007) and
/// wxID_REDO (5008). A click on a tool is handled by the toolbar itself: it
/// calls `undoLastAction` or `redoLastAction` of `globalUndoStack` and does
/// not pass the command on, so it never reaches a handler of the same id
/// further up. The main frame therefore binds wxID_UNDO and wxID_REDO once,
/// on itself, for its Edit menu and the Ctrl+Z and Ctrl+Y accelerators, and
/// must not bind them on the toolbar: one click undoes exactly one entry,
/// also while the toolbar floats in a frame of its own. An exception from an
/// entry's undo or redo leaves the click handler for the application's main
/// loop.
///
/// Once constructed the toolbar listens to `globalUndoStack` and, after every
/// change of the history, enables each tool exactly while the stack's current
/// level (the innermost open sub-stack, else the base level) can undo or redo,
/// and sets its tooltip to `makeUndoLabel` or `makeRedoLabel` followed by the
/// shortcut suffix. It leaves the stack when it is destroyed. GUI thread only.
class EditToolBar : public wxAuiToolBar, public UndoStackListener
{
public:
    /// Loads the icons "icons/22x22/undo.png" and "icons/22x22/redo.png" from
    /// the data folder; a missing icon is reported through the toolkit's log
    /// and its tool shows an empty picture but works.
    EditToolBar(wxWindow* parent, wxWindowID id);
    ~EditToolBar() override;

    /// Texts such as "Ctrl+Z", shown in parentheses after the tooltips; an
    /// empty text removes the suffix. Takes effect at the next change of the
    /// history (or `updateTools`).
    void setUndoShortcut(const std::string& shortcut);
    void setRedoShortcut(const std::string& shortcut);

    /// The translated "Undo " followed by the description of the entry that
    /// the stack's current level would undo, or the translated "Undo" when it
    /// has nothing to undo or `stack` is null. No shortcut, no ellipsis. The
    /// Edit menu takes its item text from here too.
    static std::string makeUndoLabel(const BaseUndoStack* stack);
    /// The same for Redo.
    static std::string makeRedoLabel(const BaseUndoStack* stack);

    /// Sets both tools' tooltips and enabled state from `globalUndoStack` and
    /// repaints the toolbar. The tools' labels and long help stay "Undo" and
    /// "Redo".
    void updateTools();

    void actionAdded(UndoStack* stack) override;
    void actionUndone(UndoStack* stack) override;
    void actionRedone(UndoStack* stack) override;
    void lastActionDiscarded(UndoStack* stack) override;
    void subStackPushed(UndoStack* stack) override;
    void subStackPopped(UndoStack* stack) override;

private:
    void onUndo(wxCommandEvent& event);
    void onRedo(wxCommandEvent& event);

    /// " (" + shortcut + ")" or empty.
    wxString undoShortcutSuffix;
    wxString redoShortcutSuffix;
};

} // namespace GUI
