#pragma once

#include "GUI/common/UserFolders.h"

#include <string>

/// The maker's pages the application shell opens, below the maker's site as
/// the per-user settings name it (`GUI::UNAOSettings`), and the texts that
/// name the maker. GUI thread only.
namespace MakerSite
{

constexpr const char* kMakerName = GUI::UserFolders::kMakerName;
constexpr const char* kCopyright = "Copyright \u00a9 2014 Orvanta. All rights reserved.";
constexpr const char* kVersionText = "Version 1.9 (2014/04/09)";

/// The maker's site without a trailing "/".
std::string siteAddress();
/// The site and `path` (which starts with "/").
std::string page(const char* path);

} // namespace MakerSite
