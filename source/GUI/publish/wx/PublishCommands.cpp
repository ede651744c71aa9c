#include "GUI/publish/wx/PublishCommands.h"

#include "GUI/publish/wx/PIOEmailHandler.h"
#include "GUI/publish/wx/PIOZazzleHandler.h"
#include "GUI/publish/wx/PublishImageOnline.h"
#include "GUI/publish/wx/PublishImageOnlineMenu.h"

#include <wx/aui/auibar.h>
#include <wx/menu.h>

namespace GUI
{

PublishCommands::PublishCommands(wxWindow* frame, PublishImageOnlineListener* theListener,
                                 std::shared_ptr<PublishPrompt> prompt, std::shared_ptr<OnlineSettings> settings)
    : listener(theListener), shareOnline(std::make_shared<PublishImageOnline>()),
      publishOnline(std::make_shared<PublishImageOnline>())
{
    registerEmailPublishHandler(shareOnline, std::move(prompt), settings);
    registerZazzlePublishHandler(frame, publishOnline, settings);
}

void PublishCommands::contribute(FrameSeam& seam)
{
    contributeList(seam, 10, shareOnline, "Share Onl&ine", "Upload images to social media", &shareMenuItem, &shareTool);
    contributeList(seam, 20, publishOnline, "Publish/&Make Online", "Create cards, gifts/merchandise with your photo",
                   &publishMenuItem, &publishTool);
}

void PublishCommands::contributeList(FrameSeam& seam, int rank, const std::shared_ptr<PublishImageOnline>& list,
                                     const char* label, const char* help, wxMenuItem** item, wxAuiToolBarItem** tool)
{
    if (!list || list->getHandlers().empty())
        return;
    MenuContribution submenu;
    submenu.kind = MenuContribution::Kind::Submenu;
    submenu.label = label;
    submenu.help = help;
    submenu.makeSubmenu = [this, list]() -> wxMenu* {
        auto* menu = new PublishImageOnlineMenu(list);
        menu->listener = listener;
        return menu;
    };
    submenu.made = [item](wxMenuItem* made) { *item = made; };
    seam.addMenuItem("File", rank, std::move(submenu));
    // The tool offers the submenu's handlers, so the menu is built first.
    seam.addTool("File", rank, ToolContribution{[this, item, tool](wxAuiToolBar* bar) {
                     if (!*item)
                         return;
                     toolBar = bar;
                     *tool = static_cast<PublishImageOnlineMenu*>((*item)->GetSubMenu())->addToolBarTool(bar);
                 }});
}

void PublishCommands::imageOpenChanged(bool open)
{
    for (wxMenuItem* item : {shareMenuItem, publishMenuItem})
        if (item)
            item->Enable(open);
    if (!toolBar)
        return;
    for (wxAuiToolBarItem* tool : {shareTool, publishTool})
        if (tool)
            toolBar->EnableTool(tool->GetId(), open);
}

} // namespace GUI
