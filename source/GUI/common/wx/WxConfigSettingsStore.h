#pragma once

#include "GUI/common/SettingsStore.h"

namespace GUI
{

/// The settings in the toolkit's per-user configuration store (the one
/// `wxConfigBase::Get` gives, looked up on every call). GUI thread only.
class WxConfigSettingsStore : public SettingsStore
{
public:
    bool read(const std::string& key, std::string* value) const override;
    void write(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
};

} // namespace GUI
