/*
 * Feeds saved window layouts to GUILayoutCheck::isAcceptable and compares its yes or no with the
 * expected answer. The pane and layout helpers build a text that passes, and many rows change one
 * field of it, so a limit shows as a pair of neighbours such as layer 99 and layer 100. Separate
 * tests cover the caps on bytes and records, the two rounds of unescaping, the rule that the
 * picture display MainIDP must end up shown, and sample files on disk whose name prefix gives the
 * answer. The tests share no state, so their order does not matter.
 */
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
    // The fields are joined by single ";" signs, because an empty field, as in ";;", makes the
    // check refuse the text. A caller can swap dir, layer and row through `middle` and leave the
    // rest valid. Nothing is escaped here: a caller who wants a separator inside a caption must
    // pass it escaped already.
    return "name=" + name + ";caption=" + caption + ";state=2099196;" + middle +
           ";pos=0;prop=100000;bestw=220;besth=400;minw=180;minh=-1;maxw=-1;maxh=-1;floatx=-1;floaty=-1;"
           "floatw=-1;floath=-1";
}

/// A whole layout of the main frame's kind: panes, then the dock sizes.
std::string layout(const std::string& lastPane = pane("ColourAdjustPanel", "Colour Adjust"))
{
    // The dock sizes name the places of the three default panes: (5,0,0) for MainIDP, (1,10,0) for
    // FileToolBar, (2,0,0) for the last one. A lastPane put elsewhere, say at layer 99, leaves the
    // (2,0,0) entry as it is and still passes, so panes and dock sizes need not match.
    return "layout2|" + pane("MainIDP", "", "dir=5;layer=0;row=0") + "|" +
           pane("FileToolBar", "File", "dir=1;layer=10;row=0") + "|" + lastPane +
           "|dock_size(5,0,0)=22|dock_size(1,10,0)=38|dock_size(2,0,0)=240|";
}

TEST(GUILayoutCheck, AcceptsLayoutsOfTheDockManagersOwnForm)
{
    // These rows sit on the accepted side of the limits. A floating position may be negative, as
    // with -1800, fields may be left out of a record, and the closing "|" is optional.
    const struct
    {
        const char* name;
        std::string text;
    } rows[] = {
        {"a main-frame layout", layout()},
        {"no trailing separator", layout().substr(0, layout().size() - 1)},
        // "\\|" is a "|" in a name or caption, "\\\\;" a ";" (see the escape tables).
        {"separators in a caption", layout(pane("ColourAdjustPanel", "A\\|B\\\\;C"))},
        {"a caption in another language", layout(pane("ColourAdjustPanel", "Farbanpassung \xc3\xa4\xc3\xb6"))},
        {"a floating pane off the left of the screen",
         layout("name=ViewControlPanel;caption=View;state=2099197;dir=4;layer=0;row=0;pos=0;prop=100000;"
                "bestw=220;besth=400;minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=-1800;floaty=40;floatw=260;"
                "floath=420")},
        {"a toolbar further along its row",
         layout("name=ZoomToolBar;caption=Zoom;state=2108156;dir=1;layer=10;row=1;pos=305;prop=100000;bestw=96;"
                "besth=30;minw=-1;minh=-1;maxw=-1;maxh=-1;floatx=-1;floaty=-1;floatw=-1;floath=-1")},
        {"a pane with only some fields", "layout2|name=MainIDP|name=EditToolBar;layer=10|"},
        {"at the largest layer and row", layout(pane("ImageToolBar", "Image", "dir=3;layer=99;row=99"))},
        {"empty records after the end", layout() + "||"},
    };
    for (const auto& row : rows) {
        // Names the row in a failure message, since all rows fail at the same source line. EXPECT
        // rather than ASSERT lets the remaining rows still run.
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(GUILayoutCheck::isAcceptable(row.text)) << row.text;
    }
}

TEST(GUILayoutCheck, RefusesAnythingElse)
{
    // Both the form and the value of a number count. 00000000001 is only 1 but has eleven digits,
    // while 4294967296 has ten and is refused because it is one more than 32 bits can hold. Rows
    // built on layout() keep MainIDP shown, so the altered part alone decides the answer.
    const struct
    {
        const char* name;
        // layout() ends in "|", so whatever a row appends to it starts a record of its own.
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
        {"a control character", "layout2|name=MainIDP;caption=B\x07|"},
        {"a DEL character", "layout2|name=MainIDP;caption=B\x7f|"},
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
    const std::string head = "layout2|name=MainIDP;caption=";
    // The head takes 29 bytes and the closing bar 1, which leaves kMaxBytes - 30 letters for the
    // caption. The bar added for the refused case only makes an empty record at the end, which is
    // allowed in itself, so the size must be the reason.
    const std::string full = head + std::string(GUILayoutCheck::kMaxBytes - head.size() - 1, 'x') + "|";
    ASSERT_EQ(full.size(), GUILayoutCheck::kMaxBytes);
    EXPECT_TRUE(GUILayoutCheck::isAcceptable(full));
    EXPECT_FALSE(GUILayoutCheck::isAcceptable(full + "|"));

    std::string many = "layout2|name=MainIDP|";
    // Counting starts at 1 because the MainIDP record is the first. The loop therefore ends with
    // exactly kMaxRecords records after the version, which is not counted itself. Repeating the
    // same dock size is no reason to refuse.
    for (std::size_t i = 1; i < GUILayoutCheck::kMaxRecords; ++i)
        many += "dock_size(2,0,0)=10|";
    EXPECT_TRUE(GUILayoutCheck::isAcceptable(many));
    EXPECT_FALSE(GUILayoutCheck::isAcceptable(many + "dock_size(2,0,0)=10|"));
}

TEST(GUILayoutCheck, HostileSizesAreRefusedQuickly)
{
    std::string repeated = "layout2|";
    // substr(8) drops the "layout2|" in front, so the version stands only once and the repeated
    // part consists of ordinary records. The loop stops at the first length of 6,500,000 bytes or
    // more.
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
        // The big strings are built before the clock starts, so only the check itself is timed. A
        // steady clock is not disturbed when the system time is changed.
        const auto start = std::chrono::steady_clock::now();
        // The text is not printed on failure as in the other tests, because it would put megabytes
        // into the log.
        EXPECT_FALSE(GUILayoutCheck::isAcceptable(row.text));
        // Refused on its size, before any parsing.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
}

TEST(GUILayoutCheck, JudgesFieldsAsTheDockManagerSplitsThemEscapesIncluded)
{
    // The dock manager unescapes "\|" and "\;" over the whole text, puts the
    // plain characters back into each pane record and unescapes once more
    // before splitting the record into fields: "\;" ends a field, "\\;" is a
    // ";" inside one, and a backslash before anything else is itself.
    const std::string display = "layout2|name=MainIDP|";
    // Each row starting with `display` already shows MainIDP, so the record after it decides. In
    // the file's own characters, name=A\\;layer=2147483647 is one field whose name contains
    // ";layer=2147483647", so no layer is set and it passes. With a single backslash the same text
    // splits into a name and a huge layer, and is refused.
    const struct
    {
        const char* name;
        std::string text;
        bool acceptable;
    } rows[] = {
        {"an escaped field break before a huge layer", display + "name=FileToolBar\\;layer=2147483647|", false},
        {"an escaped field break before an unknown key", display + "name=A\\;colour=1|", false},
        {"an escaped field break before a second name", display + "name=A\\;name=B|", false},
        {"a doubly escaped semicolon inside a name", display + "name=A\\\\;layer=2147483647|", true},
        {"an escaped bar inside a name (harmless)", display + "name=X\\|row=500|", true},
        {"a doubly escaped bar inside a name", display + "name=X\\\\|row=500|", true},
        {"a backslash before a plain letter", display + "name=A\\B;caption=C\\D|", true},
        {"a lone backslash at the end", display + "name=A;caption=B\\", true},
        {"an escaped bar in a dock size", display + "dock_size(5,0,0)=1\\|0|", false},
        {"an escaped bar hiding the version's end", "layout2\\|name=MainIDP|", false},
        {"the display named through an escaped field break", "layout2|name=A\\;name=MainIDP|", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GUILayoutCheck::isAcceptable(row.text), row.acceptable) << row.text;
    }
}

TEST(GUILayoutCheck, RefusesALayoutThatHidesThePictureDisplay)
{
    // Every pane starts hidden; a record names the ones shown, the last
    // record of a name wins, and a maximised pane hides all the others.
    const std::string shown = pane("MainIDP", "", "dir=5;layer=0;row=0");
    // The state is 2099196 from pane() plus 2, and the bit of value 2 is what hides a pane: the
    // row with state=2 alone hides the display too.
    const std::string hidden = "name=MainIDP;caption=;state=2099198;dir=5;layer=0;row=0";
    // What counts is the state after the last record. Shown then hidden is refused and hidden then
    // shown is accepted, although both hold the same two records. A record without a state counts
    // as shown, and blanks around a name do not make it another pane. With 65536 another pane is
    // maximised, which hides the display even though its own record shows it.
    const struct
    {
        const char* name;
        std::string text;
        bool acceptable;
    } rows[] = {
        {"the display shown", "layout2|" + shown + "|", true},
        {"the display with no state given", "layout2|name=MainIDP;dir=5|", true},
        {"only the version", "layout2|", false},
        {"only the version without a bar", "layout2", false},
        {"no record for the display", "layout2|" + pane("FileToolBar", "File") + "|", false},
        {"the display hidden", "layout2|" + hidden + "|", false},
        {"the display shown, then hidden", "layout2|" + shown + "|" + hidden + "|", false},
        {"the display hidden, then shown", "layout2|" + hidden + "|" + shown + "|", true},
        {"the display named with blanks and hidden", "layout2|" + shown + "|name= MainIDP ;state=2|", false},
        {"another pane maximised", "layout2|" + shown + "|name=FileToolBar;state=65536|", false},
        {"a name that only resembles the display's", "layout2|name=MainIDPx|", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GUILayoutCheck::isAcceptable(row.text), row.acceptable) << row.text;
    }
}

// The fuzzer's seeds and past findings say by their names what the check
// must answer.
TEST(GUILayoutCheck, JudgesTheFuzzSeedsAsTheirNamesSay)
{
    int judged = 0;
    for (const char* folder : {"fuzz/seeds/gui-layout", "fuzz/regressions/gui-layout"}) {
        // The folders are relative paths, so the test has to run from the directory that holds
        // fuzz/. If a folder is not there, the iterator throws and the test fails.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            SCOPED_TRACE(name);
            std::ifstream in(entry.path(), std::ios::binary);
            // The extra parentheses around the first iterator keep the compiler from reading this
            // line as a function declaration. Binary mode passes the bytes on unchanged.
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // rfind with position 0 can match only at the start, so it tests for a prefix. A file
            // with neither prefix has no expected answer and ends the test at once.
            ASSERT_TRUE(name.rfind("good-", 0) == 0 || name.rfind("bad-", 0) == 0);
            EXPECT_EQ(GUILayoutCheck::isAcceptable(text), name.rfind("good-", 0) == 0);
            ++judged;
        }
    }
    // Without a lower bound, empty folders would let the test pass with nothing judged.
    EXPECT_GE(judged, 9);
}

} // namespace
