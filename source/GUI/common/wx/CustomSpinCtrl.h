#pragma once

#include "GUI/common/wx/CustomSpinCtrlBase.h"

/// An integer spin field that tells receivers whether a change is still going
/// on: wxEVT_SPINCTRL_UPDATING while the user holds an arrow key or the mouse
/// on the arrows, one wxEVT_SPINCTRL when that ends and after every edit of
/// the text (see `CustomSpinCtrlBase` for the exact sequence). Receivers bind
/// both types to one handler and read the value from the control.
///
/// Up and Down step by 1, Page Up and Page Down by 10, always within the
/// range. A child window owned by its parent; GUI thread only.
class CustomSpinCtrl : public CustomSpinCtrlBase
{
public:
    /// Range 0 to 100, value 0 (or `text` when it is an integer); right-aligned
    /// text. Set range and value afterwards with the setters. When the toolkit
    /// cannot create the window no handler is bound.
    CustomSpinCtrl(wxWindow* parent, const wxString& text = wxEmptyString, const wxString& name = "CustomSpinCtrl");

    int GetValue() const;
    /// Sends no event.
    void SetValue(int value);
    /// Takes the value from `text` (clamped); a text that is not an integer
    /// keeps the value. Sends no event.
    void SetValue(const wxString& text);
    /// Sends no event; the value is clamped into the new range.
    void SetRange(int minimum, int maximum);
    int GetMin() const;
    int GetMax() const;

protected:
    void sendSpinEvent(bool updating, const wxString& text) override;
};
