#pragma once

#include <string>

namespace GUI
{

/// The one place that knows where Lumaret keeps the user's files and under
/// which maker's name: settings and layouts in the configuration folder,
/// the offer page's copy in the cache folder, both as the XDG rules place
/// them. A variable that does not hold an absolute path is ignored, as the
/// rules say. Reads the environment on every call; any thread.
class UserFolders
{
public:
    /// The maker's name as the settings store and the program's texts use it.
    static constexpr const char* kMakerName = "Orvanta";
    /// The program's folder name below the configuration and cache folders.
    static constexpr const char* kProductName = "Lumaret";

    /// $XDG_CONFIG_HOME when absolute, else $HOME/.config.
    static std::string configBase();
    /// The program's configuration folder: configBase()/Lumaret.
    static std::string configFolder();
    /// $XDG_CACHE_HOME when absolute, else $HOME/.cache.
    static std::string cacheBase();
    /// The program's cache folder: cacheBase()/Lumaret.
    static std::string cacheFolder();
};

} // namespace GUI
