/*
 * Stores the list's rows and serves them to the toolkit as cells, with two separate ways of
 * announcing a change. The row helpers alter `rows` first and then call the base class, so the
 * toolkit reads the new state when it is told. The item functions first report to every view's
 * listeners, then pass the same notification to the base class. `clearRows` joins the two: it ends
 * in `Cleared`, which reports to the views before it resets the toolkit's row count.
 */
#include "GUI/colourmapping/wx/ColourMappingListModel.h"

#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingListModelNode.h"
#include "foundation/Exception.h"

#include <algorithm>

namespace GUI
{

wxString ColourMappingListModel::GetColumnType(unsigned int column) const
{
    return wxString(ColourMappingListModelNode::GetColumnType(column));
}

void ColourMappingListModel::GetValueByRow(wxVariant& variant, unsigned int row, unsigned int column) const
{
    if (row >= rows.size())
        throw Exception(ET_INVALID_PARAMETERS, "invalid row index in GUI::ColourMappingListModel::GetValueByRow");
    const std::shared_ptr<ColourMapping>& mapping = rows[row]->mapping;
    switch (column) {
    case 0:
        // The variant carries a plain pointer that owns nothing; the row's shared pointer is what
        // keeps the mapping alive.
        variant = static_cast<void*>(mapping.get());
        break;
    case 1: {
        double weight = 0.0;
        if (mapping && mapping->getPublishedCACColourMapping())
            weight = mapping->getPublishedCACColourMapping()->weight;
        variant = weight;
        break;
    }
    default:
        throw Exception(ET_INVALID_PARAMETERS, "invalid col index in GUI::ColourMappingListModel::GetValueByRow");
    }
}

bool ColourMappingListModel::SetValueByRow(const wxVariant& variant, unsigned int row, unsigned int column)
{
    if (row >= rows.size())
        return false;
    // The variant's type has to match exactly: a whole number held as "long" is refused for column
    // 1 and nothing changes.
    if (column == 1 && variant.GetType() == "double") {
        if (const std::shared_ptr<ColourMapping>& mapping = rows[row]->mapping)
            mapping->setWeight(true, variant.GetDouble());
    } else if (column == 0 && variant.GetType() == "void*") {
        auto* mapping = static_cast<ColourMapping*>(variant.GetVoidPtr());
        // A plain pointer comes in, so the shared pointer is asked from the object itself; null
        // leaves the row without a mapping.
        rows[row]->mapping = mapping ? mapping->sharedFromThis() : nullptr;
    } else
        return false;
    RowValueChanged(row, column);
    return true;
}

void ColourMappingListModel::appendRow(const std::shared_ptr<ColourMappingListModelNode>& node)
{
    rows.push_back(node);
    RowAppended();
}

// In a list of three, -1 is used as 0, 1 stays 1, and 7 is appended as row 3.
int ColourMappingListModel::insertRow(const std::shared_ptr<ColourMappingListModelNode>& node, int row)
{
    if (row < 0)
        row = 0;
    if (row >= static_cast<int>(rows.size())) {
        appendRow(node);
        return static_cast<int>(rows.size()) - 1;
    }
    rows.insert(rows.begin() + row, node);
    RowInserted(static_cast<unsigned int>(row));
    return row;
}

void ColourMappingListModel::removeRow(int row)
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    rows.erase(rows.begin() + row);
    RowDeleted(static_cast<unsigned int>(row));
}

void ColourMappingListModel::replaceRow(const std::shared_ptr<ColourMappingListModelNode>& node, int row)
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    rows[row] = node;
    RowChanged(static_cast<unsigned int>(row));
}

void ColourMappingListModel::clearRows()
{
    // The rows go first, so listeners hearing the cleared report already find an empty list.
    rows.clear();
    Cleared();
}

// Unlike `GetValueByRow`, a row outside the list gives null instead of an exception; the control's
// methods use that as their range check.
std::shared_ptr<ColourMappingListModelNode> ColourMappingListModel::getRow(int row) const
{
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return nullptr;
    return rows[row];
}

void ColourMappingListModel::addView(ColourMappingListCtrl* view)
{
    views.push_back(view);
}

// Only one entry goes per call, and an unknown view is ignored.
void ColourMappingListModel::removeView(ColourMappingListCtrl* view)
{
    auto it = std::find(views.begin(), views.end(), view);
    if (it != views.end())
        views.erase(it);
}

// The item is turned into its row, and if no such row exists the views still get the report, with
// a null mapping.
void ColourMappingListModel::reportAdded(const wxDataViewItem& item)
{
    const int row = static_cast<int>(GetRow(item));
    std::shared_ptr<ColourMappingListModelNode> node = getRow(row);
    for (ColourMappingListCtrl* view : std::list<ColourMappingListCtrl*>(views))
        view->reportAdded(node ? node->mapping : nullptr, row);
}

// Expects the row to be out of `rows` already: each view registers the mappings now standing from
// there on under their present numbers, then tells its listeners.
void ColourMappingListModel::reportDeleted(const wxDataViewItem& item)
{
    const int row = static_cast<int>(GetRow(item));
    for (ColourMappingListCtrl* view : std::list<ColourMappingListCtrl*>(views)) {
        view->reindexFrom(row);
        view->reportRemoved(row);
    }
}

void ColourMappingListModel::reportModified(const wxDataViewItem& item)
{
    const int row = static_cast<int>(GetRow(item));
    std::shared_ptr<ColourMappingListModelNode> node = getRow(row);
    for (ColourMappingListCtrl* view : std::list<ColourMappingListCtrl*>(views))
        view->reportModified(node ? node->mapping : nullptr, row);
}

bool ColourMappingListModel::ItemAdded(const wxDataViewItem& parent, const wxDataViewItem& item)
{
    // Listeners hear of the row before the toolkit does, as in the other item functions here.
    reportAdded(item);
    return wxDataViewVirtualListModel::ItemAdded(parent, item);
}

bool ColourMappingListModel::ItemsAdded(const wxDataViewItem& parent, const wxDataViewItemArray& items)
{
    for (const wxDataViewItem& item : items)
        reportAdded(item);
    return wxDataViewVirtualListModel::ItemsAdded(parent, items);
}

bool ColourMappingListModel::ItemDeleted(const wxDataViewItem& parent, const wxDataViewItem& item)
{
    reportDeleted(item);
    return wxDataViewVirtualListModel::ItemDeleted(parent, item);
}

bool ColourMappingListModel::ItemsDeleted(const wxDataViewItem& parent, const wxDataViewItemArray& items)
{
    for (const wxDataViewItem& item : items)
        reportDeleted(item);
    return wxDataViewVirtualListModel::ItemsDeleted(parent, items);
}

bool ColourMappingListModel::ItemChanged(const wxDataViewItem& item)
{
    reportModified(item);
    return wxDataViewVirtualListModel::ItemChanged(item);
}

bool ColourMappingListModel::ItemsChanged(const wxDataViewItemArray& items)
{
    for (const wxDataViewItem& item : items)
        reportModified(item);
    return wxDataViewVirtualListModel::ItemsChanged(items);
}

// The column goes only to the toolkit; listeners hear that the row as a whole was modified.
bool ColourMappingListModel::ValueChanged(const wxDataViewItem& item, unsigned int column)
{
    reportModified(item);
    return wxDataViewVirtualListModel::ValueChanged(item, column);
}

bool ColourMappingListModel::Cleared()
{
    for (ColourMappingListCtrl* view : std::list<ColourMappingListCtrl*>(views))
        view->reportCleared();
    // The toolkit's list model counts its rows itself: bring it to the
    // emptied vector, which also tells the views to rebuild.
    Reset(0);
    return true;
}

} // namespace GUI
