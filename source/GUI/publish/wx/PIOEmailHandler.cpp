/*
 * Sends a picture as an e-mail attachment: it is shrunk if the person agrees, encoded and passed
 * to the mail client. publishImage does this in one go, but the launchers it starts may end later,
 * so a timer collects their result codes and reports failures with the same message as immediate
 * ones. Both paths share the mail state, and all of it runs on the GUI thread.
 */
#include "GUI/publish/wx/PIOEmailHandler.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/publish/OnlineSettings.h"
#include "GUI/publish/PIOEmailSending.h"
#include "GUI/publish/PIOMailState.h"
#include "GUI/publish/PublishImageEncoding.h"
#include "GUI/publish/PublishPrompt.h"
#include "GUI/publish/wx/PublishImageOnline.h"
#include "foundation/Exception.h"
#include "foundation/Image.h"
#include "foundation/InRAMImageFile.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/timer.h>

namespace GUI
{

namespace
{
std::string translatedUTF8(const char* text)
{
    return wxGetTranslation(text).utf8_string();
}
} // namespace

/// Looks for ended launchers while any run.
class PIOEmailHandler::LauncherWatch : public wxTimer
{
public:
    explicit LauncherWatch(PIOEmailHandler* handler) : handler(handler) {}
    void Notify() override { handler->collectLaunchers(); }

private:
    PIOEmailHandler* handler; // owns this timer
};

PIOEmailHandler::PIOEmailHandler(std::shared_ptr<PublishPrompt> thePrompt, std::shared_ptr<OnlineSettings> theSettings)
    : PublishImageOnlineHandler(translatedUTF8("Email"), translatedUTF8("Send photos in emails"),
                                translatedUTF8("Send photos in emails")),
      prompt(std::move(thePrompt)), settings(std::move(theSettings)), mailState(std::make_unique<PIOMailState>()),
      watch(std::make_unique<LauncherWatch>(this))
{
    // The members are tested, since the parameters have been moved from by now.
    if (!prompt || !settings)
        throw Exception(ET_NULL_POINTER, "");
    const wxImage icon = loadDataImage("icons/22x22/email.png");
    if (icon.IsOk())
        bitmap = wxBitmap(icon);
}

PIOEmailHandler::~PIOEmailHandler()
{
    // The timer calls back into this handler, so it is stopped before any member is destroyed.
    watch->Stop();
}

int PIOEmailHandler::publishImage(const std::shared_ptr<ProcessingEngine::Image>& givenImage,
                                  const std::string& imageName, wxWindow*)
{
    if (!givenImage)
        throw Exception(ET_NULL_POINTER, "");
    std::shared_ptr<ProcessingEngine::Image> image = givenImage;
    if (image->getWidth() > 500) {
        long answer = 0;
        // A remembered answer is a button identifier like a fresh one, so both are compared with
        // BUTTON_YES below. Backing out returns before anything is stored, which leaves Yes and No
        // as the values saved here.
        if (!settings->getEmailResizeChoice(&answer)) {
            bool remember = false;
            answer = prompt->askYesNoWithCheckBox(
                translatedUTF8("Would you like to scale down the image for easy viewing in an email?"),
                translatedUTF8("Resize Image to Suit Email?"), translatedUTF8("Don't ask this again."), &remember);
            // Esc or the close box: the person backed out of sending.
            if (answer != PublishPrompt::BUTTON_YES && answer != PublishPrompt::BUTTON_NO)
                return 1;
            if (remember)
                settings->setEmailResizeChoice(answer);
        }
        if (answer == PublishPrompt::BUTTON_YES) {
            // Scaling goes into a new image, so the caller's picture keeps its size. One factor
            // serves both directions and keeps the proportions.
            const EmailScale scale = emailScaleFor(image->getWidth(), image->getHeight());
            auto scaled = image->createImage(scale.width, scale.height, image->getPixelFormat(),
                                             image->getPixelElementType(), image->getColourSpace());
            scaled->copyScaled(*image, scale.factor, scale.factor);
            image = scaled;
        }
    }

    const auto file = encodeImageForPublishing(90, image);
    // These bytes lie in the memory of `file`, which therefore has to stay in scope until
    // sendFileByMail has returned.
    const EncodedBytes bytes = getEncodedBytes(*file);
    const std::string attachmentName = makePublishFileName(imageName, file->getExtension());
    const int result = sendFileByMail(attachmentName, *mailState, bytes.data, static_cast<std::int64_t>(bytes.length));
    // 1 is also what backing out of the resize question returns, so neither code brings up a
    // message.
    if (result != 0 && result != 1)
        showFailure(result);
    // Starting a running timer again would put off its next look by another 250 ms.
    if (mailState->hasRunningLaunchers() && !watch->IsRunning())
        watch->Start(250);
    return result;
}

void PIOEmailHandler::showFailure(int code)
{
    prompt->showError("Sending the image in an email failed (" + std::to_string(code) + ").",
                      translatedUTF8("Could not send image in email"));
}

void PIOEmailHandler::collectLaunchers()
{
    const std::vector<int> codes = mailState->collectEnded();
    // A message box runs an event loop of its own, in which the timer can fire and enter this
    // method again. The codes are therefore held in a local list and the timer is settled before
    // the first message.
    if (!mailState->hasRunningLaunchers())
        watch->Stop();
    for (const int code : codes)
        if (code != 0)
            showFailure(code);
}

void registerEmailPublishHandler(const std::shared_ptr<PublishImageOnline>& list, std::shared_ptr<PublishPrompt> prompt,
                                 std::shared_ptr<OnlineSettings> settings)
{
    if (!list)
        throw Exception(ET_NULL_POINTER, "");
    list->addHandler(std::make_shared<PIOEmailHandler>(std::move(prompt), std::move(settings)));
}

} // namespace GUI
