#pragma once

#include "GUI/common/wx/CustomDataViewDoubleSpinRenderer.h"

namespace GUI
{

class ColourMappingListCtrl;

/// The weight column of the colour-mapping list: a double spin cell from 0 to
/// 1 in steps of 0.02 whose in-place editor sets the selected row's weight at
/// every change, not only when editing ends. Owned by its column; the list
/// control owns the column and outlives it.
class ColourMappingWeightRenderer : public CustomDataViewDoubleSpinRenderer
{
public:
    explicit ColourMappingWeightRenderer(ColourMappingListCtrl* listCtrl);

    /// The base's spin editor, handed to the list control.
    wxWindow* CreateEditorCtrl(wxWindow* parent, wxRect labelRect, const wxVariant& value) override;

private:
    ColourMappingListCtrl* listCtrl;
};

} // namespace GUI
