#pragma once

#include <string>
#include <vector>

namespace GUI
{

/// One country site of the print service: the name shown in the country
/// choice (UTF-8), the two-letter country code that selects the site's
/// address (`OnlineSettings::getPrintServiceAddress`) and the site's language
/// (two letters, or empty for the site's default).
struct PIOZazzleCountry
{
    std::string displayName;
    std::string code;
    std::string language;
};

/// The 25 country sites in the order the choice lists them; built once, kept
/// for the program's life. The United Kingdom's code is "UK".
const std::vector<PIOZazzleCountry>& getZazzleCountries();

/// The row to preselect. A saved language that is not two characters long
/// counts as none; a saved country that is not two characters long gives way
/// to the system locale's country and language. The first row with the
/// country's code is chosen, or, when the language has two characters, the
/// first row from there on with the same code and that language; a code no
/// row has chooses the first "US" row.
int selectZazzleCountry(const std::string& savedCountry, const std::string& savedLanguage,
                        const std::string& localeCountry, const std::string& localeLanguage);

/// The system locale's country and language, as the process environment
/// names it (LC_ALL, else LC_CTYPE, else LANG; "fr_CA.UTF-8" gives "CA" and
/// "fr"). Both empty for the C and POSIX locales.
void getSystemLocaleCountry(std::string* country, std::string* language);

/// The same from a locale name such as "de_CH.UTF-8@euro".
void parseLocaleName(const std::string& name, std::string* country, std::string* language);

} // namespace GUI
