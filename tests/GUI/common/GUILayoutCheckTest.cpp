#include "GUI/common/GUILayoutCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{

using GUI::GUILayoutCheck;

/// One pane record as the dock manager writes it, with `extra` appended.
std::string pane(const std::string& name, const std::string& caption, const std::string& middle = "dir=2;layer=0;row=0")
{
    return "name=" + name + ";caption=" + caption + ";state=2099196;" + middle +
           ";pos=0;prop=100000;bestw=220;besth=400;minw=180;minh=-1;maxw=-1;maxh=-1;floatx=-1;floaty=-1;"
           "floatw=-1;floath=-1";
}

/// A whole layout of the main frame's kind: panes, then the dock sizes.
std::string layout(const std::string& lastPane = pane("ColourAdjustPanel", "Colour Adjust"))
{
    return "layout2|" + pane("MainIDP", "", "dir=5;layer=0;row=0") + "|" +
           pane("FileToolBar", "File", "dir=1;layer=10;row=0") + "|" + lastPane +
           "|dock_size(5,0,0)=22|dock_size(1,10,0)=38|dock_size(2,0,0)=240|";
}

TEST(GUILayoutCheck, AcceptsLayoutsOfTheDockManagersOwnForm)
{
    const struct
    {
        const char* name;
        std::string text;
    } rows[] = {
        {"a main-frame layout", layout()},
        {"no trailing separator", layout().substr(0, layout().size() - 1)},
        {"only the version", "layout2|"},
        {"escaped separators in a caption", layout(pane("ColourAdjustPanel", "A\\|B\\;C\\\\"))},
        {"a caption in another language", layout(pane("ColourAdjustPanel", "Farbanpassung \xc3\xa4\xc3\xb6"))},
        {"a floating pane off the left of the screen",
         layout("name=ViewControlPanel;caption=View;state=2099197;dir=4;layer=0;row=0;pos=0;prop=100000;"
                "bestw=220;besth=400;minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=-1800;floaty=40;floatw=260;"
                "floath=420")},
        {"a toolbar further along its row",
         layout("name=ZoomToolBar;caption=Zoom;state=2108156;dir=1;layer=10;row=1;pos=305;prop=100000;bestw=96;"
                "besth=30;minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=-1;floaty=-1;floatw=-1;floath=-1")},
        {"a pane with only some fields", "layout2|name=EditToolBar;layer=10|"},
        {"at the largest layer and row", layout(pane("ImageToolBar", "Image", "dir=3;layer=99;row=99"))},
        {"empty records after the end", layout() + "||"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(GUILayoutCheck::isAcceptable(row.text)) << row.text;
    }
}

TEST(GUILayoutCheck, RefusesAnythingElse)
{
    const struct
    {
        const char* name;
        std::string text;
    } rows[] = {
        {"empty", ""},
        {"another version", "layout1|" + pane("MainIDP", "")},
        {"a blank before the version", " layout2|"},
        {"a layer the loader counts up to for ever",
         layout(pane("ColourAdjustPanel", "C", "dir=2;layer=2147483647;row=0"))},
        {"a layer in exponent form", layout(pane("ColourAdjustPanel", "C", "dir=2;layer=1e9;row=0"))},
        {"a layer just past the bound", layout(pane("ColourAdjustPanel", "C", "dir=2;layer=100;row=0"))},
        {"a negative layer", layout(pane("ColourAdjustPanel", "C", "dir=2;layer=-1;row=0"))},
        {"a row past the bound", layout(pane("ColourAdjustPanel", "C", "dir=2;layer=0;row=1000"))},
        {"a direction past the centre", layout(pane("ColourAdjustPanel", "C", "dir=6;layer=0;row=0"))},
        {"a number with a blank", layout(pane("ColourAdjustPanel", "C", "dir=2;layer= 1;row=0"))},
        {"a number with a sign", layout(pane("ColourAdjustPanel", "C", "dir=+2;layer=0;row=0"))},
        {"a number of eleven digits", layout(pane("ColourAdjustPanel", "C", "dir=2;layer=00000000001;row=0"))},
        {"an empty number", layout(pane("ColourAdjustPanel", "C", "dir=;layer=0;row=0"))},
        {"a huge size", "layout2|name=A;bestw=100001|"},
        {"a huge proportion", "layout2|name=A;prop=100000001|"},
        {"a state beyond 32 bits", "layout2|name=A;state=4294967296|"},
        {"a floating position far off", "layout2|name=A;floatx=-100001|"},
        {"an unknown key", "layout2|name=A;colour=1|"},
        {"a key in capitals", "layout2|Name=A|"},
        {"a key twice", "layout2|name=A;layer=1;layer=2|"},
        {"a field without a value sign", "layout2|name=A;layer|"},
        {"an empty field", "layout2|name=A;;layer=1|"},
        {"a lone backslash at the end", "layout2|name=A;caption=B\\"},
        {"a control character", "layout2|name=A;caption=B\x07|"},
        {"a record after the end", "layout2|name=A||name=B|"},
        {"a dock size with a huge layer", layout() + "dock_size(5,2147483647,0)=10|"},
        {"a dock size in exponent form", layout() + "dock_size(5,0,0)=1e9|"},
        {"a dock size with two numbers", layout() + "dock_size(5,0)=10|"},
        {"a dock size with four numbers", layout() + "dock_size(5,0,0,0)=10|"},
        {"a dock size without its size", layout() + "dock_size(5,0,0)|"},
        {"a dock size with a direction past the centre", layout() + "dock_size(6,0,0)=10|"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(GUILayoutCheck::isAcceptable(row.text)) << row.text;
    }
}

TEST(GUILayoutCheck, SizeAndRecordCountHaveCapsFarAboveRealLayouts)
{
    // A real layout is a few kilobytes.
    ASSERT_LT(layout().size() * 50, GUILayoutCheck::kMaxBytes);

    // Filled up to the cap with a long caption: accepted; one byte more: not.
    const std::string head = "layout2|name=A;caption=";
    const std::string full = head + std::string(GUILayoutCheck::kMaxBytes - head.size() - 1, 'x') + "|";
    ASSERT_EQ(full.size(), GUILayoutCheck::kMaxBytes);
    EXPECT_TRUE(GUILayoutCheck::isAcceptable(full));
    EXPECT_FALSE(GUILayoutCheck::isAcceptable(full + "|"));

    std::string many = "layout2|";
    for (std::size_t i = 0; i < GUILayoutCheck::kMaxRecords; ++i)
        many += "dock_size(2,0,0)=10|";
    EXPECT_TRUE(GUILayoutCheck::isAcceptable(many));
    EXPECT_FALSE(GUILayoutCheck::isAcceptable(many + "dock_size(2,0,0)=10|"));
}

TEST(GUILayoutCheck, HostileSizesAreRefusedQuickly)
{
    std::string repeated = "layout2|";
    while (repeated.size() < 6500 * 1000)
        repeated += layout().substr(8);
    const struct
    {
        const char* name;
        std::string text;
    } rows[] = {
        {"6.5 MB of repeated layout", repeated},
        {"a 100 MB line", "layout2|name=A;caption=" + std::string(100u * 1000 * 1000, 'x')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(GUILayoutCheck::isAcceptable(row.text));
        // Refused on its size, before any parsing.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
}

// The fuzzer's seeds say by their names what the check must answer.
TEST(GUILayoutCheck, JudgesTheFuzzSeedsAsTheirNamesSay)
{
    int judged = 0;
    for (const auto& entry : std::filesystem::directory_iterator("fuzz/seeds/gui-layout")) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_TRUE(name.rfind("good-", 0) == 0 || name.rfind("bad-", 0) == 0);
        EXPECT_EQ(GUILayoutCheck::isAcceptable(text), name.rfind("good-", 0) == 0);
        ++judged;
    }
    EXPECT_GE(judged, 4);
}

} // namespace
