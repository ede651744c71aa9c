/*
 * Holds the table of country sites and finds the row to preselect in it. The saved choice is tried
 * first, then the locale named by the environment, and the result is an index into the table. The
 * choice control lists the rows in the same order, so a row number means the same in both places.
 */
#include "GUI/publish/PIOZazzleCountry.h"

#include <cstdlib>

namespace GUI
{

const std::vector<PIOZazzleCountry>& getZazzleCountries()
{
    // Rows with the same code stand together, the one without a language first. The search in
    // selectZazzleCountry relies on both.
    static const std::vector<PIOZazzleCountry> countries = {
        {"Australia", "AU", ""},
        {"Belgium", "BE", ""},
        {"Belgique (Français)", "BE", "fr"},
        {"België (Nederlandse)", "BE", "nl"},
        {"Brasil", "BR", ""},
        {"Canada", "CA", ""},
        {"Canada (English)", "CA", "en"},
        {"Canada (Français)", "CA", "fr"},
        {"Deutschland", "DE", ""},
        {"España", "ES", ""},
        {"France", "FR", ""},
        {"대한민국", "KR", ""},
        {"日本", "JP", ""},
        {"Nederland", "NL", ""},
        {"Österreich", "AT", ""},
        {"Portugal", "PT", ""},
        {"Switzerland", "CH", ""},
        {"Schweiz (Deutsch)", "CH", "de"},
        {"Suisse (Français)", "CH", "fr"},
        {"Sverige", "SE", ""},
        {"New Zealand", "NZ", ""},
        {"United Kingdom", "UK", ""},
        {"USA", "US", ""},
        {"USA (English)", "US", "en"},
        {"USA (Español)", "US", "es"},
    };
    return countries;
}

int selectZazzleCountry(const std::string& savedCountry, const std::string& savedLanguage,
                        const std::string& localeCountry, const std::string& localeLanguage)
{
    std::string country = savedCountry;
    std::string language = savedLanguage.size() == 2 ? savedLanguage : std::string();
    // Country and language are replaced together, so a saved language is not paired with the
    // locale's country.
    if (country.size() != 2) {
        country = localeCountry;
        language = localeLanguage;
    }
    const auto& rows = getZazzleCountries();
    const int count = static_cast<int>(rows.size());
    for (int row = 0; row < count; ++row) {
        if (rows[row].code != country)
            continue;
        // "CA" with "fr" starts at "Canada" and passes "Canada (English)" to reach "Canada
        // (Français)"; with "de" it runs out of "CA" rows and "Canada" is returned.
        if (language.size() == 2)
            for (int next = row; next < count && rows[next].code == country; ++next)
                if (rows[next].language == language)
                    return next;
        return row;
    }
    // An empty country, as from the C locale, also ends up here.
    for (int row = 0; row < count; ++row)
        if (rows[row].code == "US")
            return row;
    return 0;
}

void parseLocaleName(const std::string& name, std::string* country, std::string* language)
{
    country->clear();
    language->clear();
    // "de_CH.UTF-8@euro" is cut to "de_CH"; a name with neither character is kept whole.
    std::string base = name.substr(0, name.find_first_of(".@"));
    if (base == "C" || base == "POSIX")
        return;
    const std::size_t underscore = base.find('_');
    *language = base.substr(0, underscore);
    // A name without "_", such as "de", leaves the country empty.
    if (underscore != std::string::npos)
        *country = base.substr(underscore + 1);
}

void getSystemLocaleCountry(std::string* country, std::string* language)
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset. The first one with a value decides alone, even when
        // it is "C".
        if (value && *value) {
            parseLocaleName(value, country, language);
            return;
        }
    }
    country->clear();
    language->clear();
}

} // namespace GUI
