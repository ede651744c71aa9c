/*
 * Checks the undo entries of list rows by replaying them on a list double. An entry is built from
 * a kind, a list, a row index and a mapping; undo and redo then turn into calls on the list, which
 * the double logs as text for comparison. The remaining tests cover the arguments the constructor
 * refuses and the column types of the list's model node.
 */
#include "GUI/colourmapping/ColourMappingListCtrlUndo.h"

#include "ColourMappingRowListDouble.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "foundation/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The undo entries of adding, inserting and deleting list rows, against a
// stand-in list that logs the calls it gets.

namespace
{

using ColourMappingTestSupport::RowListDouble;
using GUI::ColourMapping;
using GUI::ColourMappingListCtrlUndo;

TEST(ColourMappingListCtrlUndo, UndoAndRedo_CallTheListWithoutNewEntries)
{
    struct Row
    {
        const char* name;
        int kind;
        const char* description;
        std::vector<std::string> undoCalls;
        std::vector<std::string> redoCalls;
    };
    // Kinds 0 and 1 undo alike by removing row 1, but redo differs: an add appends without naming
    // a row, while an insert goes back to index 1. Kind 2 mirrors the insert.
    const Row rows[] = {
        {"add", 0, "Add Colour Mapping", {"remove 1"}, {"add"}},
        {"insert", 1, "Insert Colour Mapping", {"remove 1"}, {"insert 1"}},
        {"delete", 2, "Delete Colour Mapping", {"insert 1"}, {"remove 1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RowListDouble list;
        auto mapping = std::make_shared<ColourMapping>();
        list.addColourMapping(std::make_shared<ColourMapping>(), false);
        list.addColourMapping(mapping, false);
        // Filling the list was logged too, so the log is cleared to leave only the entry's own
        // calls.
        list.log.clear();
        if (row.kind == 2) {
            list.rows.pop_back(); // the deleted row is gone when the entry is made
        }
        ColourMappingListCtrlUndo entry(row.kind, &list, 1, mapping);
        EXPECT_EQ(entry.getDescription(), row.description);
        EXPECT_TRUE(entry.isValid());
        entry.undo();
        EXPECT_EQ(list.log, row.undoCalls);
        list.log.clear();
        entry.redo();
        EXPECT_EQ(list.log, row.redoCalls);
        // The same mapping object comes back.
        EXPECT_EQ(list.rows.back()->mapping == mapping, row.kind != 2);
    }
}

TEST(ColourMappingListCtrlUndo, Constructor_RefusesUnknownKindsBeforeMissingObjects)
{
    RowListDouble list;
    auto mapping = std::make_shared<ColourMapping>();
    // The values just outside the valid kinds 0 to 2. List and mapping are null as well, so
    // getting the kind's error shows that the kind is checked first.
    for (int kind : {-1, 3}) {
        SCOPED_TRACE(kind);
        try {
            ColourMappingListCtrlUndo entry(kind, nullptr, 0, nullptr);
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
            EXPECT_EQ(e.getDetails(), "Corrupt internal data");
        }
    }
    // With a valid kind, pass 0 leaves out only the list and pass 1 only the mapping; either one
    // alone must be refused.
    for (int missing = 0; missing < 2; ++missing) {
        try {
            ColourMappingListCtrlUndo entry(0, missing == 0 ? nullptr : &list, 0, missing == 0 ? mapping : nullptr);
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        }
    }
}

TEST(ColourMappingListModelNode, GetColumnType_NamesTwoColumnsAndRefusesOthers)
{
    EXPECT_EQ(GUI::ColourMappingListModelNode::GetColumnType(0), "void*");
    EXPECT_EQ(GUI::ColourMappingListModelNode::GetColumnType(1), "double");
    try {
        // Columns 0 and 1 exist, so 2 is the first index past the end.
        GUI::ColourMappingListModelNode::GetColumnType(2);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_INVALID_PARAMETERS);
        EXPECT_EQ(e.getDetails(), "invalid col index in GUI::ColourMappingListModelNode::GetColumnType");
    }
}

} // namespace
