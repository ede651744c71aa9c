#include "GUI/undo/wx/EditToolBar.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/undo/BaseUndoStack.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/intl.h>

namespace GUI
{

namespace
{
const int kUndoToolId = wxID_UNDO; // 5007, the Edit menu's Undo
const int kRedoToolId = wxID_REDO; // 5008, the Edit menu's Redo

wxString shortcutSuffix(const std::string& shortcut)
{
    return shortcut.empty() ? wxString() : wxString(" (") + wxString(shortcut) + ")";
}
} // namespace

EditToolBar::EditToolBar(wxWindow* parent, wxWindowID id)
    : wxAuiToolBar(parent, id, wxDefaultPosition, wxDefaultSize, wxAUI_TB_DEFAULT_STYLE)
{
    AddTool(kUndoToolId, _("Undo"), loadDataBitmap("icons/22x22/undo.png", wxSize(22, 22)), wxNullBitmap, wxITEM_NORMAL,
            _("Undo"), _("Undo"), nullptr);
    AddTool(kRedoToolId, _("Redo"), loadDataBitmap("icons/22x22/redo.png", wxSize(22, 22)), wxNullBitmap, wxITEM_NORMAL,
            _("Redo"), _("Redo"), nullptr);
    Realize();

    Bind(wxEVT_TOOL, &EditToolBar::onUndo, this, kUndoToolId);
    Bind(wxEVT_TOOL, &EditToolBar::onRedo, this, kRedoToolId);
    globalUndoStack.addListener(this);

    CentreOnParent(wxBOTH);
    updateTools();
}

// The listener base is destroyed before the toolbar's window parts, so the
// stack can no longer call into a half-destroyed toolbar.
EditToolBar::~EditToolBar() = default;

void EditToolBar::setUndoShortcut(const std::string& shortcut)
{
    undoShortcutSuffix = shortcutSuffix(shortcut);
}

void EditToolBar::setRedoShortcut(const std::string& shortcut)
{
    redoShortcutSuffix = shortcutSuffix(shortcut);
}

std::string EditToolBar::makeUndoLabel(const BaseUndoStack* stack)
{
    if (stack && stack->canUndoCurrent())
        return (_("Undo ") + wxString(stack->getUndoDescription())).ToStdString();
    return _("Undo").ToStdString();
}

std::string EditToolBar::makeRedoLabel(const BaseUndoStack* stack)
{
    if (stack && stack->canRedoCurrent())
        return (_("Redo ") + wxString(stack->getRedoDescription())).ToStdString();
    return _("Redo").ToStdString();
}

void EditToolBar::updateTools()
{
    SetToolShortHelp(kUndoToolId, wxString(makeUndoLabel(&globalUndoStack)) + undoShortcutSuffix);
    EnableTool(kUndoToolId, globalUndoStack.canUndoCurrent());
    SetToolShortHelp(kRedoToolId, wxString(makeRedoLabel(&globalUndoStack)) + redoShortcutSuffix);
    EnableTool(kRedoToolId, globalUndoStack.canRedoCurrent());
    Refresh();
}

void EditToolBar::actionAdded(UndoStack*)
{
    updateTools();
}

void EditToolBar::actionUndone(UndoStack*)
{
    updateTools();
}

void EditToolBar::actionRedone(UndoStack*)
{
    updateTools();
}

void EditToolBar::lastActionDiscarded(UndoStack*)
{
    updateTools();
}

void EditToolBar::subStackPushed(UndoStack*)
{
    updateTools();
}

void EditToolBar::subStackPopped(UndoStack*)
{
    updateTools();
}

// Not skipped: the command ends here, so a handler of the same id further up
// (the main frame's Undo) does not run a second time for this click.
void EditToolBar::onUndo(wxCommandEvent&)
{
    globalUndoStack.undoLastAction();
}

void EditToolBar::onRedo(wxCommandEvent&)
{
    globalUndoStack.redoLastAction();
}

} // namespace GUI
