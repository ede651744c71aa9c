/*
 * Keeps the rows in a plain vector and answers the row list interface from it, so callers of the
 * control can run without a window. Adding, inserting, removing and updating a row first write a
 * text entry to the log, then change the rows, then tell the listeners, which therefore find the
 * new state when they ask back. The modified and select calls send a report without touching rows
 * or log.
 */
#pragma once

// A window-free stand-in for the colour-mapping list control: rows, image and
// update listeners, with the control's reports, for the tests of the region
// picking layer and of the list's undo entries.

#include "GUI/colourmapping/CMLCUpdateListener.h"
#include "GUI/colourmapping/ColourMappingListModelNode.h"
#include "GUI/colourmapping/ColourMappingRowList.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ColourMappingTestSupport
{

class RowListDouble : public GUI::ColourMappingRowList
{
public:
    int addColourMapping(const std::shared_ptr<GUI::ColourMapping>& mapping, bool makeUndo) override
    {
        log.push_back(std::string("add") + (makeUndo ? " undo" : ""));
        rows.push_back(std::make_shared<GUI::ColourMappingListModelNode>(mapping));
        const int row = static_cast<int>(rows.size()) - 1;
        // The loop runs over a copy, so a callback may add or remove listeners without
        // invalidating it. A listener removed during the round is still called and must outlive
        // it.
        for (auto* listener : std::vector<GUI::CMLCUpdateListener*>(listeners))
            listener->colourMappingAdded(this, mapping, row);
        return row;
    }
    int insertColourMapping(const std::shared_ptr<GUI::ColourMapping>& mapping, int row) override
    {
        log.push_back("insert " + std::to_string(row));
        // With 2 rows, a request for row 5 becomes 2 and appends. The log keeps the 5; listeners
        // and caller get 2. A negative row is not raised to 0.
        row = std::min(row, static_cast<int>(rows.size()));
        rows.insert(rows.begin() + row, std::make_shared<GUI::ColourMappingListModelNode>(mapping));
        for (auto* listener : std::vector<GUI::CMLCUpdateListener*>(listeners))
            listener->colourMappingAdded(this, mapping, row);
        return row;
    }
    void removeColourMapping(int row, bool makeUndo) override
    {
        log.push_back("remove " + std::to_string(row) + (makeUndo ? " undo" : ""));
        // The row must exist. Listeners get its old index, which by then belongs to the row that
        // followed.
        rows.erase(rows.begin() + row);
        for (auto* listener : std::vector<GUI::CMLCUpdateListener*>(listeners))
            listener->colourMappingRemoved(this, row);
    }
    std::shared_ptr<GUI::ColourMappingListModelNode> getColourMapping(int row) override
    {
        return row >= 0 && row < static_cast<int>(rows.size()) ? rows[row] : nullptr;
    }
    int getRowCount() const override { return static_cast<int>(rows.size()); }
    void updateColourMapping(const std::shared_ptr<GUI::ColourMappingListModelNode>& node, int row) override
    {
        log.push_back("update " + std::to_string(row));
        // The log entry is already written here, so an ignored update still shows in it.
        if (row < 0 || row >= static_cast<int>(rows.size()) || !node)
            return;
        rows[row] = node;
        for (auto* listener : std::vector<GUI::CMLCUpdateListener*>(listeners))
            listener->colourMappingModified(this, node->mapping, row);
    }
    const std::shared_ptr<ProcessingEngine::Image>& getImage() const override { return image; }
    void addUpdateListener(GUI::CMLCUpdateListener* listener) override { listeners.push_back(listener); }
    bool removeUpdateListener(GUI::CMLCUpdateListener* listener) override
    {
        auto it = std::find(listeners.begin(), listeners.end(), listener);
        if (it == listeners.end())
            return false;
        listeners.erase(it);
        return true;
    }

    /// What the control reports when a listed mapping changed.
    void modified(int row)
    {
        for (auto* listener : std::vector<GUI::CMLCUpdateListener*>(listeners))
            listener->colourMappingModified(this, rows[row]->mapping, row);
    }
    void select(int row)
    {
        for (auto* listener : std::vector<GUI::CMLCUpdateListener*>(listeners))
            listener->selectionChanged(this, row);
    }

    std::vector<std::shared_ptr<GUI::ColourMappingListModelNode>> rows;
    std::shared_ptr<ProcessingEngine::Image> image;
    // Not owned. A listener added twice is called twice, and one removal takes out its first
    // entry.
    std::vector<GUI::CMLCUpdateListener*> listeners;
    std::vector<std::string> log;
};

} // namespace ColourMappingTestSupport
