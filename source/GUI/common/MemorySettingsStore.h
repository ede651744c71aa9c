#pragma once

#include "GUI/common/SettingsStore.h"

#include <map>
#include <string>

namespace GUI
{

/// Settings held in memory only, for tests and for a program run without a
/// configuration file.
class MemorySettingsStore : public SettingsStore
{
public:
    bool read(const std::string& key, std::string* value) const override;
    void write(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;

    const std::map<std::string, std::string>& getEntries() const { return entries; }

private:
    std::map<std::string, std::string> entries;
};

} // namespace GUI
