// Closing the image empties the whole history, groups still open included,
// whoever opened them.
#include "GUI/project/ImageProject.h"
#include "GUI/project/ProjectTestSupport.h"
#include "GUI/undo/BaseUndoStack.h"
#include "GUI/undo/UndoStack.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using GUI::globalUndoStack;

/// An edit that changes nothing.
struct NoEdit : GUI::UndoStackEntry
{
    bool isValid() override { return true; }
    void undo() override {}
    void redo() override {}
};

class ImageProjectCloseTest : public ::testing::Test
{
protected:
    // The history is one global object shared by every test in the process, so it is emptied both
    // before and after each test.
    void SetUp() override { ProjectTest::clearGlobalHistory(); }
    void TearDown() override { ProjectTest::clearGlobalHistory(); }
};

TEST_F(ImageProjectCloseTest, ClosingEndsTheImagesOpenUndoGroups)
{
    struct Row
    {
        const char* name;
        int groups;
        bool undoneInside;
    };
    // The last row stacks two groups of two edits each and undoes the newest, so closing has to
    // drop an entry waiting for redo as well as both groups.
    const Row rows[] = {
        {"no group", 0, false},
        {"a mapping editor's visit", 1, false},
        {"a visit inside the wizard's run, one edit undone", 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto project = ProjectTest::SizedProject::make(40, 30);
        // Recorded outside any group, so even the row without groups has something for the close
        // to clear.
        globalUndoStack.addAction(std::make_shared<NoEdit>());
        for (int g = 0; g < row.groups; ++g) {
            globalUndoStack.pushSubStack(std::make_shared<GUI::UndoStack>("group"));
            globalUndoStack.addAction(std::make_shared<NoEdit>());
            globalUndoStack.addAction(std::make_shared<NoEdit>());
        }
        if (row.undoneInside)
            ASSERT_TRUE(globalUndoStack.undoLastAction());

        ASSERT_TRUE(project->close(true));
        // False means that no group was left to pop. This is checked first, since a pop that
        // succeeded would change what the following checks see.
        EXPECT_FALSE(globalUndoStack.popSubStack()) << "a group was left open";
        EXPECT_FALSE(globalUndoStack.canUndo());
        EXPECT_FALSE(globalUndoStack.canRedo());
        EXPECT_FALSE(globalUndoStack.canUndoCurrent());
        EXPECT_FALSE(globalUndoStack.canRedoCurrent());
        EXPECT_FALSE(project->isModified());
        // Keeps a row that failed from passing its leftovers to the next one.
        ProjectTest::clearGlobalHistory();
    }
}

} // namespace
