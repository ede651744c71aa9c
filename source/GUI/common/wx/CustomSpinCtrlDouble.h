#pragma once

#include "GUI/common/wx/CustomSpinCtrlBase.h"

/// A spin field for doubles that tells receivers whether a change is still
/// going on: wxEVT_SPINCTRLDOUBLE_UPDATING while the user holds a step key or
/// the mouse on the arrows, one wxEVT_SPINCTRLDOUBLE when that ends and after
/// every edit of the text (see `CustomSpinCtrlBase`). Receivers bind both
/// types to one handler and read the value from the control.
///
/// With wxSP_ARROW_KEYS, Up and Down step by the increment and Page Up and
/// Page Down by ten increments; without it the control does not react to
/// them. With wxTE_PROCESS_ENTER the text is taken on Enter and focus loss
/// only, else on every edit. The text shows "%g" until SetDigits is called.
/// A child window owned by its parent; GUI thread only.
class CustomSpinCtrlDouble : public CustomSpinCtrlBase
{
public:
    /// `style`: wxSP_ARROW_KEYS, wxALIGN_RIGHT, wxTE_PROCESS_ENTER as above.
    /// The value starts at `initial`, or at `text` when that is a number.
    CustomSpinCtrlDouble(wxWindow* parent, const wxString& text, long style, const wxString& name, double minimum,
                         double maximum, double initial, double increment, wxWindowID id = wxID_ANY);

    double GetValue() const;
    /// Sends no event; clamped into the range.
    void SetValue(double value);
    /// Takes the value from `text` (clamped); a text that is not a number
    /// keeps the value. Sends no event.
    void SetValue(const wxString& text);
    /// Sends no event; the value is clamped into the new range.
    void SetRange(double minimum, double maximum);
    double GetMin() const;
    double GetMax() const;
    void SetIncrement(double increment);
    double GetIncrement() const;
    /// Shows `digits` decimals ("%.Nf").
    void SetDigits(unsigned digits);
    /// The decimals shown, 0 while the general format is used.
    unsigned GetDigits() const;

protected:
    void sendSpinEvent(bool updating, const wxString& text) override;
};
