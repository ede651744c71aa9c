/*
 * Exposes the base's double state without rounding it: setters go to the quiet functions, which
 * send nothing, while the user's steps and edits come back through `sendSpinEvent`.
 */
#include "GUI/common/wx/CustomSpinCtrlDouble.h"

CustomSpinCtrlDouble::CustomSpinCtrlDouble(wxWindow* parent, const wxString& text, long style, const wxString& name,
                                           double minimum, double maximum, double initial, double increment,
                                           wxWindowID id)
    : CustomSpinCtrlBase(false)
{
    // The same style bit that makes Enter end an edit also holds back the updating events while
    // typing.
    createParts(parent, id, text, style, name, minimum, maximum, initial, increment,
                /*takeTextOnEnterOnly=*/(style & wxTE_PROCESS_ENTER) != 0, /*alwaysStepKeys=*/false);
}

double CustomSpinCtrlDouble::GetValue() const
{
    return value();
}

void CustomSpinCtrlDouble::SetValue(double value)
{
    setValueQuietly(value);
}

void CustomSpinCtrlDouble::SetValue(const wxString& text)
{
    setTextQuietly(text);
}

void CustomSpinCtrlDouble::SetRange(double minimum, double maximum)
{
    setRangeQuietly(minimum, maximum);
}

double CustomSpinCtrlDouble::GetMin() const
{
    return minimum();
}

double CustomSpinCtrlDouble::GetMax() const
{
    return maximum();
}

void CustomSpinCtrlDouble::SetIncrement(double increment)
{
    setIncrementQuietly(increment);
}

double CustomSpinCtrlDouble::GetIncrement() const
{
    return increment();
}

void CustomSpinCtrlDouble::SetDigits(unsigned digits)
{
    // Changes the text only: 0.126 at two digits shows "0.13", yet `GetValue` still returns 0.126.
    setDigitsQuietly(static_cast<int>(digits));
}

unsigned CustomSpinCtrlDouble::GetDigits() const
{
    // The base marks the general format with -1, which a bare cast would turn into a huge unsigned
    // number.
    return digits() < 0 ? 0u : static_cast<unsigned>(digits());
}

void CustomSpinCtrlDouble::sendSpinEvent(bool updating, const wxString& text)
{
    wxSpinDoubleEvent event(updating ? wxEVT_SPINCTRLDOUBLE_UPDATING : wxEVT_SPINCTRLDOUBLE, GetId(), GetValue());
    event.SetEventObject(this);
    event.SetString(text);
    HandleWindowEvent(event);
}
