#pragma once

#include <memory>

namespace GUI
{

class ColourMapping;
class ColourMappingRowList;

/// An observer of the colour-mapping list: told synchronously about every
/// structural change and about the selected row, always with the list first.
/// Implemented by the colour-mapping panel and the region picking layer.
/// GUI thread only.
class CMLCUpdateListener
{
public:
    virtual ~CMLCUpdateListener() = default;

    /// A row was appended or inserted at `row`.
    virtual void colourMappingAdded(ColourMappingRowList* control, const std::shared_ptr<ColourMapping>& mapping,
                                    int row) = 0;
    /// The row was removed; the rows after it have already moved up by one.
    virtual void colourMappingRemoved(ColourMappingRowList* control, int row) = 0;
    /// The row's mapping changed, or the row got another mapping.
    virtual void colourMappingModified(ColourMappingRowList* control, const std::shared_ptr<ColourMapping>& mapping,
                                       int row) = 0;
    /// All rows were removed at once.
    virtual void colourMappingsCleared(ColourMappingRowList* control) = 0;
    /// The selected row (-1 for none) differs from the last one reported.
    virtual void selectionChanged(ColourMappingRowList* control, int row) = 0;
    /// The list took another model or image: rebuild all state from the rows.
    virtual void listModelChanged(ColourMappingRowList* control) = 0;
};

} // namespace GUI
