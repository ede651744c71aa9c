#pragma once

#include "GUI/publish/wx/PublishImageOnlineHandler.h"

#include <memory>

namespace GUI
{

class OnlineSettings;
class PIOMailState;
class PublishImageOnline;
class PublishPrompt;

/// Publishes by e-mail: offers to scale a picture wider than 500 pixels down
/// to 500 (the answer can be remembered in "EmailResizeChoice"), encodes it
/// (`encodeImageForPublishing`, quality 90) and hands the file to the user's
/// mail client (`sendFileByMail`), which opens a new message with it
/// attached. Failures show "Sending the image in an email failed (<code>)."
/// through the prompt; the launcher's own failure is shown when it ends,
/// found by a timer that looks every 250 ms while launchers run. Owns the
/// mail state, so the attachments stay until the handler goes. GUI thread
/// only.
class PIOEmailHandler : public PublishImageOnlineHandler
{
public:
    /// Loads "icons/22x22/email.png"; a missing picture leaves the bitmap
    /// empty. Null arguments throw `Exception` of kind `ET_NULL_POINTER`.
    PIOEmailHandler(std::shared_ptr<PublishPrompt> prompt, std::shared_ptr<OnlineSettings> settings);
    ~PIOEmailHandler() override;

    /// Encoding failures pass on (`FileSaveException`); sending failures are
    /// shown. Returns the sending's result code.
    int publishImage(const std::shared_ptr<ProcessingEngine::Image>& image, const std::string& imageName,
                     wxWindow* parent) override;

    PIOMailState& getMailState() const { return *mailState; }

private:
    class LauncherWatch;

    void showFailure(int code);
    void collectLaunchers();

    std::shared_ptr<PublishPrompt> prompt;
    std::shared_ptr<OnlineSettings> settings;
    std::unique_ptr<PIOMailState> mailState;
    std::unique_ptr<LauncherWatch> watch;
};

/// Adds a new `PIOEmailHandler` to `list`.
void registerEmailPublishHandler(const std::shared_ptr<PublishImageOnline>& list, std::shared_ptr<PublishPrompt> prompt,
                                 std::shared_ptr<OnlineSettings> settings);

} // namespace GUI
