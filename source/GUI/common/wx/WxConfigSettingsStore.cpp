/*
 * Keeps string settings as UTF-8 in the global wxWidgets configuration object and flushes after
 * each change instead of leaving it buffered. With no such object, a read reports false and
 * changes are dropped.
 */
#include "GUI/common/wx/WxConfigSettingsStore.h"

#include <wx/config.h>

namespace GUI
{

bool WxConfigSettingsStore::read(const std::string& key, std::string* value) const
{
    wxConfigBase* config = wxConfigBase::Get();
    wxString text;
    if (!config || !config->Read(wxString::FromUTF8(key), &text))
        return false;
    *value = text.utf8_string();
    return true;
}

void WxConfigSettingsStore::write(const std::string& key, const std::string& value)
{
    if (wxConfigBase* config = wxConfigBase::Get()) {
        config->Write(wxString::FromUTF8(key), wxString::FromUTF8(value));
        config->Flush();
    }
}

void WxConfigSettingsStore::remove(const std::string& key)
{
    if (wxConfigBase* config = wxConfigBase::Get()) {
        // False keeps the enclosing group even when this was its last entry.
        config->DeleteEntry(wxString::FromUTF8(key), false);
        config->Flush();
    }
}

} // namespace GUI
