#include "GUI/common/wx/CustomDataViewDoubleSpinRenderer.h"

#include "GUI/common/DecimalText.h"

#include <wx/spinctrl.h>

#include <glib-object.h>

namespace
{
/// The toolkit's double spin field, which also takes a number typed with the
/// decimal separator of the user's own locale. The program runs in the C
/// locale, where GTK's field lets only digits, signs and a point be typed
/// (a comma typed into "0,5" vanished, leaving 5) and reads only those.
class DecimalSpinCtrlDouble : public wxSpinCtrlDouble
{
public:
    DecimalSpinCtrlDouble(wxWindow* parent, const wxString& text, const wxPoint& position, const wxSize& size,
                          double minimum, double maximum, double initial, double increment)
        : wxSpinCtrlDouble(parent, wxID_ANY, text, position, size, wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER, minimum,
                           maximum, initial, increment, "wxSpinCtrlDouble")
    {
        // Any character may be typed; what is read is decided below.
        g_object_set(G_OBJECT(GetHandle()), "numeric", FALSE, nullptr);
    }

    /// The typed text with a point or the user's separator; a text that is
    /// no number keeps the value, as the program's own spin fields do.
    GTKInputResult GTKInput(double* value) const override
    {
        wxString text = GetTextValue();
        text.Trim(true).Trim(false);
        double typed = 0.0;
        if (GUI::DecimalText::parse(text.utf8_string(), &typed))
            *value = typed;
        else
            g_object_get(G_OBJECT(GetHandle()), "value", value, nullptr);
        return GTKInput_Converted;
    }
};
} // namespace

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
    return new DecimalSpinCtrlDouble(parent, formatValue(start), labelRect.GetTopLeft(), labelRect.GetSize(), minimum,
                                     maximum, start, increment);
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
