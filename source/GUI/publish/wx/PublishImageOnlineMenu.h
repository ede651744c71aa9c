#pragma once

#include <wx/menu.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

#include <wx/aui/auibar.h>

namespace GUI
{

class PublishImageOnline;
class PublishImageOnlineListener;

/// A menu of the handlers of one `PublishImageOnline` list, one item per
/// handler in list order (the handler's name and short help), and the
/// toolbar tool of a list with one handler. Picking an item or the tool tells
/// `listener`, which the owner sets after construction; while it is null a
/// pick does nothing. Holds the list shared; the bindings hold the handlers.
class PublishImageOnlineMenu : public wxMenu
{
public:
    /// A null list throws `Exception` of kind `ET_NULL_POINTER`.
    explicit PublishImageOnlineMenu(std::shared_ptr<PublishImageOnline> list);
    /// Unbinds the tools' picks from the toolbars that still exist.
    ~PublishImageOnlineMenu() override;

    /// Adds the list's one handler as a tool of `toolBar` (its name, bitmaps
    /// and helps) and returns the tool; the tool's pick reaches this menu's
    /// listener. Throws `Exception` of kind `ET_NULL_POINTER` for a null
    /// toolbar, and "An unknown error occurred" / "Not implemented yet" when
    /// the list does not hold exactly one handler.
    wxAuiToolBarItem* addToolBarTool(wxAuiToolBar* toolBar);

    const std::shared_ptr<PublishImageOnline>& getList() const { return list; }

    /// Not owned; must outlive the menu or be reset to null.
    PublishImageOnlineListener* listener = nullptr;

private:
    void onItemSelected(wxCommandEvent& event);

    std::shared_ptr<PublishImageOnline> list;
    struct Tool
    {
        wxWeakRef<wxAuiToolBar> toolBar;
        int id;
    };
    std::vector<Tool> tools;
};

} // namespace GUI
