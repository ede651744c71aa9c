/*
 * Reads and changes the sizes of docks, each addressed by direction, layer and row. Existing docks
 * are looked up in `m_docks`, while the size of a dock still to be made is worked out from the
 * matching entries in `m_panes`.
 */
#include "app/FrameDockManager.h"

#include <wx/aui/dockart.h>

#include <algorithm>

namespace
{

bool isDock(const wxAuiDockInfo& dock, int direction, int layer, int row)
{
    return dock.dock_direction == direction && dock.dock_layer == layer && dock.dock_row == row;
}

} // namespace

int FrameDockManager::getDockSize(int direction, int layer, int row) const
{
    // A dock without panes is passed over, so 0 means that no occupied dock matches.
    for (size_t i = 0; i < m_docks.GetCount(); ++i)
        if (isDock(m_docks[i], direction, layer, row) && !m_docks[i].panes.IsEmpty())
            return m_docks[i].size;
    return 0;
}

int FrameDockManager::getNewDockSize(int direction, int layer, int row) const
{
    // As the manager sizes a dock it makes: the widest best size (else the
    // minimum), the pane border on both sides, at most its share of the frame.
    const bool across = direction == wxAUI_DOCK_TOP || direction == wxAUI_DOCK_BOTTOM;
    int size = 0;
    int least = 0;
    bool border = false;
    for (size_t i = 0; i < m_panes.GetCount(); ++i) {
        const wxAuiPaneInfo& pane = m_panes[i];
        if (!pane.IsShown() || !pane.IsDocked() || pane.dock_direction != direction || pane.dock_layer != layer ||
            pane.dock_row != row)
            continue;
        wxSize wanted = pane.best_size;
        // `wxDefaultSize` is (-1, -1), and only that exact pair falls through to the next source;
        // a lone -1 simply loses to 0 in the maximum below.
        if (wanted == wxDefaultSize)
            wanted = pane.min_size;
        if (wanted == wxDefaultSize && pane.window)
            wanted = pane.window->GetSize();
        size = std::max(size, across ? wanted.y : wanted.x);
        if (pane.min_size != wxDefaultSize)
            least = std::max(least, across ? pane.min_size.y : pane.min_size.x);
        border = border || pane.HasBorder();
    }
    if (size == 0)
        return 0;
    const int borders = border && m_art ? 2 * m_art->GetMetric(wxAUI_DOCKART_PANE_BORDER_SIZE) : 0;
    const wxSize client = m_frame ? m_frame->GetClientSize() : wxSize();
    const int share = static_cast<int>((across ? m_dockConstraintY * client.y : m_dockConstraintX * client.x));
    // The minimum wins over the share: with size 300, borders 2, share 280 and least 290, the
    // result is max(280, 292) = 292.
    return std::max(std::min(size + borders, share), least + borders);
}

void FrameDockManager::setDockSize(int direction, int layer, int row, int size)
{
    // Only stores the size in each matching dock; no layout is run here.
    for (size_t i = 0; i < m_docks.GetCount(); ++i)
        if (isDock(m_docks[i], direction, layer, row))
            m_docks[i].size = size;
}

std::vector<wxAuiPaneInfo*> FrameDockManager::getDockPanes(int direction, int layer, int row)
{
    // The pointers lead to the manager's own pane records, so edits through them reach the layout
    // data, and they should not be kept once panes are added or removed.
    std::vector<wxAuiPaneInfo*> panes;
    for (size_t i = 0; i < m_docks.GetCount(); ++i)
        if (isDock(m_docks[i], direction, layer, row))
            for (size_t j = 0; j < m_docks[i].panes.GetCount(); ++j)
                if (m_docks[i].panes[j]->IsShown())
                    panes.push_back(m_docks[i].panes[j]);
    return panes;
}
