/*
 * Ties the print dialog to the list of publish handlers. The dialog is made at the first request
 * and reused; its parent window owns it, so the handler holds just a weak reference. A publishing
 * sets the product kind, moves the dialog under the caller's window if that differs, runs it
 * modally and moves it back.
 */
#include "GUI/publish/wx/PIOZazzleHandler.h"

#include "GUI/common/wx/IconLoader.h"
#include "GUI/publish/OnlineSettings.h"
#include "GUI/publish/wx/PIOZazzleWindow.h"
#include "GUI/publish/wx/PublishImageOnline.h"
#include "foundation/Exception.h"
#include "networking/UserAgent.h"

#include <wx/filename.h>

namespace GUI
{

PIOZazzleHandler::PIOZazzleHandler(std::shared_ptr<OnlineSettings> theSettings, const std::string& theUserAgent,
                                   const std::string& theApplicationTag, const std::string& theTrackingQuery,
                                   wxWindow* theParent)
    : PublishImageOnlineHandler(PIOZazzleWindow::getProductName(kProductKind),
                                PIOZazzleWindow::getProductShortHelp(kProductKind),
                                PIOZazzleWindow::getProductLongHelp()),
      settings(std::move(theSettings)), userAgent(theUserAgent), applicationTag(theApplicationTag),
      trackingQuery(theTrackingQuery), parent(theParent)
{
    if (!settings)
        throw Exception(ET_NULL_POINTER, "");
    const wxImage icon = loadDataImage("icons/22x22/gift.png");
    if (icon.IsOk())
        bitmap = wxBitmap(icon);
}

PIOZazzleHandler::~PIOZazzleHandler() = default;

PIOZazzleWindow* PIOZazzleHandler::getWindow()
{
    // The weak reference reads as null before the first call and again once the dialog has been
    // destroyed; in both cases a new one is made.
    if (!window)
        window = new PIOZazzleWindow(settings, userAgent, applicationTag, trackingQuery, parent);
    return window;
}

int PIOZazzleHandler::publishImage(const std::shared_ptr<ProcessingEngine::Image>& image, const std::string& imageName,
                                   wxWindow* newParent)
{
    PIOZazzleWindow* dialog = getWindow();
    // Must come before publish: it selects the product page, which setImage then replaces with the
    // notice page if the agreement has not been opened yet.
    dialog->setProductKind(kProductKind);
    wxWindow* formerParent = dialog->GetParent();
    const bool reparented = newParent && newParent != formerParent;
    if (reparented)
        dialog->Reparent(newParent);
    const int result = dialog->publish(image, imageName);
    // The dialog may be destroyed while its modal loop runs, for instance together with newParent.
    // The weak reference shows this, whereas the raw pointer would not.
    if (reparented && window)
        dialog->Reparent(formerParent);
    return result;
}

void registerZazzlePublishHandler(wxWindow* parent, const std::shared_ptr<PublishImageOnline>& list,
                                  std::shared_ptr<OnlineSettings> settings)
{
    if (!list)
        throw Exception(ET_NULL_POINTER, "");
    const std::string version = "1.9";
    // Besides being passed by itself, the tag becomes the utm_source of the tracking query, which
    // ends up in the design address.
    const std::string applicationTag = "Lumaret_" + version;
    list->addHandler(std::make_shared<PIOZazzleHandler>(std::move(settings),
                                                        Networking::makeUserAgent(version, "Lumaret"), applicationTag,
                                                        "utm_source=" + applicationTag + "&utm_medium=app", parent));
}

} // namespace GUI
