/*
 * Checks how a row of the country table is chosen. A locale name is split into country and
 * language, and selectZazzleCountry turns these and the saved choice into a row index. The tests
 * are tied together by the table's order: the indexes expected from the selection are positions in
 * the table checked first, so inserting a row shifts them.
 */
#include "GUI/publish/PIOZazzleCountry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using GUI::getZazzleCountries;
using GUI::selectZazzleCountry;

TEST(PIOZazzleCountry, Table_TwentyFiveRowsInChoiceOrder)
{
    const auto& rows = getZazzleCountries();
    // ASSERT, because the lines below index up to row 24 and would read past the end of a shorter
    // table.
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[0].displayName, "Australia");
    EXPECT_EQ(rows[2].displayName, "Belgique (Français)");
    EXPECT_EQ(rows[2].language, "fr");
    EXPECT_EQ(rows[11].displayName, "대한민국");
    EXPECT_EQ(rows[12].displayName, "日本");
    EXPECT_EQ(rows[14].displayName, "Österreich");
    // The table says UK where locale names say GB. That is why a British locale finds no row in
    // the selection test, while a saved "UK" gives 21.
    EXPECT_EQ(rows[21].code, "UK");
    EXPECT_EQ(rows[24].displayName, "USA (Español)");
    EXPECT_EQ(rows[24].code, "US");
    EXPECT_EQ(rows[24].language, "es");
}

TEST(PIOZazzleCountry, Selection_SavedChoiceElseLocaleElseUSA)
{
    // A saved code of two letters settles the matter: "XX" gives the fallback 22 and not row 7 of
    // the CA/fr locale. One of another length, such as "USA", is ignored and the locale decides.
    // The locale's language is not mixed into a saved country either: BE without a language gives
    // row 1, although the locale is French.
    const struct
    {
        const char* name;
        const char* savedCountry;
        const char* savedLanguage;
        const char* localeCountry;
        const char* localeLanguage;
        int row;
    } rows[] = {
        {"French in Canada", "", "", "CA", "fr", 7},
        {"German in Switzerland", "", "", "CH", "de", 17},
        {"English in the USA", "", "", "US", "en", 23},
        {"Great Britain has no row", "", "", "GB", "en", 22},
        {"C locale", "", "", "", "", 22},
        {"saved Belgium, no language", "BE", "", "CA", "fr", 1},
        {"saved Germany in French", "DE", "fr", "US", "en", 8},
        {"saved USA in Spanish", "US", "es", "", "", 24},
        {"saved language not two letters", "BE", "fra", "", "", 1},
        {"saved code not two letters", "USA", "", "CH", "fr", 18},
        {"saved code no row has", "XX", "", "CA", "fr", 22},
        {"codes are case-sensitive", "de", "", "", "", 22},
        {"saved United Kingdom", "UK", "", "", "", 21},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(selectZazzleCountry(row.savedCountry, row.savedLanguage, row.localeCountry, row.localeLanguage),
                  row.row);
    }
}

TEST(PIOZazzleCountry, LocaleName_CountryAndLanguage)
{
    const struct
    {
        const char* name;
        const char* country;
        const char* language;
    } rows[] = {
        {"fr_CA.UTF-8", "CA", "fr"},
        {"de_CH.UTF-8@euro", "CH", "de"},
        {"en_US", "US", "en"},
        {"C", "", ""},
        {"POSIX", "", ""},
        {"C.UTF-8", "", ""},
        {"ja", "", "ja"},
        {"", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Filled beforehand, so that a part missing from the name must be emptied and not merely
        // left alone.
        std::string country = "x", language = "x";
        GUI::parseLocaleName(row.name, &country, &language);
        EXPECT_EQ(country, row.country);
        EXPECT_EQ(language, row.language);
    }
}

TEST(PIOZazzleCountry, SystemLocale_FromTheEnvironmentInItsOrder)
{
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::string saved[3];
    bool had[3];
    // The environment belongs to the whole process, so the old values are kept for the loop at the
    // end. The checks between are EXPECT, since a failed ASSERT would return before that loop.
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = value ? value : "";
    }
    ::unsetenv("LC_ALL");
    ::setenv("LC_CTYPE", "fr_CA.UTF-8", 1);
    ::setenv("LANG", "de_CH.UTF-8", 1);
    std::string country, language;
    GUI::getSystemLocaleCountry(&country, &language);
    // With LC_ALL unset, LC_CTYPE wins over LANG; otherwise this would be CH.
    EXPECT_EQ(country, "CA");
    EXPECT_EQ(language, "fr");
    ::setenv("LC_ALL", "C", 1);
    // LC_ALL now wins, and its "C" ends the search although the other two still name countries.
    // The strings still hold CA and fr from the first call and must be emptied.
    GUI::getSystemLocaleCountry(&country, &language);
    EXPECT_EQ(country, "");
    EXPECT_EQ(selectZazzleCountry("", "", country, language), 22);
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            ::setenv(names[i], saved[i].c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}
