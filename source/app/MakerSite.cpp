/*
 * Builds web addresses by appending a path to the site address, which each call reads from the
 * settings.
 */
#include "app/MakerSite.h"

#include "GUI/online/UNAOSettings.h"
#include "GUI/online/wx/WxConfigSettingsStore.h"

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
