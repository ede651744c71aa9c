// The main frame's size bookkeeping without the toolkit: the normal size a
// restore goes back to, the side column's width and the toolbar rows.

#include "GUI/common/FrameSizeModel.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using GUI::FrameSizeModel;
using Size = FrameSizeModel::Size;
using Toolbar = FrameSizeModel::Toolbar;

const Size kLeast{400, 300};

struct Resize
{
    Size size;
    bool maximised;
    bool minimised;
    bool restore;     // what resized answers
    Size normalAfter; // getNormalSize afterwards
};

void runResizes(FrameSizeModel& model, const std::vector<Resize>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Resize& step = steps[i];
        SCOPED_TRACE(::testing::Message() << "step " << i << ": " << step.size.width << " x " << step.size.height);
        EXPECT_EQ(model.resized(step.size, kLeast, step.maximised, step.minimised), step.restore);
        EXPECT_EQ(model.getNormalSize().width, step.normalAfter.width);
        EXPECT_EQ(model.getNormalSize().height, step.normalAfter.height);
    }
}

TEST(FrameSizeModel, ARestoreToLessThanHoldsThePanesGoesBackToTheLastNormalSize)
{
    FrameSizeModel model({800, 600});
    EXPECT_EQ(model.getNormalSize().width, 800);
    runResizes(model, {
                          {{1000, 700}, false, false, false, {1000, 700}}, // a person's size
                          {{1280, 1000}, true, false, false, {1000, 700}}, // maximised: not noted
                          {{176, 50}, false, false, true, {1000, 700}},    // restored to a menu bar's size
                          {{176, 50}, false, false, false, {1000, 700}},   // once
                      });
}

// Too short is too small however wide: a restore to the screen's width but a
// menu bar's height is given the normal size back, once; the size given back
// is noted as the normal size again, and a later small size without a
// maximise before it is no restore.
TEST(FrameSizeModel, ARestoreToAWideButTooShortSizeGetsTheNormalSizeBackOnce)
{
    FrameSizeModel model({800, 600});
    runResizes(model, {
                          {{1000, 700}, false, false, false, {1000, 700}}, // a person's size
                          {{1280, 1000}, true, false, false, {1000, 700}}, // maximised
                          {{1280, 50}, false, false, true, {1000, 700}},   // restored wide but short
                          {{1000, 700}, false, false, false, {1000, 700}}, // the size given back
                          {{1280, 50}, false, false, false, {1000, 700}},  // no maximise before it
                          {{300, 900}, true, false, false, {1000, 700}},   // maximised again
                          {{300, 900}, false, false, true, {1000, 700}},   // restored tall but narrow
                      });
}

TEST(FrameSizeModel, SmallSizesWhileTheFrameComesUpAreNoRestores)
{
    FrameSizeModel model({800, 600});
    runResizes(model, {
                          {{176, 50}, false, false, false, {800, 600}},  // before the first show
                          {{200, 100}, false, true, false, {800, 600}},  // minimised: ignored
                          {{900, 650}, false, false, false, {900, 650}}, // the first normal size
                      });
}

// A maximise the size events did not show (maximised and restored again
// before one came) counts as well.
TEST(FrameSizeModel, AMaximiseWithoutItsSizeEventCounts)
{
    FrameSizeModel model({800, 600});
    model.maximised();
    EXPECT_TRUE(model.resized({176, 50}, kLeast, false, false));
    EXPECT_EQ(model.getNormalSize().width, 800);
    // A normal size in between clears it.
    model.maximised();
    EXPECT_FALSE(model.resized({820, 610}, kLeast, false, false));
    EXPECT_FALSE(model.resized({176, 50}, kLeast, false, false));
}

// A restore's size and its change of state come in either order: the frame
// hears of the restore once for each, and gives the normal size back once.
TEST(FrameSizeModel, ARestoresSizeBeforeOrAfterItsChangeOfStateGivesTheNormalSizeBackOnce)
{
    const Size normal{900, 650};
    const Size maximised{1280, 1000};
    const Size menuBar{176, 50};
    struct Event
    {
        bool stateChange; // unmaximised(); otherwise resized()
        Size size;
        bool maximised; // what the frame reads when resized() is called
        bool restore;
    };
    struct Case
    {
        const char* order;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"size first, the frame still reading as maximised",
         {{false, menuBar, true, false}, {true, menuBar, false, true}}},
        {"size first, the state already changed", {{false, menuBar, false, true}, {true, menuBar, false, false}}},
        {"state first, with the maximised size still in place",
         {{true, maximised, false, false}, {false, menuBar, false, true}}},
        {"restored to a size that holds the panes", {{false, normal, true, false}, {true, normal, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        FrameSizeModel model({800, 600});
        EXPECT_FALSE(model.resized(normal, kLeast, false, false));
        model.maximised();
        EXPECT_FALSE(model.resized(maximised, kLeast, true, false));
        for (const Event& event : c.events) {
            const bool restore = event.stateChange ? model.unmaximised(event.size, kLeast)
                                                   : model.resized(event.size, kLeast, event.maximised, false);
            EXPECT_EQ(restore, event.restore) << event.size.width << " x " << event.size.height;
        }
        EXPECT_EQ(model.getNormalSize().width, normal.width);
        EXPECT_EQ(model.getNormalSize().height, normal.height);
    }
}

// The built-in layout's side column follows the frame: it gets the width
// the layout gives it for each new size, until a person drags its edge; a
// layout file's column keeps its width.
TEST(FrameSizeModel, TheSideColumnFollowsTheFrameUntilAPersonSetsItsWidth)
{
    FrameSizeModel model({800, 600});
    struct Step
    {
        const char* name;
        int now, wanted;
        int give;
        bool following;
    };
    const Step steps[] = {
        {"no column yet", 0, 300, 0, true},
        {"the layout's width for a larger frame", 250, 300, 300, true},
        {"laid out so", 300, 300, 0, true},
        {"the frame grows", 300, 420, 420, true},
        {"the frame shrinks again", 420, 300, 300, true},
        {"the column hidden", 0, 300, 0, true},
        {"shown again after the frame grew", 300, 420, 420, true},
        {"laid out so, then a layout of the same width", 420, 420, 0, true},
        {"a person dragged the edge", 360, 300, 0, false},
        {"the frame grows after that", 360, 420, 0, false},
        {"the frame comes back to the dragged width's frame", 360, 360, 0, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(model.fitSideDock(step.now, step.wanted), step.give);
        EXPECT_EQ(model.sideDockFollowsFrame(), step.following);
    }
    // The built-in layout again (View > Reset GUI Layout): it follows anew.
    model.followBuiltInSideDock(true);
    EXPECT_EQ(model.fitSideDock(360, 420), 420);
    // A layout file's column: left as it is.
    model.followBuiltInSideDock(false);
    EXPECT_EQ(model.fitSideDock(360, 300), 0);
}

// The built-in layout's panes share the column's height: each gets what it
// asks for from the top and the last one the rest; in a short column each
// keeps its least and the rest goes from the top down; once a person has
// dragged the edge between two panes their heights stay.
TEST(FrameSizeModel, TheSidePanesGetTheHeightsTheyAskForFromTheTop)
{
    using Pane = FrameSizeModel::SidePane;
    struct Case
    {
        const char* name;
        int height;
        std::vector<Pane> panes; // id, wanted, least, proportion now
        std::vector<int> shares; // none: left as they are
    };
    const Case cases[] = {
        {"room for all: the last takes the rest",
         870,
         {{1, 140, 140, 100000}, {2, 440, 80, 100000}, {3, 200, 120, 100000}},
         {140, 440, 290}},
        {"a short column: the last keeps its least, the one above scrolls",
         600,
         {{1, 140, 140, 100000}, {2, 440, 80, 100000}, {3, 200, 120, 100000}},
         {140, 340, 120}},
        {"shorter than the least heights: in their ratio",
         170,
         {{1, 140, 140, 100000}, {2, 440, 80, 100000}, {3, 200, 120, 100000}},
         {70, 40, 60}},
        {"one pane hidden", 870, {{1, 140, 140, 100000}, {3, 200, 120, 100000}}, {140, 730}},
        {"already so", 870, {{1, 140, 140, 140}, {2, 440, 80, 440}, {3, 200, 120, 290}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameSizeModel model({800, 600});
        EXPECT_EQ(model.fitSidePanes(c.height, c.panes), c.shares);
        EXPECT_TRUE(model.sidePanesFollowFrame());
    }

    FrameSizeModel model({800, 600});
    EXPECT_EQ(model.fitSidePanes(870, {{1, 140, 140, 1}, {2, 440, 80, 1}}), (std::vector<int>{140, 730}));
    // The frame grows: the panes follow.
    EXPECT_EQ(model.fitSidePanes(970, {{1, 140, 140, 140}, {2, 440, 80, 730}}), (std::vector<int>{140, 830}));
    // A person dragged the edge between them: theirs from then on.
    EXPECT_EQ(model.fitSidePanes(970, {{1, 140, 140, 300}, {2, 440, 80, 670}}), std::vector<int>{});
    EXPECT_FALSE(model.sidePanesFollowFrame());
    EXPECT_EQ(model.fitSidePanes(1070, {{1, 140, 140, 300}, {2, 440, 80, 670}}), std::vector<int>{});
    // The built-in layout again: they follow anew; a layout file's: not.
    model.followBuiltInSideDock(true);
    EXPECT_EQ(model.fitSidePanes(1070, {{1, 140, 140, 300}, {2, 440, 80, 670}}), (std::vector<int>{140, 930}));
    model.followBuiltInSideDock(false);
    EXPECT_EQ(model.fitSidePanes(870, {{1, 140, 140, 300}, {2, 440, 80, 670}}), std::vector<int>{});
}

std::vector<int> rowsOf(const std::vector<Toolbar>& toolbars)
{
    std::vector<int> rows;
    for (const Toolbar& toolbar : toolbars)
        rows.push_back(toolbar.row);
    return rows;
}

/// Four toolbars side by side in the first row from x 0.
std::vector<Toolbar> firstRow()
{
    return {{1, true, 0, 200, 199}, {2, true, 0, 150, 349}, {3, true, 0, 200, 549}, {4, true, 0, 300, 849}};
}

TEST(FrameSizeModel, ToolbarsTakeAsManyRowsAsTheWidthNeedsAndOneAgainWhenWide)
{
    FrameSizeModel model({800, 600});
    std::vector<Toolbar> toolbars = firstRow();
    EXPECT_FALSE(model.fitToolbarRows(toolbars, 1280));
    EXPECT_EQ(rowsOf(toolbars), (std::vector<int>{0, 0, 0, 0}));

    // 500 wide: 200 + 150 in the first row, 200 + 300 in the second.
    EXPECT_TRUE(model.fitToolbarRows(toolbars, 500));
    EXPECT_EQ(rowsOf(toolbars), (std::vector<int>{0, 0, 1, 1}));
    // 320 wide: no two fit side by side.
    EXPECT_TRUE(model.fitToolbarRows(toolbars, 320));
    EXPECT_EQ(rowsOf(toolbars), (std::vector<int>{0, 1, 2, 3}));
    // Laid out so, nothing changes at that width.
    for (Toolbar& toolbar : toolbars)
        toolbar.right = toolbar.width - 1;
    EXPECT_FALSE(model.fitToolbarRows(toolbars, 320));

    // Wide again: the toolbars moved below come back into the first row.
    EXPECT_TRUE(model.fitToolbarRows(toolbars, 1280));
    EXPECT_EQ(rowsOf(toolbars), (std::vector<int>{0, 0, 0, 0}));
}

// A toolbar a person put on a row of its own stays there, and hidden or
// floating toolbars take no room.
TEST(FrameSizeModel, ToolbarsOutsideTheSharedRowKeepTheirPlaces)
{
    FrameSizeModel model({800, 600});
    std::vector<Toolbar> toolbars = firstRow();
    toolbars[1].row = 2;            // a person's own row
    toolbars[2].inTopLayer = false; // hidden
    toolbars[3].right = 499;
    EXPECT_FALSE(model.fitToolbarRows(toolbars, 600));
    EXPECT_EQ(rowsOf(toolbars), (std::vector<int>{0, 2, 0, 0}));
    EXPECT_TRUE(model.fitToolbarRows(toolbars, 450));
    EXPECT_EQ(rowsOf(toolbars), (std::vector<int>{0, 2, 0, 1}));
}

// The dock manager keeps a toolbar's place as a pixel offset from the last
// layout: after the window was narrowed, a toolbar whose place lies past the
// edge has its row laid out anew although no row changed.
TEST(FrameSizeModel, AToolbarLeftPastTheEdgeIsLaidOutAgain)
{
    FrameSizeModel model({800, 600});
    std::vector<Toolbar> toolbars = firstRow();
    toolbars[3].right = 1199; // moved to the right in a wider window
    EXPECT_TRUE(model.fitToolbarRows(toolbars, 1000));
    EXPECT_EQ(rowsOf(toolbars), (std::vector<int>{0, 0, 0, 0}));
    // Its last column on the window's last one: inside.
    toolbars[3].right = 999;
    EXPECT_FALSE(model.fitToolbarRows(toolbars, 1000));
    toolbars[3].right = 1000;
    EXPECT_TRUE(model.fitToolbarRows(toolbars, 1000));
}

} // namespace
