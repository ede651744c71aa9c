#pragma once

#include <wx/aui/framemanager.h>

#include <vector>

/// The main frame's dock manager: the toolkit's, which keeps a dock's width
/// once it has given it one, with the width of a dock to read and to set.
/// Owned by the frame it manages; GUI thread only.
class FrameDockManager : public wxAuiManager
{
public:
    using wxAuiManager::wxAuiManager;

    /// The size across the dock at (direction, layer, row) as last laid out;
    /// 0 when no shown pane is docked there.
    int getDockSize(int direction, int layer, int row) const;
    /// The size across that a new dock there would get now: the widest best
    /// size of its shown panes with their borders, at most the share of the
    /// frame's client area the manager allows a dock; 0 when it has no shown
    /// pane.
    int getNewDockSize(int direction, int layer, int row) const;
    /// Gives the dock that size across at the next layout (`Update`);
    /// nothing when there is no such dock.
    void setDockSize(int direction, int layer, int row, int size);
    /// The shown panes of the dock at (direction, layer, row) in the order
    /// of the last layout (top to bottom, left to right); empty without
    /// that dock.
    std::vector<wxAuiPaneInfo*> getDockPanes(int direction, int layer, int row);
};
