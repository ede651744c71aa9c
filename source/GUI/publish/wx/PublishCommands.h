#pragma once

#include "GUI/common/wx/FrameSeam.h"

#include <memory>

class wxAuiToolBar;
class wxAuiToolBarItem;
class wxMenuItem;
class wxWindow;

namespace GUI
{

class ImageProject;
class OnlineSettings;
class PreviewGLContext;
class PublishImageOnline;
class PublishImageOnlineHandler;
class PublishImageOnlineListener;
class PublishPrompt;

/// Publishing as the main frame offers it: the share list (e-mail) and the
/// publish list (the print service), each as a File submenu and a File
/// toolbar tool, enabled while an image is open. Adds them through the seam
/// at ranks 10 (share) and 20 (publish) of the File menu and the File
/// toolbar, between the frame's separators; a list without handlers adds
/// nothing. A pick goes to `listener` (the frame, which puts its floating
/// windows aside and has `publishImage` render the open image for the
/// handler). `frame` and `listener` outlive this object. GUI thread only.
class PublishCommands : public FrameSubsystem
{
public:
    PublishCommands(wxWindow* frame, PublishImageOnlineListener* listener, std::shared_ptr<PublishPrompt> prompt,
                    std::shared_ptr<OnlineSettings> settings);

    void contribute(FrameSeam& seam) override;
    void attach(const FrameParts& parts) override;
    void imageOpenChanged(bool open) override;

    /// Renders the open image (asking first, through the prompt, whether to
    /// publish at 100 % when the project is scaled; Cancel publishes
    /// nothing) and hands it, in main memory, to `handler` with the image's
    /// name and the frame. Nothing without an open image or a handler.
    void publishImage(const std::shared_ptr<PublishImageOnlineHandler>& handler);

    const std::shared_ptr<PublishImageOnline>& getShareOnline() const { return shareOnline; }
    const std::shared_ptr<PublishImageOnline>& getPublishOnline() const { return publishOnline; }
    wxMenuItem* getShareMenuItem() const { return shareMenuItem; }
    wxMenuItem* getPublishMenuItem() const { return publishMenuItem; }
    wxAuiToolBarItem* getShareTool() const { return shareTool; }
    wxAuiToolBarItem* getPublishTool() const { return publishTool; }

private:
    void contributeList(FrameSeam& seam, int rank, const std::shared_ptr<PublishImageOnline>& list, const char* label,
                        const char* help, wxMenuItem** item, wxAuiToolBarItem** tool);

    wxWindow* frame;
    PublishImageOnlineListener* listener;
    std::shared_ptr<PublishPrompt> prompt;
    /// Not held: the frame lets its project go before its subsystems.
    std::weak_ptr<ImageProject> project;
    PreviewGLContext* glContext = nullptr;
    std::shared_ptr<PublishImageOnline> shareOnline;
    std::shared_ptr<PublishImageOnline> publishOnline;
    wxMenuItem* shareMenuItem = nullptr;
    wxMenuItem* publishMenuItem = nullptr;
    wxAuiToolBar* toolBar = nullptr;
    wxAuiToolBarItem* shareTool = nullptr;
    wxAuiToolBarItem* publishTool = nullptr;
};

} // namespace GUI
