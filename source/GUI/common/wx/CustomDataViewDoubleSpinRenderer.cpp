#include "GUI/common/wx/CustomDataViewDoubleSpinRenderer.h"

#include <wx/spinctrl.h>

CustomDataViewDoubleSpinRenderer::CustomDataViewDoubleSpinRenderer(double minimum, double maximum, double increment)
    : wxDataViewCustomRenderer("double", wxDATAVIEW_CELL_EDITABLE, wxALIGN_RIGHT), minimum(minimum), maximum(maximum),
      increment(increment)
{}

wxString CustomDataViewDoubleSpinRenderer::formatValue(double value)
{
    return wxString::Format("%lg", value);
}

bool CustomDataViewDoubleSpinRenderer::SetValue(const wxVariant& variant)
{
    value = variant.GetDouble();
    return true;
}

bool CustomDataViewDoubleSpinRenderer::GetValue(wxVariant& variant) const
{
    variant = value;
    return true;
}

bool CustomDataViewDoubleSpinRenderer::HasEditorCtrl() const
{
    return true;
}

wxWindow* CustomDataViewDoubleSpinRenderer::CreateEditorCtrl(wxWindow* parent, wxRect labelRect,
                                                             const wxVariant& variant)
{
    const double start = variant.GetDouble();
    return new wxSpinCtrlDouble(parent, wxID_ANY, formatValue(start), labelRect.GetTopLeft(), labelRect.GetSize(),
                                wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, minimum, maximum, start, increment,
                                "wxSpinCtrlDouble");
}

bool CustomDataViewDoubleSpinRenderer::Render(wxRect cell, wxDC* dc, int state)
{
    RenderText(formatValue(value), 0, cell, dc, state);
    return true;
}

wxSize CustomDataViewDoubleSpinRenderer::GetSize() const
{
    return wxSize(80, 16);
}

bool CustomDataViewDoubleSpinRenderer::GetValueFromEditorCtrl(wxWindow* editor, wxVariant& variant)
{
    auto* spin = wxDynamicCast(editor, wxSpinCtrlDouble);
    if (!spin)
        return false;
    variant = spin->GetValue();
    return true;
}
