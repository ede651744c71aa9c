// The edit toolbar in a frame wired as the main frame wires its Edit menu:
// wxID_UNDO and wxID_REDO bound once, on the frame, to the application's undo
// stack.

#include "GUI/undo/wx/EditToolBar.h"

#include "GUI/undo/BaseUndoStack.h"
#include "GUI/undo/RecordingUndoEntry.h"
#include "support/GUITestHarness.h"

#include <wx/aui/framemanager.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using GUI::BaseUndoStack;
using GUI::EditToolBar;
using GUI::globalUndoStack;
using UndoTesting::CallLog;
using UndoTesting::RecordingUndoEntry;

/// Leaves the application's stack without sub-stacks and with empty lists.
void clearGlobalUndoStack(CallLog& log)
{
    // Sub-stacks have to go first: an add lands in the innermost open level, so with one still
    // open the sweep entry would go there and leave the base lists as they were.
    while (globalUndoStack.popSubStack()) {
    }
    // Adding empties the redo list; discarding then empties the undo list.
    globalUndoStack.addAction(std::make_shared<RecordingUndoEntry>("sweep", log));
    // This removes the sweep entry and also what the pops above left behind, since a closed
    // sub-stack can stay in the level below as one entry of its own.
    while (globalUndoStack.discardLastAction()) {
    }
}

/// A frame with an Edit menu whose Undo and Redo commands are bound on the
/// frame (counting their calls), and the edit toolbar as a docked AUI pane.
class EditToolBarFrameFixture : public ::testing::Test
{
protected:
    // A failed ASSERT here makes gtest skip the test body but still run TearDown, which is why
    // frame is created early, before the one assertion.
    void SetUp() override
    {
        // The stack is global and outlives each test. Entries left from an earlier one would
        // change the counts and give the new toolbar's tools other tooltips.
        clearGlobalUndoStack(log);
        frame = new wxFrame(nullptr, wxID_ANY, "Edit", wxPoint(40, 40), wxSize(420, 200));
        auto* edit = new wxMenu;
        edit->Append(wxID_UNDO, "Undo\tCtrl+Z");
        edit->Append(wxID_REDO, "Redo\tCtrl+Y");
        auto* menus = new wxMenuBar;
        menus->Append(edit, "Edit");
        frame->SetMenuBar(menus);
        // A command event that a child window leaves unhandled travels up to its parent. If the
        // toolbar passed a click on, this handler would undo a second entry, and the counter makes
        // that visible.
        frame->Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                ++frameUndoCommands;
                globalUndoStack.undoLastAction();
            },
            wxID_UNDO);
        frame->Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                ++frameRedoCommands;
                globalUndoStack.redoLastAction();
            },
            wxID_REDO);

        // The manager needs its window before panes are added, and added panes are laid out only
        // by Update. The frame is shown after that, so the toolbar already has its place when the
        // tests ask for its rectangles.
        manager.SetManagedWindow(frame);
        toolbar = new EditToolBar(frame, wxID_ANY);
        manager.AddPane(toolbar, wxAuiPaneInfo().Name("EditToolBar").ToolbarPane().Top());
        manager.Update();
        ASSERT_TRUE(GUITest::showAndWait(frame));
    }

    void TearDown() override
    {
        // The manager hooks itself into the frame's event handling, so it must let go while the
        // frame still exists.
        manager.UnInit();
        // Destroying a top-level window only schedules its deletion. Pumping events carries it
        // out, and the toolbar, as a child of the frame, goes with it.
        frame->Destroy();
        GUITest::pumpEvents();
        // Comes after the toolbar is gone and while log still exists: the entries were built with
        // log, a member of this fixture, while the stack lives on.
        clearGlobalUndoStack(log);
    }

    // The entry is shared with the stack, so a test can read its undoCalls and redoCalls after the
    // stack has moved it between the lists.
    std::shared_ptr<RecordingUndoEntry> addEntry(const std::string& description)
    {
        auto entry = std::make_shared<RecordingUndoEntry>(description, log);
        globalUndoStack.addAction(entry);
        return entry;
    }

    void clickTool(int toolId) { GUITest::clickTool(toolbar, toolId); }

    CallLog log;
    wxFrame* frame = nullptr;
    EditToolBar* toolbar = nullptr;
    wxAuiManager manager;
    int frameUndoCommands = 0;
    int frameRedoCommands = 0;
};

/// What a person sees of both tools.
struct ToolsState
{
    // Tests fill this by position: undo tip, undo enabled, redo tip, redo enabled. After one add
    // with shortcuts set that is "Undo Brightness Adjust (Ctrl+Z)", true, "Redo (Ctrl+Y)", false.
    std::string undoTip;
    bool undoEnabled;
    std::string redoTip;
    bool redoEnabled;
};

void expectTools(EditToolBar* toolbar, const ToolsState& expected)
{
    EXPECT_EQ(toolbar->GetToolShortHelp(wxID_UNDO).ToStdString(), expected.undoTip);
    EXPECT_EQ(toolbar->GetToolEnabled(wxID_UNDO), expected.undoEnabled);
    EXPECT_EQ(toolbar->GetToolShortHelp(wxID_REDO).ToStdString(), expected.redoTip);
    EXPECT_EQ(toolbar->GetToolEnabled(wxID_REDO), expected.redoEnabled);
    // The tools' own labels and long help never change.
    EXPECT_EQ(toolbar->GetToolLabel(wxID_UNDO), "Undo");
    EXPECT_EQ(toolbar->GetToolLongHelp(wxID_UNDO), "Undo");
    EXPECT_EQ(toolbar->GetToolLabel(wxID_REDO), "Redo");
    EXPECT_EQ(toolbar->GetToolLongHelp(wxID_REDO), "Redo");
}

// The label functions are static and take the stack as an argument, so this needs neither a frame
// nor the global stack. A null stack gives the same plain label as an empty one.
TEST(EditToolBar, LabelsNameTheEntryOfTheCurrentLevel)
{
    CallLog log;
    BaseUndoStack stack;
    EXPECT_EQ(EditToolBar::makeUndoLabel(nullptr), "Undo");
    EXPECT_EQ(EditToolBar::makeRedoLabel(nullptr), "Redo");
    EXPECT_EQ(EditToolBar::makeUndoLabel(&stack), "Undo");
    EXPECT_EQ(EditToolBar::makeRedoLabel(&stack), "Redo");

    stack.addAction(std::make_shared<RecordingUndoEntry>("Brightness Adjust", log));
    EXPECT_EQ(EditToolBar::makeUndoLabel(&stack), "Undo Brightness Adjust");
    EXPECT_EQ(EditToolBar::makeRedoLabel(&stack), "Redo");

    stack.undoLastAction();
    EXPECT_EQ(EditToolBar::makeUndoLabel(&stack), "Undo");
    EXPECT_EQ(EditToolBar::makeRedoLabel(&stack), "Redo Brightness Adjust");

    // An open sub-stack is the current level, whatever the base level holds.
    stack.redoLastAction();
    // The redo just before puts "Brightness Adjust" back on the base undo list. The plain "Undo"
    // expected next therefore shows that the label does not fall back to the base level when the
    // sub-stack is empty.
    stack.pushSubStack(std::make_shared<GUI::UndoStack>("Wizard Adjustments"));
    EXPECT_EQ(EditToolBar::makeUndoLabel(&stack), "Undo");
    stack.addAction(std::make_shared<RecordingUndoEntry>("Hue Adjust", log));
    EXPECT_EQ(EditToolBar::makeUndoLabel(&stack), "Undo Hue Adjust");
    // Closing the sub-stack turns it into one entry of the base level under its own name, so
    // "Wizard Adjustments" now stands above "Brightness Adjust".
    stack.popSubStack();
    EXPECT_EQ(EditToolBar::makeUndoLabel(&stack), "Undo Wizard Adjustments");
}

TEST_F(EditToolBarFrameFixture, StartsWithPlainTooltipsAndDisabledTools)
{
    expectTools(toolbar, {"Undo", false, "Redo", false});
    // The shortcut texts show from the next change of the history on.
    toolbar->setUndoShortcut("Ctrl+Z");
    toolbar->setRedoShortcut("Ctrl+Y");
    // Setting a shortcut does not rebuild the tooltips, hence the same expectation as before. The
    // add below triggers the rebuild, and the redo tip gains its shortcut too although redo stays
    // disabled.
    expectTools(toolbar, {"Undo", false, "Redo", false});
    addEntry("Brightness Adjust");
    expectTools(toolbar, {"Undo Brightness Adjust (Ctrl+Z)", true, "Redo (Ctrl+Y)", false});
}

TEST_F(EditToolBarFrameFixture, ToolsFollowEveryChangeOfTheHistory)
{
    toolbar->setUndoShortcut("Ctrl+Z");
    toolbar->setRedoShortcut("Ctrl+Y");

    struct Step
    {
        const char* name;
        std::function<void()> change;
        ToolsState expected;
    };
    // The steps share one stack and run in order, each starting from the state the previous one
    // left. Moving, adding or removing a row changes what the later rows must expect.
    const std::vector<Step> steps = {
        {"add",
         [&] { addEntry("Brightness Adjust"); },
         {"Undo Brightness Adjust (Ctrl+Z)", true, "Redo (Ctrl+Y)", false}},
        {"undo",
         [&] { globalUndoStack.undoLastAction(); },
         {"Undo (Ctrl+Z)", false, "Redo Brightness Adjust (Ctrl+Y)", true}},
        {"redo",
         [&] { globalUndoStack.redoLastAction(); },
         {"Undo Brightness Adjust (Ctrl+Z)", true, "Redo (Ctrl+Y)", false}},
        {"open an empty sub-stack",
         [&] { globalUndoStack.pushSubStack(std::make_shared<GUI::UndoStack>("Wizard Adjustments")); },
         {"Undo (Ctrl+Z)", false, "Redo (Ctrl+Y)", false}},
        {"add inside the sub-stack",
         [&] { addEntry("Contrast Adjust"); },
         {"Undo Contrast Adjust (Ctrl+Z)", true, "Redo (Ctrl+Y)", false}},
        {"close the sub-stack",
         [&] { globalUndoStack.popSubStack(); },
         {"Undo Wizard Adjustments (Ctrl+Z)", true, "Redo (Ctrl+Y)", false}},
        {"discard",
         [&] { globalUndoStack.discardLastAction(); },
         {"Undo Brightness Adjust (Ctrl+Z)", true, "Redo (Ctrl+Y)", false}},
        {"shortcuts removed, then a change",
         [&] {
             // An empty shortcut drops the brackets as well, giving "Undo" and not "Undo ()". The
             // discard is the change that refreshes the tips, and it takes the last entry, so both
             // tools end up disabled.
             toolbar->setUndoShortcut("");
             toolbar->setRedoShortcut("");
             globalUndoStack.discardLastAction();
         },
         {"Undo", false, "Redo", false}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        expectTools(toolbar, step.expected);
    }
}

// Counts a pixel once if any of its colour channels differs. Images that are invalid or of unequal
// size give -1, which fails the callers' "> 20" test, so they keep polling instead of taking a
// missing screenshot for a difference.
int countDifferingPixels(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return -1;
    int differing = 0;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y))
                ++differing;
        }
    }
    return differing;
}

TEST_F(EditToolBarFrameFixture, ADisabledToolLooksDifferentFromAnEnabledOne)
{
    const wxRect rect = toolbar->GetToolRect(wxID_UNDO);
    ASSERT_FALSE(rect.IsEmpty());
    auto toolPixels = [&] {
        const wxImage shot = GUITest::screenshot(toolbar);
        return shot.IsOk() ? shot.GetSubImage(rect) : wxImage();
    };
    // The toolbar is painted once its greyed icon shows: the tool is no
    // longer one flat colour.
    wxImage disabled;
    // The disabled picture is the baseline for the comparison below. Taken before the first paint
    // it would differ from any painted tool, and the test would pass without showing anything
    // about greying.
    ASSERT_TRUE(GUITest::waitFor([&] {
        disabled = toolPixels();
        if (!disabled.IsOk())
            return false;
        wxImage flat(disabled.GetSize());
        // Fills a picture of the same size with the top left pixel's colour, so the count is the
        // number of pixels that stand out from the background. An unpainted tool of one colour
        // gives 0 and the wait goes on.
        flat.SetRGB(wxRect(disabled.GetSize()), disabled.GetRed(0, 0), disabled.GetGreen(0, 0), disabled.GetBlue(0, 0));
        return countDifferingPixels(disabled, flat) > 20;
    }));

    addEntry("Brightness Adjust");
    // The icon is drawn in colour when enabled and greyed when disabled.
    int differing = 0;
    // Repainting follows the add with some delay, so the tool is polled. The last count is kept
    // outside the lambda for the failure message.
    EXPECT_TRUE(GUITest::waitFor([&] {
        differing = countDifferingPixels(toolPixels(), disabled);
        return differing > 20;
    })) << differing
        << " pixels differ";
}

TEST_F(EditToolBarFrameFixture, OneClickUndoesOrRedoesExactlyOneEntry)
{
    auto first = addEntry("Brightness Adjust");
    auto second = addEntry("Contrast Adjust");
    auto third = addEntry("Saturation Adjust");

    // Undo takes the newest entry first: third now and second on the next click. The redo then
    // brings back second, the one undone last, leaving first and second to undo and third to redo.
    clickTool(wxID_UNDO);
    EXPECT_EQ(third->undoCalls, 1);
    EXPECT_EQ(second->undoCalls, 0);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 2u);
    EXPECT_EQ(globalUndoStack.getRedoCount(), 1u);

    clickTool(wxID_UNDO);
    EXPECT_EQ(second->undoCalls, 1);
    EXPECT_EQ(first->undoCalls, 0);

    clickTool(wxID_REDO);
    EXPECT_EQ(second->redoCalls, 1);
    EXPECT_EQ(third->redoCalls, 0);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 2u);
    EXPECT_EQ(globalUndoStack.getRedoCount(), 1u);

    // The clicks were handled by the toolbar alone, not by the frame too.
    EXPECT_EQ(frameUndoCommands, 0);
    EXPECT_EQ(frameRedoCommands, 0);
    EXPECT_EQ(toolbar->GetToolShortHelp(wxID_UNDO), "Undo Contrast Adjust");

    // The Edit menu's command reaches the frame's one handler.
    wxCommandEvent menuUndo(wxEVT_MENU, wxID_UNDO);
    menuUndo.SetEventObject(frame->GetMenuBar());
    frame->GetEventHandler()->ProcessEvent(menuUndo);
    EXPECT_EQ(frameUndoCommands, 1);
    EXPECT_EQ(second->undoCalls, 2);
    EXPECT_EQ(first->undoCalls, 0);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
}

TEST_F(EditToolBarFrameFixture, AClickOnADisabledToolDoesNothing)
{
    auto entry = addEntry("Brightness Adjust");
    // Fatal on purpose: with the tool enabled, the click below would test something else.
    ASSERT_FALSE(toolbar->GetToolEnabled(wxID_REDO));
    clickTool(wxID_REDO);
    EXPECT_EQ(entry->redoCalls, 0);
    EXPECT_EQ(frameRedoCommands, 0);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);

    // Inside an empty sub-stack both tools are off, base history or not.
    globalUndoStack.pushSubStack(std::make_shared<GUI::UndoStack>("Wizard Adjustments"));
    ASSERT_FALSE(toolbar->GetToolEnabled(wxID_UNDO));
    clickTool(wxID_UNDO);
    EXPECT_EQ(entry->undoCalls, 0);
}

TEST_F(EditToolBarFrameFixture, LeavesTheStackWhenDestroyed)
{
    // Compared as a difference, because other listeners may be registered on the global stack.
    const std::size_t listeners = globalUndoStack.getListenerCount();
    // The pane is detached first so that the manager holds no pointer to a deleted window when
    // TearDown calls UnInit. Destroy deletes a child window at once, so the listener count can be
    // read without pumping events.
    manager.DetachPane(toolbar);
    toolbar->Destroy();
    toolbar = nullptr;
    EXPECT_EQ(globalUndoStack.getListenerCount(), listeners - 1);
    // Nothing is called on the destroyed toolbar.
    addEntry("Brightness Adjust");
    // Together with the add this makes two changes, each of which would notify a listener that was
    // still registered.
    globalUndoStack.undoLastAction();
}

/// Points the data folder at an empty folder for one test.
class EditToolBarEmptyDataFolderFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whether the variable existed is kept apart from its value, so that TearDown can tell an
        // unset variable from one set to an empty text.
        hadValue = wxGetEnv("WX_LUMARET_DATA_DIR", &oldValue);
        // CreateTempFileName makes a file to reserve a unique name. The file has to be removed
        // before a folder can take that name.
        folder = wxFileName::CreateTempFileName("lumaret-empty-data");
        wxRemoveFile(folder);
        ASSERT_TRUE(wxFileName::Mkdir(folder));
        wxSetEnv("WX_LUMARET_DATA_DIR", folder);
    }
    void TearDown() override
    {
        // The environment belongs to the whole process. Left changed, it would have later tests
        // look for their icons in the folder removed below.
        if (hadValue)
            wxSetEnv("WX_LUMARET_DATA_DIR", oldValue);
        else
            wxUnsetEnv("WX_LUMARET_DATA_DIR");
        wxFileName::Rmdir(folder);
    }

    bool hadValue = false;
    wxString oldValue;
    wxString folder;
};

TEST_F(EditToolBarEmptyDataFolderFixture, MissingIconsAreReportedAndTheToolsStillWork)
{
    CallLog log;
    clearGlobalUndoStack(log);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "No icons", wxPoint(40, 40), wxSize(300, 120));
    EditToolBar* toolbar = nullptr;
    {
        // Captures log messages for this block, which covers just the toolbar's construction, the
        // moment when the icons are loaded.
        GUITest::LogCapture messages;
        toolbar = new EditToolBar(frame, wxID_ANY);
        EXPECT_TRUE(messages.contains("undo.png"));
        EXPECT_TRUE(messages.contains("redo.png"));
    }
    auto entry = std::make_shared<RecordingUndoEntry>("Brightness Adjust", log);
    globalUndoStack.addAction(entry);
    EXPECT_TRUE(toolbar->GetToolEnabled(wxID_UNDO));
    EXPECT_EQ(toolbar->GetToolShortHelp(wxID_UNDO), "Undo Brightness Adjust");
    // This fixture has no AUI manager, so destroying the frame and pumping events is enough to
    // remove the toolbar before the stack is cleared.
    frame->Destroy();
    GUITest::pumpEvents();
    clearGlobalUndoStack(log);
}

} // namespace
