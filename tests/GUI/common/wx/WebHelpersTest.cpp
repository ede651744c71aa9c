/*
 * Checks the text of two kinds of address: one with a tracking query appended and one for a
 * documentation page. Both are table-driven string comparisons that open nothing. The
 * documentation test depends on an environment variable, which its fixture sets beforehand and
 * puts back afterwards.
 */
#include "GUI/common/wx/WebHelpers.h"

#include <wx/utils.h>

#include <gtest/gtest.h>

namespace
{

// Carries no leading "?" or "&", since choosing the separator is the tested function's job.
const std::string kQuery = "utm_source=Lumaret_1.9&utm_medium=app";

TEST(WebHelpers, AppendTrackingQuery_JoinsWithTheRightSeparator)
{
    struct Row
    {
        const char* name;
        std::string url, query, expected;
    };
    const Row rows[] = {
        {"no query part yet", "http://example.org/blog/", kQuery,
         "http://example.org/blog/?utm_source=Lumaret_1.9&utm_medium=app"},
        {"existing query part", "http://example.org/p?id=3", kQuery,
         "http://example.org/p?id=3&utm_source=Lumaret_1.9&utm_medium=app"},
        {"ends with &", "http://example.org/p?id=3&", kQuery,
         "http://example.org/p?id=3&utm_source=Lumaret_1.9&utm_medium=app"},
        {"ends with ?", "http://example.org/p?", kQuery, "http://example.org/p?&utm_source=Lumaret_1.9&utm_medium=app"},
        {"file URL", "file:///usr/share/lumaret/documentation/index.html", kQuery,
         "file:///usr/share/lumaret/documentation/index.html"},
        {"file URL inside", "see file://x", kQuery, "see file://x"},
        {"empty query", "http://example.org/", "", "http://example.org/"},
        {"empty URL", "", "a=b", "?a=b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(appendTrackingQuery(row.url, row.query), row.expected);
    }
}

/// Points the data folder at a fixed path with a blank in it.
class DocumentationFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment belongs to the whole process, so the old value is kept for TearDown. The
        // flag tells an unset variable from one set to an empty text.
        hadValue = wxGetEnv("WX_LUMARET_DATA_DIR", &oldValue);
        wxSetEnv("WX_LUMARET_DATA_DIR", "/opt/lumaret data");
    }
    void TearDown() override
    {
        if (hadValue)
            wxSetEnv("WX_LUMARET_DATA_DIR", oldValue);
        else
            wxUnsetEnv("WX_LUMARET_DATA_DIR");
    }
    bool hadValue = false;
    wxString oldValue;
};

TEST_F(DocumentationFolderFixture, MakeDocumentationURL_ChoosesAddressByPageAndBase)
{
    struct Row
    {
        const char* name;
        const char* page;
        const char* base;
        const char* expected;
    };
    // A full address ignores the base. Otherwise a non-empty base is put directly in front, so it
    // brings its own final slash, and an empty base selects the data folder, whose blank turns
    // into %20.
    const Row rows[] = {
        {"address kept even with a base", "http://example.org/a.html", "http://base/", "http://example.org/a.html"},
        {"base prefixed", "a.html", "http://base/docs/", "http://base/docs/a.html"},
        {"manual page beside the program", "index.html", "", "file:///opt/lumaret%20data/documentation/index.html"},
        {"page in a sub-folder", "lumaret-user-manual/getting-started/index.html", "",
         "file:///opt/lumaret%20data/documentation/lumaret-user-manual/getting-started/index.html"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GUI::makeDocumentationURL(row.page, row.base), row.expected);
    }
}

} // namespace
