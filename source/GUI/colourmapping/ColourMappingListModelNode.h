#pragma once

#include <memory>
#include <string>

namespace GUI
{

class ColourMapping;

/// One row of the colour-mapping list: the row's mapping. Rows are held by
/// shared pointer, so a caller may keep a row after it left the list; the
/// mapping may be empty (a row whose mapping is made when its first region
/// is drawn).
class ColourMappingListModelNode
{
public:
    explicit ColourMappingListModelNode(std::shared_ptr<ColourMapping> mapping = nullptr) : mapping(std::move(mapping))
    {}

    /// The variant type name of a list column: "void*" for column 0 (the
    /// mapping), "double" for column 1 (the weight). Throws `Exception`
    /// `ET_INVALID_PARAMETERS` "invalid col index in
    /// GUI::ColourMappingListModelNode::GetColumnType" for any other column.
    static std::string GetColumnType(unsigned int column);

    std::shared_ptr<ColourMapping> mapping;
};

} // namespace GUI
