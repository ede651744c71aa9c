/*
 * Puts an int interface over the base's double state: setters go to the base's quiet functions,
 * getters round back, and the base calls `sendSpinEvent` when a change is to be reported.
 */
#include "GUI/common/wx/CustomSpinCtrl.h"

#include <cmath>

CustomSpinCtrl::CustomSpinCtrl(wxWindow* parent, const wxString& text, const wxString& name) : CustomSpinCtrlBase(true)
{
    createParts(parent, wxID_ANY, text, wxALIGN_RIGHT | wxTE_PROCESS_ENTER, name, 0, 100, 0, 1,
                /*takeTextOnEnterOnly=*/false, /*alwaysStepKeys=*/true);
}

int CustomSpinCtrl::GetValue() const
{
    return static_cast<int>(std::lround(value()));
}

void CustomSpinCtrl::SetValue(int value)
{
    setValueQuietly(value);
}

void CustomSpinCtrl::SetValue(const wxString& text)
{
    setTextQuietly(text);
}

void CustomSpinCtrl::SetRange(int minimum, int maximum)
{
    setRangeQuietly(minimum, maximum);
}

int CustomSpinCtrl::GetMin() const
{
    return static_cast<int>(std::lround(minimum()));
}

int CustomSpinCtrl::GetMax() const
{
    return static_cast<int>(std::lround(maximum()));
}

void CustomSpinCtrl::sendSpinEvent(bool updating, const wxString& text)
{
    wxSpinEvent event(updating ? wxEVT_SPINCTRL_UPDATING : wxEVT_SPINCTRL, GetId());
    event.SetEventObject(this);
    // The position is the clamped value, the string the text as typed: "250" in a range of 0 to
    // 100 sends position 100 with "250".
    event.SetPosition(GetValue());
    event.SetString(text);
    HandleWindowEvent(event);
}
