// The colour-adjust panel in a frame, driven through real X input (XTest), so
// the sliders receive exactly the events GTK sends for a drag or a key.

#include "GUI/colouradjust/wx/BasicColourAdjustPanel.h"

#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "GUI/undo/BaseUndoStack.h"
#include "engine/colour/ColourAdjustController.h"
#include "support/GUITestHarness.h"
#include "support/UndoHistory.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using GUI::BasicColourAdjustPanel;
using GUI::globalUndoStack;

using TestSupport::emptyGlobalHistory;

const char* scrollName(wxEventType type)
{
    if (type == wxEVT_SCROLL_THUMBTRACK)
        return "track";
    if (type == wxEVT_SCROLL_THUMBRELEASE)
        return "release";
    if (type == wxEVT_SCROLL_CHANGED)
        return "changed";
    if (type == wxEVT_SCROLL_LINEUP)
        return "lineup";
    if (type == wxEVT_SCROLL_LINEDOWN)
        return "linedown";
    if (type == wxEVT_SCROLL_PAGEUP)
        return "pageup";
    if (type == wxEVT_SCROLL_PAGEDOWN)
        return "pagedown";
    return "other";
}

class BasicColourAdjustPanelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emptyGlobalHistory();
        frame = new wxFrame(nullptr, wxID_ANY, "Colour", wxPoint(30, 30), wxSize(360, 520));
        panel = new BasicColourAdjustPanel(frame, wxID_ANY, "panel");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        panel->setColourAdjustController(controller);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        wxSlider* slider = panel->getSlider(GUI::BCA_BRIGHTNESS);
        // Seen after the panel's own handler (newest binding runs first).
        for (const auto& type :
             {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED, wxEVT_SCROLL_LINEUP,
              wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN})
            slider->Bind(type, [this](wxScrollEvent& event) {
                received.push_back(scrollName(event.GetEventType()));
                event.Skip();
            });
    }

    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
        emptyGlobalHistory();
    }

    /// Gives `window` the keyboard focus, as a click on it would.
    void focus(wxWindow* window)
    {
        frame->Raise();
        window->SetFocus();
        ASSERT_TRUE(GUITest::waitFor([window] { return wxWindow::FindFocus() == window; }));
    }

    /// Types `typed` over all that `field` holds, key by key, as a person
    /// does, and waits until the field shows it.
    void typeOver(wxTextCtrl* field, const char* typed)
    {
        ASSERT_NO_FATAL_FAILURE(focus(field));
        field->SelectAll();
        wxUIActionSimulator().Text(typed);
        ASSERT_TRUE(GUITest::waitFor([field, typed] { return field->GetValue() == typed; }, 3000))
            << "the field shows " << field->GetValue();
    }

    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& r : received)
            n += r == name;
        return n;
    }

    std::shared_ptr<ProcessingEngine::ColourAdjustController> controller =
        std::make_shared<ProcessingEngine::ColourAdjustController>();
    wxFrame* frame = nullptr;
    BasicColourAdjustPanel* panel = nullptr;
    std::vector<std::string> received;
};

TEST_F(BasicColourAdjustPanelFixture, ShowsTheSixRowsAtTheirStartValues)
{
    const int positions[] = {0, 1000, 1000, 1000, 0, 0};
    const double values[] = {0.0, 1.0, 1.0, 1.0, 0.0, 0.0};
    for (int row = 0; row < GUI::BCA_ROW_COUNT; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(panel->getSlider(static_cast<GUI::BasicColourAdjustRow>(row))->GetValue(), positions[row]);
        EXPECT_EQ(panel->getSpinCtrl(static_cast<GUI::BasicColourAdjustRow>(row))->GetValue(), values[row]);
    }
    EXPECT_EQ(panel->getSlider(GUI::BCA_COLOUR_TEMPERATURE)->GetMin(), -200000);
    EXPECT_EQ(panel->getSlider(GUI::BCA_COLOUR_TEMPERATURE)->GetMax(), 400000);
    EXPECT_EQ(panel->getSlider(GUI::BCA_HUE)->GetToolTipText(), "Adjust the hue");
}

TEST_F(BasicColourAdjustPanelFixture, ADragWithTheMouseIsOneBrightnessEntry)
{
    wxSlider* slider = panel->getSlider(GUI::BCA_BRIGHTNESS);
    const wxRect rect = slider->GetScreenRect();
    const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);

    wxUIActionSimulator input;
    input.MouseMove(centre);
    GUITest::pumpFor(100);
    input.MouseDown();
    GUITest::pumpFor(100);
    for (int dx = 5; dx <= 40; dx += 5) {
        input.MouseMove(centre + wxPoint(dx, 0));
        GUITest::pumpFor(40);
    }
    input.MouseUp();
    ASSERT_TRUE(GUITest::waitFor([this] { return count("changed") > 0; }, 3000));
    GUITest::pumpFor(100);

    EXPECT_GT(count("track"), 1);
    EXPECT_EQ(count("changed"), 1);
    EXPECT_EQ(received.back(), "changed");
    EXPECT_GT(panel->getModel().getValue(GUI::BCA_BRIGHTNESS), 0.0f);
    ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Brightness Adjust");

    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(panel->getSpinCtrl(GUI::BCA_BRIGHTNESS)->GetValue(), 0.0);
}

TEST_F(BasicColourAdjustPanelFixture, EveryKeyStepIsOneEntry)
{
    wxSlider* slider = panel->getSlider(GUI::BCA_BRIGHTNESS);
    ASSERT_NO_FATAL_FAILURE(focus(slider));

    wxUIActionSimulator input;
    input.Char(WXK_RIGHT);
    ASSERT_TRUE(GUITest::waitFor([this] { return count("changed") == 1; }, 3000));
    input.Char(WXK_RIGHT);
    ASSERT_TRUE(GUITest::waitFor([this] { return count("changed") == 2; }, 3000));
    GUITest::pumpFor(100);

    EXPECT_EQ(count("track"), 0);
    EXPECT_EQ(count("lineup") + count("linedown"), 2);
    EXPECT_GT(panel->getModel().getValue(GUI::BCA_BRIGHTNESS), 0.0f);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 2u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Brightness Adjust");
}

/// One notch of the mouse wheel through the X server, as a mouse gives it:
/// button 5 turns down, button 4 up.
void wheelNotch(bool down)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned button = down ? 5 : 4;
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
}

// In a panel too short for its rows, the wheel over a slider or a spin field
// scrolls the panel and leaves the value alone; a slider with the keyboard
// focus takes the wheel itself.
TEST_F(BasicColourAdjustPanelFixture, TheWheelScrollsThePanelAndMovesOnlyAFocusedSlider)
{
    // Wide enough for each field beside its slider, so that the contrast
    // row is in view at the top.
    frame->SetSize(wxSize(420, 160));
    ASSERT_TRUE(GUITest::waitFor([this] { return panel->GetVirtualSize().y > panel->GetClientSize().y + 100; }))
        << "the rows must not fit: " << panel->GetClientSize().y << " of " << panel->GetVirtualSize().y;
    frame->Raise();
    panel->getSpinCtrl(GUI::BCA_BRIGHTNESS)->GetTextCtrl()->SetFocus();
    GUITest::pumpFor(100);

    const struct
    {
        const char* name;
        wxWindow* (*under)(BasicColourAdjustPanel*);
    } places[] = {
        {"slider", [](BasicColourAdjustPanel* p) -> wxWindow* { return p->getSlider(GUI::BCA_CONTRAST); }},
        {"spin buttons",
         [](BasicColourAdjustPanel* p) -> wxWindow* {
             wxWindowList& parts = p->getSpinCtrl(GUI::BCA_CONTRAST)->GetChildren();
             return parts.back();
         }},
    };
    wxUIActionSimulator input;
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        panel->Scroll(0, 0);
        GUITest::pumpFor(100);
        wxWindow* target = place.under(panel);
        const wxRect rect = target->GetScreenRect();
        input.MouseMove(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
        GUITest::pumpFor(100);
        wheelNotch(true);
        ASSERT_TRUE(GUITest::waitFor([this] {
            int x = 0;
            int y = 0;
            panel->GetViewStart(&x, &y);
            return y > 0;
        })) << "the panel did not scroll";
        GUITest::pumpFor(100);
        EXPECT_FLOAT_EQ(panel->getModel().getValue(GUI::BCA_CONTRAST), 1.0f);
        EXPECT_TRUE(received.empty());
        EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
        int x = 0;
        int y = 0;
        panel->GetViewStart(&x, &y);
        EXPECT_EQ(x, 0) << "never sideways";
    }

    // The focused slider takes the turn.
    panel->Scroll(0, 0);
    wxSlider* brightness = panel->getSlider(GUI::BCA_BRIGHTNESS);
    ASSERT_NO_FATAL_FAILURE(focus(brightness));
    const wxRect rect = brightness->GetScreenRect();
    input.MouseMove(wxPoint(rect.x + rect.width / 2, rect.y + rect.height / 2));
    GUITest::pumpFor(100);
    wheelNotch(true);
    ASSERT_TRUE(GUITest::waitFor([this] { return panel->getModel().getValue(GUI::BCA_BRIGHTNESS) != 0.0f; }))
        << "the focused slider did not move";
}

// A field that gets the focus in a narrow panel does not scroll the panel
// sideways: the labels keep their first letters.
TEST_F(BasicColourAdjustPanelFixture, AFocusedFieldNeverScrollsThePanelSideways)
{
    // As narrow as the rows allow, and no taller than two of them.
    const int narrowest = panel->GetEffectiveMinSize().x;
    frame->SetSize(wxSize(narrowest + 20, 160));
    ASSERT_TRUE(GUITest::waitFor([this, narrowest] { return panel->GetClientSize().x <= narrowest + 20; }));
    for (int row = 0; row < GUI::BCA_ROW_COUNT; ++row) {
        SCOPED_TRACE(row);
        wxTextCtrl* field = panel->getSpinCtrl(static_cast<GUI::BasicColourAdjustRow>(row))->GetTextCtrl();
        ASSERT_NO_FATAL_FAILURE(focus(field));
        GUITest::pumpFor(50);
        int x = 0;
        int y = 0;
        panel->GetViewStart(&x, &y);
        EXPECT_EQ(x, 0);
        // The field and its buttons lie inside the panel's width.
        const wxRect client(panel->GetScreenPosition(), panel->GetClientSize());
        const wxRect spin = panel->getSpinCtrl(static_cast<GUI::BasicColourAdjustRow>(row))->GetScreenRect();
        EXPECT_LE(spin.GetRight(), client.GetRight());
        EXPECT_GE(panel->getSpinCtrl(static_cast<GUI::BasicColourAdjustRow>(row))->GetSize().x,
                  panel->getSpinCtrl(static_cast<GUI::BasicColourAdjustRow>(row))->GetBestSize().x)
            << "the field's buttons are cut";
    }
}

TEST_F(BasicColourAdjustPanelFixture, AControllerChangeMovesSliderAndSpin)
{
    controller->setContrast(10.0f);
    EXPECT_EQ(panel->getSlider(GUI::BCA_CONTRAST)->GetValue(), 4000);
    EXPECT_EQ(panel->getSpinCtrl(GUI::BCA_CONTRAST)->GetValue(), 10.0);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    EXPECT_TRUE(received.empty());
}

// A person selects a field's text, types a number key by key and ends with
// Enter or Tab: the field keeps what is typed (the caret stays where it is),
// the value is the number typed, and the edit is one undo entry.
TEST_F(BasicColourAdjustPanelFixture, ATypedNumberIsOneValueAndOneEntry)
{
    struct TypedCase
    {
        GUI::BasicColourAdjustRow row;
        const char* typed;
        int endKey;
        double value;
        const char* shown;
        const char* description;
    };
    const TypedCase cases[] = {
        {GUI::BCA_HUE, "120", WXK_RETURN, 120.0, "120.000", "Hue Adjust"},
        {GUI::BCA_COLOUR_TEMPERATURE, "150", WXK_TAB, 150.0, "150.000", "Colour Temperature Adjust"},
        {GUI::BCA_CONTRAST, "0.5", WXK_RETURN, 0.5, "0.500", "Contrast Adjust"},
    };
    wxUIActionSimulator input;
    size_t entries = 0;
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        CustomSpinCtrlDouble* spin = panel->getSpinCtrl(c.row);
        wxTextCtrl* text = spin->GetTextCtrl();
        ASSERT_NO_FATAL_FAILURE(typeOver(text, c.typed));
        GUITest::pumpFor(100);
        EXPECT_EQ(text->GetValue(), c.typed) << "the field is not rewritten while typing";
        EXPECT_EQ(text->GetInsertionPoint(), static_cast<long>(std::string(c.typed).size()));
        EXPECT_NEAR(spin->GetValue(), c.value, 1e-6) << "the preview follows the typing";
        EXPECT_EQ(globalUndoStack.getUndoCount(), entries) << "no entry before the edit ends";

        input.Char(c.endKey);
        ++entries;
        ASSERT_TRUE(GUITest::waitFor([&] { return globalUndoStack.getUndoCount() >= entries; }, 3000));
        GUITest::pumpFor(100);
        EXPECT_EQ(globalUndoStack.getUndoCount(), entries);
        EXPECT_EQ(globalUndoStack.getUndoDescription(), c.description);
        EXPECT_NEAR(panel->getModel().getValue(c.row), c.value, 1e-6);
        EXPECT_EQ(text->GetValue(), c.shown);
    }

    // Each typed value is undone as a whole.
    ASSERT_TRUE(globalUndoStack.undoLastAction());
    EXPECT_NEAR(panel->getModel().getValue(GUI::BCA_CONTRAST), 1.0, 1e-6);
    EXPECT_NEAR(panel->getModel().getValue(GUI::BCA_COLOUR_TEMPERATURE), 150.0, 1e-6);
}

// A number typed over the value that the field shows the same (three
// decimals here) is no change: no undo entry, the value exactly as before,
// though the picture followed the keystrokes meanwhile.
TEST_F(BasicColourAdjustPanelFixture, ANumberTypedAsTheFieldShowsTheValueIsNoEntry)
{
    struct TypedCase
    {
        GUI::BasicColourAdjustRow row;
        const char* typed;
        int endKey;
        float value;
        const char* shown;
    };
    const TypedCase cases[] = {
        {GUI::BCA_BRIGHTNESS, "-0.0004", WXK_RETURN, 0.0f, "0.000"},
        {GUI::BCA_CONTRAST, "1.0004", WXK_TAB, 1.0f, "1.000"},
    };
    wxUIActionSimulator input;
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.typed);
        CustomSpinCtrlDouble* spin = panel->getSpinCtrl(c.row);
        wxTextCtrl* text = spin->GetTextCtrl();
        ASSERT_NO_FATAL_FAILURE(typeOver(text, c.typed));
        input.Char(c.endKey);
        ASSERT_TRUE(GUITest::waitFor([spin] { return !spin->isTyping(); }, 3000));
        GUITest::pumpEvents();

        EXPECT_EQ(text->GetValue(), c.shown);
        EXPECT_EQ(panel->getModel().getValue(c.row), c.value);
        EXPECT_FALSE(panel->getModel().hasPendingUndo());
        EXPECT_FALSE(globalUndoStack.canUndo());
    }
}

} // namespace
