/*
 * Fills the checker's service table with wxWidgets parts: callbacks that make a page window, a
 * timer, a log entry or a later call only when invoked, and one settings store made at once.
 */
#include "GUI/updates/wx/UNAOCheckerServicesWx.h"

#include "GUI/updates/wx/UpdateNewsAndOfferDisplay.h"
#include "GUI/common/wx/WxConfigSettingsStore.h"
#include "GUI/updates/wx/WxUNAOTimer.h"

#include <wx/app.h>
#include <wx/log.h>

namespace GUI
{

UNAOCheckerServices createUNAOCheckerServices(const wxIconBundle& icons)
{
    UNAOCheckerServices services;
    // The bundle is captured by value, as the callback may run after the caller's `icons` has
    // gone.
    services.createLoader = [icons](UpdateNewsAndOfferChecker& checker, const std::string& trackingQuery,
                                    const std::string& title, const std::string& address) -> UNAOPageLoader* {
        auto* window = new UpdateNewsAndOfferDisplay(trackingQuery, wxSize(1024, 768), title, address, &checker);
        if (!icons.IsEmpty())
            window->SetIcons(icons);
        return window;
    };
    services.createTimer = [](std::function<void()> onTick) -> std::unique_ptr<UNAOTimer> {
        return std::make_unique<WxUNAOTimer>(std::move(onTick));
    };
    services.settings = std::make_shared<WxConfigSettingsStore>();
    services.logError = [](const std::string& message, const std::string& operation) {
        wxLogError("%s (%s)", wxString::FromUTF8(message), wxString::FromUTF8(operation));
    };
    services.postToGUIThread = [](std::function<void()> task) {
        // Without an application object there is no event loop to queue on, and the task is
        // dropped.
        if (wxTheApp)
            wxTheApp->CallAfter(std::move(task));
    };
    return services;
}

} // namespace GUI
