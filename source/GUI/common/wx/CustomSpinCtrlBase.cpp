#include "GUI/common/wx/CustomSpinCtrlBase.h"

#include "GUI/common/DecimalText.h"

#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>

wxDEFINE_EVENT(wxEVT_SPINCTRL_UPDATING, wxSpinEvent);
wxDEFINE_EVENT(wxEVT_SPINCTRLDOUBLE_UPDATING, wxSpinDoubleEvent);

namespace
{
// The spin button only reports up and down; its own position is put back
// after every step, within a range it never reaches.
constexpr int kSpinButtonRange = 1000000;

// Repeated steps of a decimal increment collect binary rounding error
// (0.5 - 25 * 0.02 gives 1.7e-17, shown as such by "%g"); stepped values are
// rounded to this many decimals, far below anything shown.
constexpr double kStepRounding = 1e10;
} // namespace

CustomSpinCtrlBase::CustomSpinCtrlBase(bool integer) : integer_(integer) {}

CustomSpinCtrlBase::~CustomSpinCtrlBase() = default;

bool CustomSpinCtrlBase::createParts(wxWindow* parent, wxWindowID id, const wxString& text, long style,
                                     const wxString& name, double minimum, double maximum, double initial,
                                     double increment, bool takeTextOnEnterOnly, bool alwaysStepKeys)
{
    if (!wxControl::Create(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL,
                           wxDefaultValidator, name))
        return false;

    long textStyle = wxTE_PROCESS_ENTER;
    if (style & wxALIGN_RIGHT)
        textStyle |= wxTE_RIGHT;
    text_ = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, textStyle);
    spin_ = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    spin_->SetRange(-kSpinButtonRange, kSpinButtonRange);
    spin_->SetValue(0);

    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(text_, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(spin_, 0, wxEXPAND);
    SetSizer(sizer);

    takeTextOnEnterOnly_ = takeTextOnEnterOnly;
    arrowKeys_ = alwaysStepKeys || (style & wxSP_ARROW_KEYS) != 0;
    increment_ = increment;
    setRangeQuietly(minimum, maximum);
    setValueQuietly(initial);
    if (!text.empty())
        setTextQuietly(text);

    Bind(wxEVT_LEFT_DOWN, &CustomSpinCtrlBase::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CustomSpinCtrlBase::onLeftUp, this);
    spin_->Bind(wxEVT_LEFT_DOWN, &CustomSpinCtrlBase::onLeftDown, this);
    spin_->Bind(wxEVT_LEFT_UP, &CustomSpinCtrlBase::onLeftUp, this);
    if (arrowKeys_) {
        // Key events of the text field reach this control through the
        // composite window's forwarding.
        Bind(wxEVT_KEY_DOWN, &CustomSpinCtrlBase::onKeyDown, this);
        Bind(wxEVT_KEY_UP, &CustomSpinCtrlBase::onKeyUp, this);
    }
    text_->Bind(wxEVT_TEXT, &CustomSpinCtrlBase::onText, this);
    text_->Bind(wxEVT_TEXT_ENTER, &CustomSpinCtrlBase::onTextEnter, this);
    Bind(wxEVT_KILL_FOCUS, &CustomSpinCtrlBase::onKillFocus, this);
    spin_->Bind(wxEVT_SPIN_UP, &CustomSpinCtrlBase::onSpinStep, this);
    spin_->Bind(wxEVT_SPIN_DOWN, &CustomSpinCtrlBase::onSpinStep, this);
    spin_->Bind(wxEVT_SPIN, &CustomSpinCtrlBase::onSpinSwallow, this);

    SetInitialSize();
    return true;
}

wxWindowList CustomSpinCtrlBase::GetCompositeWindowParts() const
{
    wxWindowList parts;
    parts.push_back(text_);
    parts.push_back(spin_);
    return parts;
}

void CustomSpinCtrlBase::setValueQuietly(double value)
{
    value_ = clamp(integer_ ? std::round(value) : value);
    showValue();
}

void CustomSpinCtrlBase::setTextQuietly(const wxString& text)
{
    double parsed = 0.0;
    if (parse(text, parsed))
        value_ = clamp(parsed);
    showValue();
}

void CustomSpinCtrlBase::setRangeQuietly(double minimum, double maximum)
{
    if (integer_) {
        minimum = std::round(minimum);
        maximum = std::round(maximum);
    }
    minimum_ = std::min(minimum, maximum);
    maximum_ = std::max(minimum, maximum);
    value_ = clamp(value_);
    updateTextWidth();
    showValue();
}

void CustomSpinCtrlBase::setIncrementQuietly(double increment)
{
    increment_ = increment;
}

void CustomSpinCtrlBase::setDigitsQuietly(int digits)
{
    digits_ = digits;
    updateTextWidth();
    showValue();
}

void CustomSpinCtrlBase::onLeftDown(wxMouseEvent& event)
{
    changing_ = true;
    mouseHeld_ = true;
    event.Skip();
}

void CustomSpinCtrlBase::onLeftUp(wxMouseEvent& event)
{
    if (mouseHeld_) {
        changing_ = false;
        mouseHeld_ = false;
        sendSpinEvent(false, text_->GetValue());
    }
    event.Skip();
}

double CustomSpinCtrlBase::stepForKey(int keyCode) const
{
    switch (keyCode) {
    case WXK_UP:
    case WXK_NUMPAD_UP:
        return increment_;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        return -increment_;
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP:
        return 10.0 * increment_;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN:
        return -10.0 * increment_;
    default:
        return 0.0;
    }
}

void CustomSpinCtrlBase::onKeyDown(wxKeyEvent& event)
{
    const double delta = stepForKey(event.GetKeyCode());
    if (delta == 0.0) {
        event.Skip();
        return;
    }
    changing_ = true;
    keyHeld_ = true;
    // Not skipped: GTK would otherwise act on the key as well (the text field
    // passes Up and Down to the window, which moves the focus away).
    step(delta);
}

void CustomSpinCtrlBase::onKeyUp(wxKeyEvent& event)
{
    if (keyHeld_ && stepForKey(event.GetKeyCode()) != 0.0) {
        changing_ = false;
        keyHeld_ = false;
        sendSpinEvent(false, text_->GetValue());
    }
    event.Skip();
}

void CustomSpinCtrlBase::onText(wxCommandEvent& event)
{
    // Only the user's edits arrive here: the control shows its values with
    // ChangeValue, which sends no text event.
    if (!typing_)
        valueBeforeTyping_ = value_;
    typing_ = true;
    if (takeTextOnEnterOnly_) {
        event.Skip();
        return;
    }
    // Each keystroke updates the value but does not end the edit (a person
    // typing "120" means 120, not 1, 12 and 120 as three changes), and the
    // text stays as typed: rewriting it would move the caret under the
    // user's fingers.
    double parsed = 0.0;
    if (parse(event.GetString(), parsed))
        value_ = clamp(parsed);
    sendSpinEvent(true, event.GetString());
    // Not skipped: the edit is reported as a spin event only.
}

void CustomSpinCtrlBase::onTextEnter(wxCommandEvent& event)
{
    if (endTyping())
        sendSpinEvent(changing_, text_->GetValue());
    event.Skip();
}

void CustomSpinCtrlBase::onKillFocus(wxFocusEvent& event)
{
    const bool gesture = changing_ && (mouseHeld_ || keyHeld_);
    changing_ = false;
    keyHeld_ = false;
    // What was typed counts when the user leaves, as with the toolkit's
    // controls; a typed value and an unfinished gesture end in one event.
    const bool typed = endTyping();
    if (gesture || typed)
        sendSpinEvent(false, text_->GetValue());
    event.Skip();
}

void CustomSpinCtrlBase::onSpinStep(wxSpinEvent& event)
{
    step(event.GetEventType() == wxEVT_SPIN_UP ? increment_ : -increment_);
    // Vetoed: the button goes back to its middle position, so it never
    // reaches an end of its range and greys out an arrow.
    event.Veto();
}

void CustomSpinCtrlBase::onSpinSwallow(wxSpinEvent&)
{
    // The button's own position means nothing to receivers.
}

void CustomSpinCtrlBase::step(double delta)
{
    // A step goes from what is typed so far and shows its result.
    endTyping();
    double next = value_ + delta;
    next = integer_ ? std::round(next) : std::round(next * kStepRounding) / kStepRounding;
    setValueQuietly(next);
    sendSpinEvent(changing_, text_->GetValue());
}

bool CustomSpinCtrlBase::endTyping()
{
    const bool typed = typing_;
    typing_ = false;
    if (typed) {
        double parsed = 0.0;
        if (parse(text_->GetValue(), parsed))
            value_ = clamp(parsed);
        // What the field shows as the value it had is that value: -0.0004
        // typed over 0 at three decimals reads "0.000" and changes nothing
        // (no undo step, no unsaved change), whatever the keystrokes sent.
        if (format(value_) == format(valueBeforeTyping_))
            value_ = valueBeforeTyping_;
    }
    showValue();
    return typed;
}

bool CustomSpinCtrlBase::parse(const wxString& text, double& result) const
{
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    if (trimmed.empty())
        return false;
    if (integer_) {
        long number = 0;
        if (!trimmed.ToLong(&number))
            return false;
        result = static_cast<double>(number);
        return true;
    }
    // A point is always understood, and the decimal separator of the
    // user's own locale too (the program runs in the C locale, so the
    // toolkit's own conversion would take the point only).
    return GUI::DecimalText::parse(trimmed.utf8_string(), &result);
}

double CustomSpinCtrlBase::clamp(double value) const
{
    return std::min(std::max(value, minimum_), maximum_);
}

wxString CustomSpinCtrlBase::format(double value) const
{
    wxString text;
    if (integer_)
        text = wxString::Format("%ld", std::lround(value));
    else if (digits_ < 0)
        text = wxString::Format("%g", value);
    else
        text = wxString::Format("%.*f", digits_, value);
    // A value shown as zero has no sign: -0.0001 at three decimals, or a
    // negative zero, reads "0.000", not "-0.000".
    if (text.StartsWith("-") && text.find_first_not_of("0.", 1) == wxString::npos)
        text.erase(0, 1);
    return text;
}

void CustomSpinCtrlBase::showValue()
{
    if (text_ && !typing_)
        text_->ChangeValue(format(value_));
}

void CustomSpinCtrlBase::updateTextWidth()
{
    if (!text_)
        return;
    wxString longest = "0000";
    for (const wxString& candidate : {format(minimum_), format(maximum_)})
        if (candidate.length() > longest.length())
            longest = candidate;
    const wxSize extent = text_->GetTextExtent(longest + "00");
    // Only the minimum: resizing the field here, while it shows a value
    // (ranges follow every edit), leaves GTK's right-aligned entry scrolled
    // past its text, so that it looks blank or clipped. The control's own
    // layout sizes the field.
    text_->SetMinSize(text_->GetSizeFromTextSize(extent.x));
    InvalidateBestSize();
}
