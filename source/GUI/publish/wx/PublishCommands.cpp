/*
 * Offers two lists of online publishing handlers, one for sharing and one for products, as File
 * submenus and toolbar tools, and hands the rendered photograph to a chosen handler. The
 * constructor fills the lists, and contribute registers callbacks that later store the made menu
 * items and tools, which imageOpenChanged then enables or disables. Publishing also needs attach
 * to have supplied a project; until then publishImage returns without doing anything.
 */
#include "GUI/publish/wx/PublishCommands.h"

#include "GUI/project/ImageProject.h"
#include "GUI/project/PreviewGLContext.h"
#include "GUI/publish/PublishPrompt.h"
#include "GUI/publish/PublishScaleRecommendation.h"
#include "GUI/publish/wx/PIOEmailHandler.h"
#include "GUI/publish/wx/PIOZazzleHandler.h"
#include "GUI/publish/wx/PublishImageOnline.h"
#include "GUI/publish/wx/PublishImageOnlineHandler.h"
#include "GUI/publish/wx/PublishImageOnlineMenu.h"

#include "foundation/Image.h"
#include "foundation/ImageCPU.h"

#include <wx/aui/auibar.h>
#include <wx/menu.h>

namespace GUI
{

PublishCommands::PublishCommands(wxWindow* theFrame, PublishImageOnlineListener* theListener,
                                 std::shared_ptr<PublishPrompt> thePrompt, std::shared_ptr<OnlineSettings> settings)
    : frame(theFrame), listener(theListener), prompt(std::move(thePrompt)),
      shareOnline(std::make_shared<PublishImageOnline>()), publishOnline(std::make_shared<PublishImageOnline>())
{
    // Both lists must be filled before contribute runs, because contributeList skips an empty one.
    // The member prompt is passed here, as thePrompt has already been moved from.
    registerEmailPublishHandler(shareOnline, prompt, settings);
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
    // The callbacks share ownership of the list but hold this, item and tool as plain pointers, so
    // this object must still exist whenever they run.
    submenu.makeSubmenu = [this, list]() -> wxMenu* {
        auto* menu = new PublishImageOnlineMenu(list);
        menu->listener = listener;
        return menu;
    };
    submenu.made = [item](wxMenuItem* made) { *item = made; };
    seam.addMenuItem("File", rank, std::move(submenu));
    // The tool offers the submenu's handlers, so the menu is built first.
    seam.addTool("File", rank, ToolContribution{[this, item, tool](wxAuiToolBar* bar) {
                     // The cast below relies on the item's submenu being the one built by
                     // makeSubmenu; without a made item there is no submenu to take the tool from.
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
    // The menu items are updated first, so they follow the image state even when no toolbar
    // callback has run.
    if (!toolBar)
        return;
    for (wxAuiToolBarItem* tool : {shareTool, publishTool})
        if (tool)
            toolBar->EnableTool(tool->GetId(), open);
}

void PublishCommands::attach(const FrameParts& parts)
{
    project = parts.project;
    glContext = parts.glContext;
}

void PublishCommands::publishImage(const std::shared_ptr<PublishImageOnlineHandler>& handler)
{
    // The locked pointer keeps the project alive until the handler returns, including while the
    // user answers the scale question.
    const std::shared_ptr<ImageProject> open = project.lock();
    if (!handler || !open || !open->isImageOpen())
        return;
    // The name of the last save first, then the one chosen in the open dialog.
    std::string name = open->getSavedFileName();
    if (name.empty())
        name = open->getFileName();
    if (name.empty())
        name = "image.jpg";
    std::shared_ptr<ProcessingEngine::Image> rendered;
    const double scale = open->getScale();
    // The comparison is exact: a scale of 0.5 or 0.99 asks first. Yes then renders at 1.0, No
    // renders as in the unscaled case, and any other answer ends publishing before the handler is
    // called.
    if (scale == 1.0)
        rendered = open->renderFullImage();
    else {
        const int answer = askPublishScaleRecommendation(*prompt, scale);
        if (answer == PublishPrompt::BUTTON_YES)
            rendered = open->renderFullImageAtScale(1.0);
        else if (answer == PublishPrompt::BUTTON_NO)
            rendered = open->renderFullImage();
        else
            return;
    }
    // Handlers may encode the picture later (the print window does on its
    // Upload button), when the display's context need not be current any
    // more: they get it in main memory.
    if (glContext)
        glContext->makeCurrent();
    // An image already in main memory is passed on without a copy; any other kind is copied into a
    // new one of the same size, pixel layout and colour space.
    auto picture = std::dynamic_pointer_cast<ProcessingEngine::ImageCPU>(rendered);
    if (!picture) {
        picture = std::make_shared<ProcessingEngine::ImageCPU>(
            rendered->getWidth(), rendered->getHeight(), rendered->getPixelFormat(), rendered->getPixelElementType(),
            rendered->getColourSpace());
        picture->copy(*rendered);
    }
    handler->publishImage(picture, name, frame);
}

} // namespace GUI
