#include "GUI/common/ContributionList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using GUI::ContributionList;

namespace
{

std::vector<std::string> texts(const std::vector<const std::string*>& values)
{
    std::vector<std::string> result;
    for (const std::string* value : values)
        result.push_back(*value);
    return result;
}

} // namespace

TEST(ContributionList, At_OrdersByRankThenByArrival)
{
    // The Help menu as two subsystems fill it, added in an order of their
    // own: help's items first, the update check's after, the about item last
    // of all although help adds it before the update check's.
    ContributionList<std::string> list;
    list.add("Help", 10, "User Manual");
    list.add("Help", 70, "Give Feedback");
    list.add("Help", 200, "About");
    list.add("Help", 20, "Video Tutorials");
    list.add("Help", 100, "-");
    list.add("Help", 110, "Check for Updates");
    list.add("Help", 100, "- second at the same rank");
    EXPECT_EQ(texts(list.at("Help")),
              (std::vector<std::string>{"User Manual", "Video Tutorials", "Give Feedback", "-",
                                        "- second at the same rank", "Check for Updates", "About"}));
}

TEST(ContributionList, At_KeepsPlacesApart)
{
    const struct
    {
        const char* place;
        std::vector<std::string> expected;
    } rows[] = {
        {"File", {"Share Online", "Publish/Make Online"}},
        {"File Toolbar", {"share tool", "publish tool"}},
        {"View", {}},
    };
    ContributionList<std::string> list;
    EXPECT_TRUE(list.empty());
    list.add("File Toolbar", 20, "publish tool");
    list.add("File", 10, "Share Online");
    list.add("File Toolbar", 10, "share tool");
    list.add("File", 20, "Publish/Make Online");
    EXPECT_FALSE(list.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.place);
        EXPECT_EQ(texts(list.at(row.place)), row.expected);
    }
}
