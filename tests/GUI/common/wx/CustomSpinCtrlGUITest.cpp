// The custom spin controls as a person uses them: each row is one gesture (a
// sequence of input events) and the spin events a receiver sees, in order.

#include "GUI/common/wx/CustomSpinCtrl.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"

#include "support/GUITestHarness.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{

// One event as the receiver saw it. The value is what the control reported while the event was
// handled, not the number carried by the event.
struct SeenEvent
{
    bool updating;
    double value;
};

// Lets PrintToString() list the recorded events in failure messages, for example "updating 6".
std::ostream& operator<<(std::ostream& out, const SeenEvent& event)
{
    return out << (event.updating ? "updating " : "final ") << event.value;
}

enum class Input
{
    KeyDown, // a key press (auto-repeat sends several)
    KeyUp,
    Type, // the text field's text becomes `text`, as typing does
    Enter,
    MouseDown, // left button pressed on the spin button
    MouseUp,
    ArrowUp, // the spin button's own step while the mouse is held on it
    ArrowDown,
    FocusLoss,
};

// The key is read only for KeyDown and KeyUp and the text only for Type, so the other inputs leave
// both at their defaults.
struct Step
{
    Input input;
    int key = 0;
    const char* text = "";
};

// One row of the gesture table. For an integer row makeControl() uses only the range and the
// initial value; the style and the increment reach the double control alone.
struct SpinCase
{
    const char* name;
    bool integer;
    long style; // double control only
    double minimum, maximum, initial, increment;
    std::vector<Step> steps;
    std::vector<SeenEvent> expected;
    double finalValue;
    const char* finalText; // after the gesture and a focus loss; "" = not checked
};

// Without this style the double control ignores the step keys, as the row without it shows.
const long kArrows = wxSP_ARROW_KEYS;

// Two tests take the first row by its index and others find a row through caseNamed(), so moving
// or renaming rows affects more than the table test. Page keys move by ten increments: with step 1
// an integer goes from 50 to 60, and with step 0.002 a double goes from 0.5 to 0.48. A step that
// hits the limit still sends its event, so Page Up twice from 95 gives 100 two times before the
// final event.
const SpinCase kCases[] = {
    {"Up once at 5",
     true,
     0,
     0,
     100,
     5,
     1,
     {{Input::KeyDown, WXK_UP}, {Input::KeyUp, WXK_UP}},
     {{true, 6}, {false, 6}},
     6,
     "6"},
    {"Page Up and Down step by ten",
     true,
     0,
     0,
     100,
     50,
     1,
     {{Input::KeyDown, WXK_PAGEUP},
      {Input::KeyUp, WXK_PAGEUP},
      {Input::KeyDown, WXK_PAGEDOWN},
      {Input::KeyDown, WXK_PAGEDOWN},
      {Input::KeyUp, WXK_PAGEDOWN}},
     {{true, 60}, {false, 60}, {true, 50}, {true, 40}, {false, 40}},
     40,
     "40"},
    {"Page Up stops at the maximum",
     true,
     0,
     0,
     100,
     95,
     1,
     {{Input::KeyDown, WXK_PAGEUP}, {Input::KeyDown, WXK_PAGEUP}, {Input::KeyUp, WXK_PAGEUP}},
     {{true, 100}, {true, 100}, {false, 100}},
     100,
     "100"},
    {"Other keys send nothing",
     true,
     0,
     0,
     100,
     5,
     1,
     {{Input::KeyDown, WXK_LEFT}, {Input::KeyUp, WXK_LEFT}, {Input::KeyUp, WXK_UP}},
     {},
     5,
     "5"},
    {"Typing updates; Enter ends the edit once",
     true,
     0,
     0,
     100,
     5,
     1,
     {{Input::Type, 0, "4"}, {Input::Type, 0, "42"}, {Input::Enter}, {Input::Enter}},
     {{true, 4}, {true, 42}, {false, 42}},
     42,
     "42"},
    {"Typing beyond the range clamps; focus loss ends the edit",
     true,
     0,
     -10,
     10,
     0,
     1,
     {{Input::Type, 0, "-"}, {Input::Type, 0, "-25"}, {Input::FocusLoss}},
     {{true, 0}, {true, -10}, {false, -10}},
     -10,
     "-10"},
    {"Typing then a step goes on from the typed value",
     true,
     0,
     0,
     100,
     5,
     1,
     {{Input::Type, 0, "30"}, {Input::KeyDown, WXK_UP}, {Input::KeyUp, WXK_UP}, {Input::FocusLoss}},
     {{true, 30}, {true, 31}, {false, 31}},
     31,
     "31"},
    {"Enter or focus loss without typing sends nothing",
     true,
     0,
     0,
     100,
     5,
     1,
     {{Input::Enter}, {Input::FocusLoss}},
     {},
     5,
     "5"},
    {"PgDn held at 0.5 with step 0.002",
     false,
     kArrows,
     0,
     1,
     0.5,
     0.002,
     {{Input::KeyDown, WXK_PAGEDOWN},
      {Input::KeyDown, WXK_PAGEDOWN},
      {Input::KeyDown, WXK_PAGEDOWN},
      {Input::KeyUp, WXK_PAGEDOWN}},
     {{true, 0.48}, {true, 0.46}, {true, 0.44}, {false, 0.44}},
     0.44,
     "0.44"},
    {"Down steps by the increment",
     false,
     kArrows,
     0,
     1,
     0.5,
     0.02,
     {{Input::KeyDown, WXK_DOWN}, {Input::KeyUp, WXK_DOWN}},
     {{true, 0.48}, {false, 0.48}},
     0.48,
     "0.48"},
    {"Typing 7 with range 0..1 gives 1",
     false,
     kArrows,
     0,
     1,
     0.5,
     0.002,
     {{Input::Type, 0, "7"}, {Input::Enter}},
     {{true, 1}, {false, 1}},
     1,
     "1"},
    {"Letters keep the value and still end the edit",
     false,
     kArrows,
     0,
     1,
     0.25,
     0.002,
     {{Input::Type, 0, "abc"}, {Input::FocusLoss}},
     {{true, 0.25}, {false, 0.25}},
     0.25,
     "0.25"},
    {"Mouse held on the arrows",
     false,
     kArrows,
     0,
     10,
     1,
     0.5,
     {{Input::MouseDown}, {Input::ArrowUp}, {Input::ArrowUp}, {Input::MouseUp}},
     {{true, 1.5}, {true, 2}, {false, 2}},
     2,
     "2"},
    {"Mouse down then focus loss: two finals",
     false,
     kArrows,
     0,
     10,
     1,
     0.5,
     {{Input::MouseDown}, {Input::ArrowDown}, {Input::FocusLoss}, {Input::MouseUp}},
     {{true, 0.5}, {false, 0.5}, {false, 0.5}},
     0.5,
     "0.5"},
    {"Key held then focus loss: one final",
     true,
     0,
     0,
     100,
     5,
     1,
     {{Input::KeyDown, WXK_DOWN}, {Input::FocusLoss}, {Input::KeyUp, WXK_DOWN}},
     {{true, 4}, {false, 4}},
     4,
     "4"},
    {"No arrow-keys style: step keys do nothing",
     false,
     0,
     0,
     1,
     0.5,
     0.1,
     {{Input::KeyDown, WXK_UP}, {Input::KeyUp, WXK_UP}, {Input::KeyDown, WXK_PAGEDOWN}},
     {},
     0.5,
     "0.5"},
    {"Text taken on Enter only",
     false,
     kArrows | wxTE_PROCESS_ENTER,
     0,
     1,
     0.5,
     0.1,
     {{Input::Type, 0, "0.3"}, {Input::Enter}},
     {{false, 0.3}},
     0.3,
     "0.3"},
    {"Text taken on Enter only, or at focus loss",
     false,
     kArrows | wxTE_PROCESS_ENTER,
     0,
     1,
     0.5,
     0.1,
     {{Input::Type, 0, "0.75"}, {Input::FocusLoss}},
     {{false, 0.75}},
     0.75,
     "0.75"},
};

// Compares by content, since the name is a std::string. An unknown name throws, which gtest
// reports as a failure, so a renamed row cannot quietly pick another case. The reference stays
// valid because the table lives as long as the program.
const SpinCase& caseNamed(const std::string& name)
{
    for (const SpinCase& row : kCases)
        if (name == row.name)
            return row;
    throw std::invalid_argument("no spin case " + name);
}

/// A shown frame with a panel that receives the spin events of the control
/// under test (they travel up from the control) and a button that can take
/// the focus.
class SpinFrameFixture : public ::testing::Test
{
protected:
    // Builds the frame without showing it. The control under test is added later, and
    // makeControl() shows the frame once the layout includes it.
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Spin", wxPoint(30, 30), wxSize(320, 120));
        panel = new wxPanel(frame);
        sizer = new wxBoxSizer(wxHORIZONTAL);
        other = new wxButton(panel, wxID_ANY, "Other");
        sizer->Add(other, 0, wxALL, 4);
        panel->SetSizer(sizer);
        // Reads the value from the control instead of the event, so these tests also require that
        // the control already holds the new value when it sends the event.
        auto recordInt = [this](wxSpinEvent& event) {
            seen.push_back({event.GetEventType() == wxEVT_SPINCTRL_UPDATING, currentValue()});
        };
        auto recordDouble = [this](wxSpinDoubleEvent& event) {
            seen.push_back({event.GetEventType() == wxEVT_SPINCTRLDOUBLE_UPDATING, currentValue()});
        };
        // The bindings sit on the panel, so they outlast the controls that a test creates and
        // destroys one after another.
        panel->Bind(wxEVT_SPINCTRL, recordInt);
        panel->Bind(wxEVT_SPINCTRL_UPDATING, recordInt);
        panel->Bind(wxEVT_SPINCTRLDOUBLE, recordDouble);
        panel->Bind(wxEVT_SPINCTRLDOUBLE_UPDATING, recordDouble);
    }
    void TearDown() override
    {
        // A top-level window is only marked for deletion by Destroy(). Running the event loop
        // gives that deletion a chance to happen before the next test.
        frame->Destroy();
        GUITest::pumpEvents();
    }

    // Creates the control for a row, adds it to the layout and shows the frame. It sets only one
    // of intCtrl and doubleCtrl, so a caller that uses it repeatedly must clear both first.
    void makeControl(const SpinCase& row)
    {
        if (row.integer) {
            intCtrl = new CustomSpinCtrl(panel, "");
            // SetValue() clamps to the range in force, so the range has to be set before the
            // initial value.
            intCtrl->SetRange(static_cast<int>(row.minimum), static_cast<int>(row.maximum));
            intCtrl->SetValue(static_cast<int>(row.initial));
            control = intCtrl;
        } else {
            doubleCtrl = new CustomSpinCtrlDouble(panel, "", row.style, "CustomSpinCtrlDouble", row.minimum,
                                                  row.maximum, row.initial, row.increment);
            control = doubleCtrl;
        }
        sizer->Add(control, 0, wxALL, 4);
        panel->Layout();
        ASSERT_TRUE(GUITest::showAndWait(frame));
    }

    // Prefers the integer control whenever its pointer is set, so that pointer must be null while
    // a double control is tested. One of the two must exist.
    double currentValue() const { return intCtrl ? intCtrl->GetValue() : doubleCtrl->GetValue(); }

    // Turns one step into events on the control's own text field or spin button. The handlers run
    // before the call returns, so after each step the recorded events are up to date without
    // running the event loop.
    void play(const Step& step)
    {
        wxTextCtrl* text = control->GetTextCtrl();
        wxSpinButton* arrows = control->GetSpinButton();
        switch (step.input) {
        case Input::KeyDown:
            // Keys arrive at the text field, which has the keyboard focus.
            GUITest::sendKey(text, wxEVT_KEY_DOWN, step.key);
            break;
        case Input::KeyUp:
            GUITest::sendKey(text, wxEVT_KEY_UP, step.key);
            break;
        case Input::Type:
            // SetValue() on a wxTextCtrl sends a text event, unlike ChangeValue(), so the control
            // reacts as it does to typing. It replaces the whole text, which is why typing 42
            // takes two steps, "4" and then "42".
            text->SetValue(step.text);
            break;
        case Input::Enter: {
            // Built by hand with the sender and the text that a real Enter event carries, as a
            // handler may look at either.
            wxCommandEvent enter(wxEVT_TEXT_ENTER, text->GetId());
            enter.SetEventObject(text);
            enter.SetString(text->GetValue());
            text->HandleWindowEvent(enter);
            break;
        }
        case Input::MouseDown:
            // The press alone changes no value in these rows; the steps come from ArrowUp and
            // ArrowDown. What the press does is mark the mouse as held, so that the release can
            // send the final event.
            GUITest::sendMouse(arrows, wxEVT_LEFT_DOWN, wxPoint(2, 2));
            break;
        case Input::MouseUp:
            GUITest::sendMouse(arrows, wxEVT_LEFT_UP, wxPoint(2, 2));
            break;
        case Input::ArrowUp:
        case Input::ArrowDown: {
            // A wxSpinButton sends one such event for each step, so repeating this input plays the
            // part of the button's auto-repeat.
            wxSpinEvent spin(step.input == Input::ArrowUp ? wxEVT_SPIN_UP : wxEVT_SPIN_DOWN, arrows->GetId());
            spin.SetEventObject(arrows);
            arrows->HandleWindowEvent(spin);
            break;
        }
        case Input::FocusLoss:
            // The text field loses the focus to a window outside the control.
            GUITest::sendFocus(text, wxEVT_KILL_FOCUS, other);
            break;
        }
    }

    // The frame owns the panel, the button and the control through the window tree, and the panel
    // owns its sizer. These pointers own nothing and are never deleted directly.
    wxFrame* frame = nullptr;
    wxPanel* panel = nullptr;
    wxBoxSizer* sizer = nullptr;
    wxButton* other = nullptr;
    // When set, this is the same object as intCtrl or doubleCtrl, seen through the base class that
    // gives play() the text field and the spin button.
    CustomSpinCtrlBase* control = nullptr;
    CustomSpinCtrl* intCtrl = nullptr;
    CustomSpinCtrlDouble* doubleCtrl = nullptr;
    std::vector<SeenEvent> seen;
};

// Plays each row on a new control and compares the full list of events, so an extra event fails
// the row just as a missing one does.
TEST_F(SpinFrameFixture, CustomSpinCtrl_GesturesSendUpdatingThenFinalEvents)
{
    for (const SpinCase& row : kCases) {
        SCOPED_TRACE(row.name);
        seen.clear();
        // Both pointers may still name the control destroyed in the row before. A leftover intCtrl
        // would make currentValue() read a dead control during a double row.
        intCtrl = nullptr;
        doubleCtrl = nullptr;
        makeControl(row);
        ASSERT_NE(control, nullptr);
        for (const Step& step : row.steps)
            play(step);

        // A difference in length ends the test here, because the loop below uses the positions of
        // one list to index the other.
        ASSERT_EQ(seen.size(), row.expected.size()) << "events seen: " << ::testing::PrintToString(seen);
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].updating, row.expected[i].updating) << "event " << i;
            // Values reached by steps such as 0.5 - 0.02 are not exact in binary, hence the small
            // tolerance.
            EXPECT_NEAR(seen[i].value, row.expected[i].value, 1e-9) << "event " << i;
        }
        EXPECT_NEAR(currentValue(), row.finalValue, 1e-9);
        // No gesture may leave a change open, not even the row whose last input is a key press
        // without a release: there the style makes the key do nothing.
        EXPECT_FALSE(control->isChanging());
        if (*row.finalText) {
            // The events have been compared by now, so whatever this extra focus loss sends does
            // not count. The list is cleared at the start of the next row.
            GUITest::sendFocus(control->GetTextCtrl(), wxEVT_KILL_FOCUS, other);
            EXPECT_EQ(control->GetTextCtrl()->GetValue(), row.finalText);
        }
        // Destroy() deletes a child window at once, and wx takes it out of its sizer, so the next
        // row's control does not share the layout with this one.
        control->Destroy();
        control = nullptr;
    }
}

// Follows the value from 5 to 100 (250 is clamped), to 17, still 17 (a word is no number and
// changes nothing) and to 20, the new minimum. The setters must stay silent, or a receiver that
// fills in the control from its own data would be called back as if a person had changed it.
TEST_F(SpinFrameFixture, CustomSpinCtrl_SettersSendNothingAndClamp)
{
    makeControl(kCases[0]);
    intCtrl->SetValue(250);
    EXPECT_EQ(intCtrl->GetValue(), 100);
    intCtrl->SetValue(wxString("17"));
    EXPECT_EQ(intCtrl->GetValue(), 17);
    intCtrl->SetValue(wxString("seventeen"));
    EXPECT_EQ(intCtrl->GetValue(), 17);
    intCtrl->SetRange(20, 30);
    EXPECT_EQ(intCtrl->GetValue(), 20);
    EXPECT_EQ(intCtrl->GetTextCtrl()->GetValue(), "20");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(intCtrl->GetName(), "CustomSpinCtrl");
}

// Before SetDigits() the text has no trailing zeros; the call rewrites the current text at once,
// so "0.5" becomes "0.500". A value of 2.0 in the range 0..1 is then clamped and shown as "1.000".
TEST_F(SpinFrameFixture, CustomSpinCtrlDouble_ShowsDigitsOnceSet)
{
    makeControl(caseNamed("PgDn held at 0.5 with step 0.002"));
    EXPECT_EQ(doubleCtrl->GetTextCtrl()->GetValue(), "0.5");
    doubleCtrl->SetDigits(3);
    EXPECT_EQ(doubleCtrl->GetTextCtrl()->GetValue(), "0.500");
    doubleCtrl->SetValue(2.0);
    EXPECT_EQ(doubleCtrl->GetValue(), 1.0);
    EXPECT_EQ(doubleCtrl->GetTextCtrl()->GetValue(), "1.000");
    EXPECT_TRUE(seen.empty());
}

// A value the field shows as zero carries no sign, however it came about
// (a slider a hair left of its centre, a negative zero from arithmetic).
TEST_F(SpinFrameFixture, CustomSpinCtrlDouble_ZeroIsShownWithoutASign)
{
    struct ShownCase
    {
        int digits; // -1: the general format
        double value;
        const char* shown;
    };
    // The sign depends on the rounded text and not on the number: with three digits -0.0004 rounds
    // to zero and loses it, while -0.0006 rounds to -0.001 and keeps it.
    const ShownCase cases[] = {
        {3, -0.0004, "0.000"}, {3, -0.0, "0.000"}, {3, -0.0006, "-0.001"}, {3, -0.25, "-0.250"},
        {2, -0.004, "0.00"},   {-1, -0.0, "0"},    {-1, -0.5, "-0.5"},     {3, 0.0004, "0.000"},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.value);
        // The start value 0.5 appears in no row, so the text checked below must come from
        // SetValue().
        auto* spin = new CustomSpinCtrlDouble(panel, "", kArrows, "CustomSpinCtrlDouble", -1, 1, 0.5, 0.002);
        // The general format is what the control uses until SetDigits() is called, so for -1 the
        // call is left out.
        if (c.digits >= 0)
            spin->SetDigits(static_cast<unsigned>(c.digits));
        spin->SetValue(c.value);
        EXPECT_EQ(spin->GetTextCtrl()->GetValue(), c.shown);
        spin->Destroy();
    }
}

// A typed number that the field shows as the value it had before typing is
// no change: the edit ends with that value, exactly, however the typing went.
TEST_F(SpinFrameFixture, CustomSpinCtrlDouble_ATypedValueShownAsBeforeIsNoChange)
{
    struct TypedCase
    {
        const char* name;
        int digits; // -1: the general format
        double before;
        const char* typed;
        bool enter; // else the focus leaves
        double after;
    };
    // With three digits 0.2504 is shown as 0.250, just like 0.25, so the edit ends on 0.25. 0.0006
    // is shown as 0.001 where 0.0 gives 0.000, so it counts as a change and is taken without
    // rounding. Typing 0.123 over 0.12345 must bring back the digits that the field does not show.
    const TypedCase cases[] = {
        {"a hair below zero", 3, 0.0, "-0.0004", true, 0.0},
        {"a hair above a value", 3, 0.25, "0.2504", false, 0.25},
        {"two decimals", 2, 30.0, "30.004", true, 30.0},
        {"the general format", -1, 0.5, "0.5000001", true, 0.5},
        {"the value shown, typed again", 3, 0.12345, "0.123", true, 0.12345},
        {"shown otherwise: taken", 3, 0.0, "0.0006", true, 0.0006},
        {"another number: taken", 3, 0.25, "0.75", false, 0.75},
    };
    ASSERT_TRUE(GUITest::showAndWait(frame));
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        // The range -100..100 holds every number in the table, so no result here is due to
        // clamping.
        doubleCtrl = new CustomSpinCtrlDouble(panel, "", kArrows, "CustomSpinCtrlDouble", -100, 100, c.before, 0.002);
        control = doubleCtrl;
        sizer->Add(control, 0, wxALL, 4);
        panel->Layout();
        if (c.digits >= 0)
            doubleCtrl->SetDigits(static_cast<unsigned>(c.digits));
        // Set after the digits, so that the edit starts from the exact number, including decimals
        // the field cannot show.
        doubleCtrl->SetValue(c.before);
        play({Input::Type, 0, c.typed});
        play({c.enter ? Input::Enter : Input::FocusLoss});
        // Only the last event matters here; how many updating events the typing sends is left
        // open. The list must not be empty, as back() needs an element.
        ASSERT_FALSE(seen.empty());
        EXPECT_FALSE(seen.back().updating);
        // Compared exactly and without a tolerance, since a value that was only nearly restored
        // would be a change.
        EXPECT_EQ(seen.back().value, c.after);
        EXPECT_EQ(doubleCtrl->GetValue(), c.after);
        control->Destroy();
        control = nullptr;
        doubleCtrl = nullptr;
    }
}

TEST_F(SpinFrameFixture, CustomSpinCtrlDouble_StartTextWinsOverInitialValue)
{
    SpinCase row = caseNamed("PgDn held at 0.5 with step 0.002");
    row.style = kArrows | wxALIGN_RIGHT;
    // The text 0.25 and the initial value 0.5 both lie within 0..1, so the result shows which of
    // them the constructor used.
    doubleCtrl = new CustomSpinCtrlDouble(panel, "0.25", row.style, "CustomSpinCtrlDouble", 0, 1, 0.5, 0.02);
    EXPECT_EQ(doubleCtrl->GetValue(), 0.25);
    EXPECT_EQ(doubleCtrl->GetName(), "CustomSpinCtrlDouble");
}

// End to end through GTK: a real key press in the focused text field steps
// the value once (GTK does not step it a second time) and the focus stays.
TEST_F(SpinFrameFixture, CustomSpinCtrl_RealKeyPressStepsOnce)
{
    makeControl(kCases[0]);
    wxTextCtrl* text = intCtrl->GetTextCtrl();
    frame->Raise();
    text->SetFocus();
    // A simulated key goes to whichever window has the keyboard focus, and GTK may hand over the
    // focus later than the call. Pressing before that would send the key elsewhere.
    ASSERT_TRUE(GUITest::waitFor([text] { return wxWindow::FindFocus() == text; }));

    wxUIActionSimulator simulator;
    simulator.KeyDown(WXK_UP);
    simulator.KeyUp(WXK_UP);
    ASSERT_TRUE(GUITest::waitFor([this] { return seen.size() >= 2; }, 3000));
    // Keeps the event loop running a little longer, so that a second step by GTK would arrive as a
    // further event and break the count below.
    GUITest::pumpFor(50);

    ASSERT_EQ(seen.size(), 2u) << ::testing::PrintToString(seen);
    EXPECT_TRUE(seen[0].updating);
    EXPECT_FALSE(seen[1].updating);
    EXPECT_EQ(intCtrl->GetValue(), 6);
    EXPECT_EQ(wxWindow::FindFocus(), text);
}

} // namespace

namespace
{

// End to end through GTK: the mouse held on the arrows gives updating events
// while GTK repeats the step, and one final event on release.
TEST_F(SpinFrameFixture, CustomSpinCtrlDouble_RealMouseHoldOnArrows)
{
    SpinCase row = caseNamed("Mouse held on the arrows"); // 1 in 0..10, step 0.5
    makeControl(row);
    wxSpinButton* arrows = doubleCtrl->GetSpinButton();
    const wxRect area = arrows->GetScreenRect();
    // GTK 3 draws the two buttons side by side, "-" then "+"; the right
    // quarter is inside "+".
    const wxPoint plus(area.GetRight() - area.width / 4, area.y + area.height / 2);

    wxUIActionSimulator simulator;
    simulator.MouseMove(plus);
    // Lets GTK notice the pointer over the button before the press comes.
    GUITest::pumpFor(50);
    simulator.MouseDown();
    // Long enough for GTK to start repeating; the checks below need at least two steps.
    GUITest::pumpFor(900);
    simulator.MouseUp();
    // The release is handled in the event loop, so the test waits until the newest event is a
    // final one.
    ASSERT_TRUE(GUITest::waitFor([this] { return !seen.empty() && !seen.back().updating; }, 3000))
        << ::testing::PrintToString(seen);
    GUITest::pumpFor(50);

    // Two updating events and the final one make three. The exact number depends on GTK's repeat
    // timing, so only the lower limit is fixed.
    ASSERT_GE(seen.size(), 3u) << "at least two steps while held: " << ::testing::PrintToString(seen);
    for (size_t i = 0; i + 1 < seen.size(); ++i)
        EXPECT_TRUE(seen[i].updating) << "event " << i;
    EXPECT_FALSE(seen.back().updating);
    EXPECT_NEAR(doubleCtrl->GetValue(), seen.back().value, 1e-9);
    // A single step from 1 gives 1.5, so a larger value proves that the step was repeated while
    // the button was held.
    EXPECT_GT(doubleCtrl->GetValue(), 1.5);
}

} // namespace
