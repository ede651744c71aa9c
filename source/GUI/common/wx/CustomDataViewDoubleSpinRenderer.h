#pragma once

#include <wx/dataview.h>

/// A data-view cell that shows a double and edits it in place with the
/// toolkit's double spin control, within a range and increment fixed at
/// construction. The colour-mapping list's weight column derives from it.
/// Owned by its data-view column; GUI thread only.
class CustomDataViewDoubleSpinRenderer : public wxDataViewCustomRenderer
{
public:
    /// A renderer of variant type "double", editable, right-aligned.
    CustomDataViewDoubleSpinRenderer(double minimum, double maximum, double increment);

    /// The text a value is shown as ("%lg": 0.25 shows "0.25", 1 shows "1").
    static wxString formatValue(double value);

    bool SetValue(const wxVariant& value) override;
    bool GetValue(wxVariant& value) const override;
    bool HasEditorCtrl() const override;
    /// A plain wxSpinCtrlDouble (named "wxSpinCtrlDouble") over `labelRect`,
    /// owned by `parent`.
    wxWindow* CreateEditorCtrl(wxWindow* parent, wxRect labelRect, const wxVariant& value) override;
    bool Render(wxRect cell, wxDC* dc, int state) override;
    /// 80 x 16 pixels.
    wxSize GetSize() const override;
    bool GetValueFromEditorCtrl(wxWindow* editor, wxVariant& value) override;

    double getMinimum() const { return minimum; }
    double getMaximum() const { return maximum; }
    double getIncrement() const { return increment; }

protected:
    double value = 0.0;

private:
    const double minimum;
    const double maximum;
    const double increment;
};
