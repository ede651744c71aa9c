#pragma once

#include <wx/compositewin.h>
#include <wx/containr.h>
#include <wx/control.h>
#include <wx/event.h>
#include <wx/spinctrl.h>

class wxSpinButton;
class wxTextCtrl;

/// Sent by `CustomSpinCtrl` (as a wxSpinEvent) while a change is going on: an
/// arrow key held, the mouse pressed on the arrows. wxEVT_SPINCTRL follows when
/// the change ends.
wxDECLARE_EVENT(wxEVT_SPINCTRL_UPDATING, wxSpinEvent);

/// The same for `CustomSpinCtrlDouble` (a wxSpinDoubleEvent); the final event
/// is wxEVT_SPINCTRLDOUBLE.
wxDECLARE_EVENT(wxEVT_SPINCTRLDOUBLE_UPDATING, wxSpinDoubleEvent);

/// The behaviour shared by `CustomSpinCtrl` and `CustomSpinCtrlDouble`: a
/// composite control of a text field and a spin button (both children of this
/// control, owned by it) that tells its receivers whether a change is still
/// going on or finished.
///
/// On GTK the toolkit's spin controls are one native widget that steps on the
/// arrow and page keys by itself and exposes neither its text field nor its
/// arrows, so these controls are built from the two parts instead: every step
/// is taken here once, and the parts' events are seen.
///
/// Events: while a gesture goes on (mouse held on the control or its arrows,
/// a step key held) every change is sent as the updating type; mouse-up, key-up
/// of a step key and focus loss in the middle of a gesture send one final
/// event. Typing is a gesture too: every edit of the text sets the value
/// (parsed, clamped to the range; a text that is not a number keeps it) and
/// sends an updating event, and Enter or focus loss ends the typing with one
/// final event, so a typed number is one finished change however many keys it
/// took; a typed number that the field shows as the value it had before the
/// typing ends the edit with that value exactly (no change). A control that takes its text on Enter only sends nothing while the
/// user types. Setting the value or the range in code sends nothing. Each
/// event has this control's id and the control as its object, runs this
/// control's handlers and then travels up the parents.
///
/// Once constructed the value lies in [minimum, maximum] and the text shows it,
/// except while the user is typing: the text is then the user's (a value set
/// in code, such as a receiver echoing the typed value back, does not rewrite
/// it under the caret) and is shown formatted again when the typing ends.
class CustomSpinCtrlBase : public wxNavigationEnabled<wxCompositeWindow<wxControl>>
{
public:
    ~CustomSpinCtrlBase() override;

    /// The text field and the spin button (for tests and for tooltips of the
    /// parts); never null after a successful creation.
    wxTextCtrl* GetTextCtrl() const { return text_; }
    wxSpinButton* GetSpinButton() const { return spin_; }

    /// True, as for the toolkit's own fields, even while the control or a
    /// parent is disabled: GTK builds a parent's order of Tab stops once,
    /// from this answer, and a field left out of it while its panel was
    /// disabled (no picture open yet) would never be reached by Tab again.
    /// Whether the field can take the focus now is still asked of it.
    bool AcceptsFocusFromKeyboard() const override { return text_ != nullptr; }

    /// Whether a mouse or key gesture is going on.
    bool isChanging() const { return changing_; }
    /// Whether the user has typed into the text field since the value was
    /// last taken from it (by Enter, focus loss or a step).
    bool isTyping() const { return typing_; }

protected:
    /// Integer controls step by whole numbers and show "%d".
    explicit CustomSpinCtrlBase(bool integer);

    /// Creates the control and its two parts; `style` may hold
    /// wxSP_ARROW_KEYS (step keys are handled only then, or always when
    /// `alwaysStepKeys`), wxALIGN_RIGHT (or
    /// wxTE_RIGHT) and wxTE_PROCESS_ENTER (text taken on Enter only when
    /// `takeTextOnEnterOnly`). `text`, when not empty, is parsed as a first
    /// value. False when the toolkit could not create a window; no handler is
    /// bound then.
    bool createParts(wxWindow* parent, wxWindowID id, const wxString& text, long style, const wxString& name,
                     double minimum, double maximum, double initial, double increment, bool takeTextOnEnterOnly,
                     bool alwaysStepKeys);

    double value() const { return value_; }
    double minimum() const { return minimum_; }
    double maximum() const { return maximum_; }
    double increment() const { return increment_; }

    /// Clamps to the range and shows the value; sends nothing.
    void setValueQuietly(double value);
    /// Parses `text` as a value (clamped) and shows it; a text that is not a
    /// number keeps the value. Sends nothing.
    void setTextQuietly(const wxString& text);
    /// Reorders the bounds when given reversed; clamps the value.
    void setRangeQuietly(double minimum, double maximum);
    void setIncrementQuietly(double increment);
    /// Decimals shown; negative shows the general format "%g".
    void setDigitsQuietly(int digits);
    int digits() const { return digits_; }

    /// Builds the event of the concrete control, of the updating type when
    /// `updating` is true, else of the final type.
    virtual void sendSpinEvent(bool updating, const wxString& text) = 0;

private:
    wxWindowList GetCompositeWindowParts() const override;

    void onLeftDown(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onText(wxCommandEvent& event);
    void onTextEnter(wxCommandEvent& event);
    void onKillFocus(wxFocusEvent& event);
    void onSpinStep(wxSpinEvent& event);
    void onSpinSwallow(wxSpinEvent& event);

    /// The step of a step key (0 for other keys).
    double stepForKey(int keyCode) const;
    /// Steps the value by `delta` and sends the toolkit's event (updating while
    /// a gesture goes on).
    void step(double delta);
    /// Ends the typing: the value is taken from the text (a text that is not a
    /// number keeps it; one shown as the value before the typing is that
    /// value) and shown formatted. True when the user had typed.
    bool endTyping();
    bool parse(const wxString& text, double& result) const;
    double clamp(double value) const;
    wxString format(double value) const;
    void showValue();
    void updateTextWidth();

    const bool integer_;
    wxTextCtrl* text_ = nullptr;   // child window, owned by this control
    wxSpinButton* spin_ = nullptr; // child window, owned by this control
    double value_ = 0.0;
    double minimum_ = 0.0;
    double maximum_ = 100.0;
    double increment_ = 1.0;
    int digits_ = -1;

    bool changing_ = false;
    bool mouseHeld_ = false;
    bool keyHeld_ = false;
    bool takeTextOnEnterOnly_ = false;
    bool arrowKeys_ = false;
    bool typing_ = false;
    /// The value when the user began to type.
    double valueBeforeTyping_ = 0.0;
};
