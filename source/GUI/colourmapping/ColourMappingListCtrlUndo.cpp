/*
 * Replays an add, insert or delete of a list row through the list's own calls: the stored kind
 * selects the opposite call in undo() and the original one in redo(). The row is a plain index, so
 * it names the right mapping only while the history runs its entries in order.
 */
#include "GUI/colourmapping/ColourMappingListCtrlUndo.h"

#include "GUI/colourmapping/ColourMappingRowList.h"
#include "foundation/Exception.h"

namespace GUI
{

namespace
{

const char* descriptionOf(int kind)
{
    switch (kind) {
    case ColourMappingListCtrlUndo::KIND_ADD:
        return "Add Colour Mapping";
    case ColourMappingListCtrlUndo::KIND_INSERT:
        return "Insert Colour Mapping";
    case ColourMappingListCtrlUndo::KIND_DELETE:
        return "Delete Colour Mapping";
    default:
        throw Exception(ET_INVALID_PARAMETERS, "Corrupt internal data");
    }
}

} // namespace

ColourMappingListCtrlUndo::ColourMappingListCtrlUndo(int kind, ColourMappingRowList* list, int row,
                                                     const std::shared_ptr<ColourMapping>& mapping)
    : UndoStackEntry(descriptionOf(kind)), kind(kind), list(list), mapping(mapping), row(row)
{
    // Reached only with a known kind, since descriptionOf() throws for any other while the base is
    // being built.
    if (!list || !mapping)
        throw Exception(ET_NULL_POINTER, "");
}

void ColourMappingListCtrlUndo::undo()
{
    switch (kind) {
    case KIND_ADD:
    case KIND_INSERT:
        list->removeColourMapping(row, false);
        break;
    case KIND_DELETE:
        list->insertColourMapping(mapping, row);
        break;
    default:
        throw Exception(ET_INVALID_PARAMETERS, "Corrupt internal data");
    }
}

void ColourMappingListCtrlUndo::redo()
{
    switch (kind) {
    case KIND_ADD:
        // Appends without using the stored row: a mapping added to a list of three comes back as
        // row 3.
        list->addColourMapping(mapping, false);
        break;
    case KIND_INSERT:
        list->insertColourMapping(mapping, row);
        break;
    case KIND_DELETE:
        list->removeColourMapping(row, false);
        break;
    default:
        throw Exception(ET_INVALID_PARAMETERS, "Corrupt internal data");
    }
}

} // namespace GUI
