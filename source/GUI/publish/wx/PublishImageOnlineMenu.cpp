/*
 * Turns a handler list into menu items and, for a list of exactly one handler, a toolbar tool.
 * Each item or tool gets a fresh id and a binding whose user data carries its handler, so both
 * routes end in onItemSelected, which passes list and handler to the listener. The list is read at
 * construction, so a handler added later gets no item.
 */
#include "GUI/publish/wx/PublishImageOnlineMenu.h"

#include "GUI/publish/wx/PIOHandlerPtr.h"
#include "GUI/publish/wx/PublishImageOnline.h"
#include "GUI/publish/wx/PublishImageOnlineHandler.h"
#include "GUI/publish/wx/PublishImageOnlineListener.h"
#include "foundation/Exception.h"

#include <wx/aui/auibar.h>

namespace GUI
{

PublishImageOnlineMenu::PublishImageOnlineMenu(std::shared_ptr<PublishImageOnline> theList) : list(std::move(theList))
{
    if (!list)
        throw Exception(ET_NULL_POINTER, "");
    for (const auto& handler : list->getHandlers()) {
        const int id = wxWindow::NewControlId();
        Append(id, wxString::FromUTF8(handler->getName()), wxString::FromUTF8(handler->getShortHelp()));
        // wxWidgets owns the user data object and deletes it together with the binding.
        Bind(wxEVT_MENU, &PublishImageOnlineMenu::onItemSelected, this, id, id, new PIOHandlerPtr(handler));
    }
}

PublishImageOnlineMenu::~PublishImageOnlineMenu()
{
    // A toolbar that outlives this menu would otherwise call a destroyed object; the weak
    // reference is null when the toolbar went first.
    for (Tool& tool : tools)
        if (tool.toolBar)
            tool.toolBar->Unbind(wxEVT_MENU, &PublishImageOnlineMenu::onItemSelected, this, tool.id, tool.id);
}

wxAuiToolBarItem* PublishImageOnlineMenu::addToolBarTool(wxAuiToolBar* theToolBar)
{
    if (!theToolBar)
        throw Exception(ET_NULL_POINTER, "");
    // A named copy, because the reference taken from front() below needs a vector that stays
    // alive.
    const auto handlers = list->getHandlers();
    if (handlers.size() != 1)
        throw Exception("An unknown error occurred", "Not implemented yet");
    const auto& handler = handlers.front();
    const int id = wxWindow::NewControlId();
    wxAuiToolBar* toolBar = theToolBar;
    wxAuiToolBarItem* tool = toolBar->AddTool(
        id, wxString::FromUTF8(handler->getName()), handler->getBitmap(), handler->getDisabledBitmap(), wxITEM_NORMAL,
        wxString::FromUTF8(handler->getShortHelp()), wxString::FromUTF8(handler->getLongHelp()), nullptr);
    // The toolbar sends its tools' picks as menu events from itself, so the
    // binding is on the toolbar; the handler is this menu's.
    toolBar->Bind(wxEVT_MENU, &PublishImageOnlineMenu::onItemSelected, this, id, id, new PIOHandlerPtr(handler));
    tools.push_back({wxWeakRef<wxAuiToolBar>(toolBar), id});
    return tool;
}

void PublishImageOnlineMenu::onItemSelected(wxCommandEvent& event)
{
    if (!listener)
        return;
    auto* holder = dynamic_cast<PIOHandlerPtr*>(event.GetEventUserData());
    if (!holder)
        return;
    listener->publishImageRequested(list, holder->handler);
}

} // namespace GUI
