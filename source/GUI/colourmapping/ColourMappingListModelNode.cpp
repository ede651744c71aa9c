/*
 * Gives the variant type name for each of the list's two column indices and throws for any index
 * above 1.
 */
#include "GUI/colourmapping/ColourMappingListModelNode.h"

#include "foundation/Exception.h"

namespace GUI
{

std::string ColourMappingListModelNode::GetColumnType(unsigned int column)
{
    switch (column) {
    case 0:
        return "void*";
    case 1:
        return "double";
    default:
        throw Exception(ET_INVALID_PARAMETERS, "invalid col index in GUI::ColourMappingListModelNode::GetColumnType");
    }
}

} // namespace GUI
