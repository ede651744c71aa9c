/*
 * Stores what subsystems add to the main frame, by place and rank, and later plays it into the
 * real menus and toolbars. The add methods only file an entry; buildMenu and buildTools read the
 * lists at the moment they are called, so an entry added afterwards is not in a menu or toolbar
 * already built.
 */
#include "GUI/common/wx/FrameSeam.h"

#include <wx/aui/auibar.h>
#include <wx/event.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace GUI
{

void FrameSeam::addMenuItem(const std::string& menu, int rank, MenuContribution item)
{
    menus.add(menu, rank, std::move(item));
}

void FrameSeam::addMenuSeparator(const std::string& menu, int rank)
{
    MenuContribution separator;
    separator.kind = MenuContribution::Kind::Separator;
    menus.add(menu, rank, std::move(separator));
}

void FrameSeam::addTool(const std::string& toolbar, int rank, ToolContribution tool)
{
    tools.add(toolbar, rank, std::move(tool));
}

void FrameSeam::addPane(int rank, PaneContribution pane)
{
    // All panes share this one key, and getPanes reads the same one; the two must stay equal.
    panes.add("", rank, std::move(pane));
}

void FrameSeam::buildMenu(const std::string& name, wxMenu* menu, wxEvtHandler* frame) const
{
    for (const MenuContribution* item : menus.at(name)) {
        wxMenuItem* made = nullptr;
        switch (item->kind) {
        case MenuContribution::Kind::Separator:
            made = menu->AppendSeparator();
            break;
        case MenuContribution::Kind::Submenu: {
            wxMenu* submenu = item->makeSubmenu ? item->makeSubmenu() : nullptr;
            // Skips the rest of the loop body, so `made` is not called for a submenu left out.
            if (!submenu)
                continue;
            made = menu->Append(wxWindow::NewControlId(), wxGetTranslation(item->label), submenu,
                                wxGetTranslation(item->help));
            break;
        }
        case MenuContribution::Kind::Command: {
            const int id = item->id == wxID_ANY ? wxWindow::NewControlId() : item->id;
            made = menu->Append(id, wxGetTranslation(item->label), wxGetTranslation(item->help));
            // Bound to the item's real id, because binding with wxID_ANY would catch every menu
            // event of the frame. Without a handler the item still appears.
            if (item->command)
                frame->Bind(wxEVT_MENU, item->command, id);
            break;
        }
        }
        if (item->made)
            item->made(made);
    }
}

void FrameSeam::buildTools(const std::string& toolbar, wxAuiToolBar* bar) const
{
    for (const ToolContribution* tool : tools.at(toolbar))
        if (tool->add)
            tool->add(bar);
}

} // namespace GUI
