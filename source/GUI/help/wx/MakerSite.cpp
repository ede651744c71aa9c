/*
 * Builds the maker's page addresses from the per-user settings, through a settings object made
 * anew for each call.
 */
#include "GUI/help/wx/MakerSite.h"

#include "GUI/updates/UNAOSettings.h"
#include "GUI/common/wx/WxConfigSettingsStore.h"

namespace MakerSite
{

std::string siteAddress()
{
    return GUI::UNAOSettings(std::make_shared<GUI::WxConfigSettingsStore>()).getMakerSiteAddress();
}

std::string page(const char* path)
{
    return siteAddress() + path;
}

} // namespace MakerSite
