#pragma once

#include <wx/dataview.h>

#include <list>
#include <memory>
#include <vector>

namespace GUI
{

class ColourMappingListCtrl;
class ColourMappingListModelNode;

/// The rows of the colour-mapping list as the toolkit's virtual-list model:
/// column 0 ("void*") the row's `ColourMapping` as a plain pointer, column 1
/// ("double") the weight its published record carries (0 while the pair is
/// incomplete). Editing column 1 sets the mapping's weight as one final,
/// recorded edit.
///
/// Reference counted by the toolkit; every `ColourMappingListCtrl` that shows
/// the model holds a reference and enters itself in the model's views while
/// it does. The row helpers (`appendRow`, `insertRow`, `removeRow`, ...) tell
/// only the toolkit view; the controls send their own reports. The item-level
/// notifications of this class (`ItemAdded`, ..., `Cleared`), when called on
/// it, report to the update listeners of every view first. GUI thread only.
class ColourMappingListModel : public wxDataViewVirtualListModel
{
public:
    ColourMappingListModel() = default;

    unsigned int GetColumnCount() const override { return 2; }
    /// Throws as `ColourMappingListModelNode::GetColumnType`.
    wxString GetColumnType(unsigned int column) const override;
    unsigned int GetCount() const override { return static_cast<unsigned int>(rows.size()); }
    /// Throws `Exception` `ET_INVALID_PARAMETERS` "invalid row index in
    /// GUI::ColourMappingListModel::GetValueByRow" or "invalid col index in
    /// GUI::ColourMappingListModel::GetValueByRow".
    void GetValueByRow(wxVariant& variant, unsigned int row, unsigned int column) const override;
    /// False for a row past the end, another column or a value of the wrong
    /// type; errors of `ColourMapping::setWeight` pass through.
    bool SetValueByRow(const wxVariant& variant, unsigned int row, unsigned int column) override;
    bool GetAttrByRow(unsigned int, unsigned int, wxDataViewItemAttr&) const override { return false; }
    bool IsEnabledByRow(unsigned int, unsigned int) const override { return true; }

    // ---- Rows (the control's helpers; they tell the toolkit view only)

    void appendRow(const std::shared_ptr<ColourMappingListModelNode>& node);
    /// Before `row`, or appended when `row` is at or past the end; returns
    /// the row used.
    int insertRow(const std::shared_ptr<ColourMappingListModelNode>& node, int row);
    /// Nothing for a row outside the list.
    void removeRow(int row);
    void replaceRow(const std::shared_ptr<ColourMappingListModelNode>& node, int row);
    /// Drops every row, then `Cleared`.
    void clearRows();
    std::shared_ptr<ColourMappingListModelNode> getRow(int row) const;
    const std::vector<std::shared_ptr<ColourMappingListModelNode>>& getRows() const { return rows; }

    // ---- Item-level notifications that also reach the update listeners
    // (the toolkit's own are not virtual; these hide them on this class).

    bool ItemAdded(const wxDataViewItem& parent, const wxDataViewItem& item);
    bool ItemsAdded(const wxDataViewItem& parent, const wxDataViewItemArray& items);
    bool ItemDeleted(const wxDataViewItem& parent, const wxDataViewItem& item);
    bool ItemsDeleted(const wxDataViewItem& parent, const wxDataViewItemArray& items);
    bool ItemChanged(const wxDataViewItem& item);
    bool ItemsChanged(const wxDataViewItemArray& items);
    bool ValueChanged(const wxDataViewItem& item, unsigned int column);
    bool Cleared();

    void addView(ColourMappingListCtrl* view);
    void removeView(ColourMappingListCtrl* view);
    const std::list<ColourMappingListCtrl*>& getViews() const { return views; }

private:
    void reportAdded(const wxDataViewItem& item);
    void reportDeleted(const wxDataViewItem& item);
    void reportModified(const wxDataViewItem& item);

    std::vector<std::shared_ptr<ColourMappingListModelNode>> rows;
    std::list<ColourMappingListCtrl*> views;
};

} // namespace GUI
