#include "GUI/common/MemorySettingsStore.h"

namespace GUI
{

bool MemorySettingsStore::read(const std::string& key, std::string* value) const
{
    const auto found = entries.find(key);
    if (found == entries.end())
        return false;
    *value = found->second;
    return true;
}

void MemorySettingsStore::write(const std::string& key, const std::string& value)
{
    entries[key] = value;
}

void MemorySettingsStore::remove(const std::string& key)
{
    entries.erase(key);
}

} // namespace GUI
