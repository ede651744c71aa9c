#pragma once

#include "GUI/common/MemorySettingsStore.h"
#include "GUI/updates/UNAOPageLoader.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"

#include <memory>
#include <string>

namespace TestSupport
{

/// The update, news and offer checker's page as the test hands it over: no
/// network, no window; `finishLoad` is the page arriving.
class StandInPageLoader : public GUI::UNAOPageLoader
{
public:
    int getLoadState() const override { return state; }
    void reload() override { state = 0; }
    void abandonLoad() override {}
    std::string getPageSource() const override { return source; }
    std::string getErrorText() const override { return ""; }
    void showWithCountdown(float) override {}
    void destroy() override {}

    void finishLoad(const std::string& html)
    {
        source = html;
        state = 1;
        checker->onDisplayEvent(1);
    }

    GUI::UpdateNewsAndOfferChecker* checker = nullptr;
    int state = 0;
    std::string source;
};

/// Points the checker's services at `loader`, at settings that name a maker's
/// site on this machine (nothing answers there) and at `cacheFolder`.
inline void useStandIns(GUI::UNAOCheckerServices& services, StandInPageLoader& loader, const std::string& cacheFolder)
{
    services.createLoader = [&loader](GUI::UpdateNewsAndOfferChecker& owner, const std::string&, const std::string&,
                                      const std::string&) -> GUI::UNAOPageLoader* {
        loader.checker = &owner;
        return &loader;
    };
    auto settings = std::make_shared<GUI::MemorySettingsStore>();
    settings->write("MakerSiteAddress", "http://127.0.0.1:9");
    services.settings = settings;
    services.cacheFolder = cacheFolder;
}

} // namespace TestSupport
