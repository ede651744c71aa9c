#include "GUI/colourchooser/wx/ColourChooserPanel.h"

#include "GUI/colourchooser/wx/ColourChooserPanelListener.h"
#include "GUI/colourchooser/wx/ColourWheelCtrl.h"
#include "GUI/common/wx/CustomSpinCtrlDouble.h"
#include "support/GUITestHarness.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// The colour chooser in a real frame: its wheel, sliders and spin fields
// driven as a person would, each view following the others, and what the
// listeners are told.

namespace
{

using GUI::ColourChooserPanel;

// XYZ of the sRGB red primary (published value).
const Eigen::Vector3f kRedXYZ(0.4124564f, 0.2126729f, 0.0193339f);

class RecordingListener : public GUI::ColourChooserPanelListener
{
public:
    void colourChooserChanged(ColourChooserPanel* chooser, bool final) override
    {
        EXPECT_EQ(chooser, expected);
        finals.push_back(final);
    }
    ColourChooserPanel* expected = nullptr;
    std::vector<bool> finals;
};

class ChooserFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Custom colour", wxPoint(20, 20), wxSize(320, 480));
        chooser = new ColourChooserPanel(frame, "colourChooser");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(chooser, 1, wxEXPAND);
        frame->SetSizer(sizer);
        ASSERT_TRUE(GUITest::showAndWait(frame));
        listener.expected = chooser;
        chooser->addListener(&listener);
    }
    void TearDown() override
    {
        frame->Destroy();
        GUITest::pumpEvents();
    }

    /// The slider moved to `position` by the user: the toolkit sets the
    /// value, then sends the scroll event.
    void scroll(int component, int position, wxEventType type)
    {
        wxSlider* slider = chooser->getSlider(component);
        slider->SetValue(position);
        wxScrollEvent event(type, slider->GetId(), position, wxHORIZONTAL);
        event.SetEventObject(slider);
        slider->HandleWindowEvent(event);
    }

    void expectControls(const int (&sliders)[3], const char* const (&texts)[3])
    {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(chooser->getSlider(i)->GetValue(), sliders[i]);
            EXPECT_EQ(chooser->getSpinField(i)->GetTextCtrl()->GetValue(), texts[i]);
        }
    }

    wxFrame* frame = nullptr;
    ColourChooserPanel* chooser = nullptr;
    RecordingListener listener;
};

} // namespace

TEST_F(ChooserFixture, ColourChooserPanel_StartsAtPureRedInEveryView)
{
    const Eigen::Vector3f xyz = chooser->getColourXYZ();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(xyz[i], kRedXYZ[i], 1e-5f);
    EXPECT_EQ(chooser->getWheel()->getColourXYZ(), xyz);
    expectControls({100, 0, 0}, {"1.000", "0.000", "0.000"});
    EXPECT_EQ(chooser->getSlider(0)->GetToolTipText(), "Adjust the amount of red in the colour");
    // The wheel gets at least a square as wide as the rows.
    EXPECT_GE(chooser->GetMinSize().y, chooser->GetMinSize().x + 3 * chooser->getSlider(0)->GetMinSize().y);
    EXPECT_GE(chooser->getWheel()->GetSize().x, 100);
    EXPECT_GE(chooser->getWheel()->GetSize().y, 100);
    EXPECT_TRUE(listener.finals.empty());
    GUITest::saveScreenshot(GUITest::screenshot(frame), "colour-chooser");
}

TEST_F(ChooserFixture, RedSliderDrag_ReportsEachChangeThenOneFinalOnRelease)
{
    for (int position : {90, 70, 57})
        scroll(0, position, wxEVT_SCROLL_THUMBTRACK);
    scroll(0, 57, wxEVT_SCROLL_THUMBRELEASE);
    scroll(0, 57, wxEVT_SCROLL_CHANGED);
    // The scroll-changed event at the release moves nothing, yet ends the drag.
    EXPECT_EQ(listener.finals, (std::vector<bool>{false, false, false, true}));
    const Eigen::Vector3f rgb = chooser->getColourRGB();
    EXPECT_NEAR(rgb.x(), 0.57f, 1e-5f);
    EXPECT_NEAR(rgb.y(), 0.0f, 1e-5f);
    EXPECT_NEAR(rgb.z(), 0.0f, 1e-5f);
    // The slider stays where it was left; the field and the wheel follow.
    expectControls({57, 0, 0}, {"0.570", "0.000", "0.000"});
    EXPECT_NEAR(chooser->getWheel()->getModel().getValue(), 0.57f, 1e-5f);

    // Through the wheel's corner disc on screen: dark red now.
    GUITest::pumpEvents();
    const wxImage shot = GUITest::screenshot(chooser->getWheel());
    ASSERT_TRUE(shot.IsOk());
    const wxColour disc = GUITest::pixelAt(shot, wxPoint(shot.GetWidth() / 2 + 3 * shot.GetWidth() / 7 - 4,
                                                         shot.GetHeight() / 2 - 3 * shot.GetHeight() / 7 + 4));
    EXPECT_LE(std::abs(disc.Red() - 145), 6) << int(disc.Red());
    EXPECT_LE(disc.Green(), 6);
}

TEST_F(ChooserFixture, SpinFields_HeldArrowAndTypingReportOngoingUntilTheirEnd)
{
    wxTextCtrl* green = chooser->getSpinField(1)->GetTextCtrl();
    GUITest::sendKey(green, wxEVT_KEY_DOWN, WXK_UP);
    GUITest::sendKey(green, wxEVT_KEY_DOWN, WXK_UP);
    EXPECT_EQ(listener.finals, (std::vector<bool>{false, false}));
    GUITest::sendKey(green, wxEVT_KEY_UP, WXK_UP); // the same value: only the final report
    EXPECT_EQ(listener.finals, (std::vector<bool>{false, false, true}));
    EXPECT_NEAR(chooser->getColourRGB().y(), 0.004f, 1e-5f);

    listener.finals.clear();
    wxTextCtrl* blue = chooser->getSpinField(2)->GetTextCtrl();
    blue->SetValue("0.25");
    EXPECT_EQ(listener.finals, (std::vector<bool>{false}));
    EXPECT_NEAR(chooser->getColourRGB().z(), 0.25f, 1e-5f);
    // The typed text stays as typed; the slider follows.
    EXPECT_EQ(blue->GetValue(), "0.25");
    EXPECT_EQ(chooser->getSlider(2)->GetValue(), 25);
    EXPECT_EQ(chooser->getSlider(0)->GetValue(), 100);
    // Enter ends the typing at the value already reported: one final report,
    // as at the end of a held arrow, so an edit waiting for it can end.
    wxCommandEvent enter(wxEVT_TEXT_ENTER, blue->GetId());
    enter.SetEventObject(blue);
    enter.SetString(blue->GetValue());
    blue->HandleWindowEvent(enter);
    EXPECT_EQ(listener.finals, (std::vector<bool>{false, true}));
    EXPECT_NEAR(chooser->getColourRGB().z(), 0.25f, 1e-5f);
    EXPECT_FALSE(chooser->getSpinField(2)->isTyping());
}

TEST_F(ChooserFixture, SetColourXYZ_OutOfGamutAndRepeatedColours)
{
    // sRGB (1.2, 0.5, -0.1) by the published matrix.
    const Eigen::Vector3f xyz(0.4124564f * 1.2f + 0.3575761f * 0.5f - 0.1804375f * 0.1f,
                              0.2126729f * 1.2f + 0.7151522f * 0.5f - 0.0721750f * 0.1f,
                              0.0193339f * 1.2f + 0.1191920f * 0.5f - 0.9503041f * 0.1f);
    chooser->setColourXYZ(xyz.x(), xyz.y(), xyz.z(), true);
    EXPECT_EQ(listener.finals, (std::vector<bool>{true}));
    EXPECT_EQ(chooser->getColourXYZ(), xyz); // the controls' limits change nothing
    EXPECT_EQ(chooser->getWheel()->getColourXYZ(), xyz);
    expectControls({100, 50, 0}, {"1.000", "0.500", "0.000"});

    chooser->setColourXYZ(xyz.x(), xyz.y(), xyz.z(), false);
    EXPECT_EQ(listener.finals, (std::vector<bool>{true}));
}

TEST_F(ChooserFixture, WheelDrag_ReportsOngoingThenOneFinalAndMovesTheSliders)
{
    GUI::ColourWheelCtrl* wheel = chooser->getWheel();
    const wxSize size = wheel->GetClientSize();
    const wxPoint centre(size.x / 2, size.y / 2);
    const int ringRadius = static_cast<int>((std::min(size.x, size.y) / 2 - 6) * 0.92);
    auto send = [&](wxEventType type, wxPoint at, bool held) {
        wxMouseEvent event(type);
        event.SetEventObject(wheel);
        event.SetPosition(at);
        event.SetLeftDown(held);
        wheel->HandleWindowEvent(event);
    };
    // Press on the ring straight below the centre (cyan), release there.
    send(wxEVT_LEFT_DOWN, centre + wxPoint(0, ringRadius), true);
    send(wxEVT_MOTION, centre + wxPoint(0, ringRadius), true);
    send(wxEVT_LEFT_UP, centre + wxPoint(0, ringRadius), false);
    EXPECT_EQ(listener.finals, (std::vector<bool>{false, true}));
    expectControls({0, 100, 100}, {"0.000", "1.000", "1.000"});
    EXPECT_EQ(chooser->getColourXYZ(), wheel->getColourXYZ());
}

namespace
{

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
    if (type == wxEVT_SCROLL_TOP)
        return "top";
    if (type == wxEVT_SCROLL_BOTTOM)
        return "bottom";
    return "other";
}

/// One press and release of X button `button` (4: wheel up, 5: wheel down)
/// through the X server, where the pointer is; false without a server.
/// Defined at the end of the file, away from the test macros, since the X
/// headers define None, True and False as macros.
bool xButton(unsigned button);

} // namespace

// Which scroll events GTK sends for each way a person moves a slider, and
// that each gesture reaches the chooser's listeners as changes ending in
// exactly one final report.
TEST_F(ChooserFixture, SliderGestures_EndWithExactlyOneFinalReport)
{
    wxSlider* slider = chooser->getSlider(1); // green, at 0
    std::vector<std::string> received;
    for (const auto& type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN, wxEVT_SCROLL_PAGEUP,
          wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        slider->Bind(type, [&received](wxScrollEvent& event) {
            received.push_back(scrollName(event.GetEventType()));
            event.Skip();
        });
    const wxRect rect = slider->GetScreenRect();
    const int y = rect.y + rect.height / 2;
    wxUIActionSimulator input;
    auto dragFromThumb = [&] {
        input.MouseMove(rect.x + 8, y);
        GUITest::pumpFor(100);
        input.MouseDown();
        GUITest::pumpFor(100);
        for (int dx = 20; dx <= 80; dx += 20) {
            input.MouseMove(rect.x + 8 + dx, y);
            GUITest::pumpFor(50);
        }
        input.MouseUp();
    };
    auto key = [&] {
        slider->SetFocus();
        GUITest::pumpFor(100);
        input.Char(WXK_RIGHT);
    };
    auto wheelUp = [&] {
        input.MouseMove(rect.x + rect.width / 2, y);
        GUITest::pumpFor(100);
        ASSERT_TRUE(xButton(4));
    };
    auto trackClick = [&] {
        // Far right of the track, away from the thumb.
        input.MouseMove(rect.x + rect.width * 3 / 4, y);
        GUITest::pumpFor(100);
        input.MouseDown();
        GUITest::pumpFor(100);
        input.MouseUp();
    };
    const struct
    {
        const char* name;
        std::function<void()> gesture;
        std::string events;
    } cases[] = {
        {"thumb drag", dragFromThumb, "track+ release changed"},
        // GTK steps a horizontal slider "down" for the Right key.
        {"arrow key", key, "linedown changed"},
        // The wheel changes the value with no gesture around it: only the
        // changed event, which is final.
        {"mouse wheel", wheelUp, "changed"},
        // GTK warps the thumb to the click and drags it from there.
        {"click on the track", trackClick, "track+ release changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        chooser->setColourRGB(1.0f, 0.0f, 0.0f, true);
        GUITest::pumpFor(100);
        received.clear();
        listener.finals.clear();
        const Eigen::Vector3f before = chooser->getColourXYZ();
        c.gesture();
        const bool ended = GUITest::waitFor([&] { return !listener.finals.empty() && listener.finals.back(); }, 3000);
        GUITest::pumpFor(200);
        ASSERT_TRUE(ended);
        // Motion is coalesced, so a run of thumb-track events counts as one.
        std::string seen;
        for (std::size_t i = 0; i < received.size(); ++i) {
            if (i > 0 && received[i] == "track" && received[i - 1] == "track")
                continue;
            seen += (seen.empty() ? "" : " ") + received[i] + (received[i] == "track" ? "+" : "");
        }
        EXPECT_EQ(c.events, seen);
        EXPECT_NE(before, chooser->getColourXYZ()) << "the gesture moved the slider";
        EXPECT_EQ(1, std::count(listener.finals.begin(), listener.finals.end(), true));
        EXPECT_TRUE(listener.finals.back());
    }
}

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{

bool xButton(unsigned button)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
    return true;
}

} // namespace
