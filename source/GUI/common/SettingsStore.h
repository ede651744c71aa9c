#pragma once

#include <string>

namespace GUI
{

/// Where the program's per-user settings live, seen as texts under keys. The
/// program's form is the toolkit's configuration store (`WxConfigSettingsStore`);
/// tests use `MemorySettingsStore`. Numbers and flags are stored as their
/// decimal text ("5103", "1"), as the toolkit's file store writes them.
/// GUI thread only.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;

    /// The text under `key`; false, leaving `value` alone, when there is none.
    virtual bool read(const std::string& key, std::string* value) const = 0;
    virtual void write(const std::string& key, const std::string& value) = 0;
    /// Forgets `key`; nothing when it is missing.
    virtual void remove(const std::string& key) = 0;
};

} // namespace GUI
