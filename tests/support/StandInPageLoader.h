#pragma once

#include "GUI/common/MemorySettingsStore.h"
#include "GUI/updates/UNAOPageLoader.h"
#include "GUI/updates/UpdateNewsAndOfferChecker.h"

#include <functional>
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
    /// Answered once the test's page has arrived (`finishLoad`), as the
    /// window answers after WebKit's.
    void readPageSource(std::size_t maxBytes, std::function<void(PageSource)> done) override
    {
        pendingRead = [this, maxBytes, done = std::move(done)] {
            PageSource page;
            if (source.size() > maxBytes)
                page.tooLarge = true;
            else
                page.bytes = source;
            done(page);
        };
    }
    std::string getErrorText() const override { return ""; }
    void showWithCountdown(float) override {}
    void destroy() override {}

    void finishLoad(const std::string& html)
    {
        source = html;
        state = 1;
        checker->onDisplayEvent(1);
        if (auto read = std::move(pendingRead)) {
            pendingRead = nullptr;
            read();
        }
    }

    GUI::UpdateNewsAndOfferChecker* checker = nullptr;
    std::function<void()> pendingRead;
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
