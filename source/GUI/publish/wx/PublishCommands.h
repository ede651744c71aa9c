#pragma once

#include "GUI/common/wx/FrameSeam.h"

#include <memory>

class wxAuiToolBar;
class wxAuiToolBarItem;
class wxMenuItem;
class wxWindow;

namespace GUI
{

class OnlineSettings;
class PublishImageOnline;
class PublishImageOnlineListener;
class PublishPrompt;

/// Publishing as the main frame offers it: the share list (e-mail) and the
/// publish list (the print service), each as a File submenu and a File
/// toolbar tool, enabled while an image is open. Adds them through the seam
/// at ranks 10 (share) and 20 (publish) of the File menu and the File
/// toolbar, between the frame's separators; a list without handlers adds
/// nothing. A pick goes to `listener` (the frame, which renders the image).
/// `frame` and `listener` outlive this object. GUI thread only.
class PublishCommands : public FrameSubsystem
{
public:
    PublishCommands(wxWindow* frame, PublishImageOnlineListener* listener, std::shared_ptr<PublishPrompt> prompt,
                    std::shared_ptr<OnlineSettings> settings);

    void contribute(FrameSeam& seam) override;
    void imageOpenChanged(bool open) override;

    const std::shared_ptr<PublishImageOnline>& getShareOnline() const { return shareOnline; }
    const std::shared_ptr<PublishImageOnline>& getPublishOnline() const { return publishOnline; }
    wxMenuItem* getShareMenuItem() const { return shareMenuItem; }
    wxMenuItem* getPublishMenuItem() const { return publishMenuItem; }
    wxAuiToolBarItem* getShareTool() const { return shareTool; }
    wxAuiToolBarItem* getPublishTool() const { return publishTool; }

private:
    void contributeList(FrameSeam& seam, int rank, const std::shared_ptr<PublishImageOnline>& list, const char* label,
                        const char* help, wxMenuItem** item, wxAuiToolBarItem** tool);

    PublishImageOnlineListener* listener;
    std::shared_ptr<PublishImageOnline> shareOnline;
    std::shared_ptr<PublishImageOnline> publishOnline;
    wxMenuItem* shareMenuItem = nullptr;
    wxMenuItem* publishMenuItem = nullptr;
    wxAuiToolBar* toolBar = nullptr;
    wxAuiToolBarItem* shareTool = nullptr;
    wxAuiToolBarItem* publishTool = nullptr;
};

} // namespace GUI
