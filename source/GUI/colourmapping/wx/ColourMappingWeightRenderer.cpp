/*
 * Lets the base class build the spin editor for a weight cell and hands that window to the list
 * control each time one is created.
 */
#include "GUI/colourmapping/wx/ColourMappingWeightRenderer.h"

#include "GUI/colourmapping/wx/ColourMappingListCtrl.h"

namespace GUI
{

ColourMappingWeightRenderer::ColourMappingWeightRenderer(ColourMappingListCtrl* listCtrl)
    : CustomDataViewDoubleSpinRenderer(0.0, 1.0, 0.02), listCtrl(listCtrl)
{}

wxWindow* ColourMappingWeightRenderer::CreateEditorCtrl(wxWindow* parent, wxRect labelRect, const wxVariant& value)
{
    wxWindow* editor = CustomDataViewDoubleSpinRenderer::CreateEditorCtrl(parent, labelRect, value);
    // Without a list control the editor is still returned.
    if (listCtrl)
        listCtrl->setWeightEditor(editor);
    return editor;
}

} // namespace GUI
