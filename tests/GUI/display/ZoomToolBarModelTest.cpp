// The zoom toolbar's behaviour without the toolkit: steps, typed zooms, the
// special choices (1:1, original, fit) and the held zoom buttons, driven
// through a hand-made host with a hand-run timer.

#include "GUI/display/ZoomToolBarModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using GUI::ZoomToolBarModel;

namespace
{
constexpr int kIn = ZoomToolBarModel::kToolZoomIn;
constexpr int kOut = ZoomToolBarModel::kToolZoomOut;

/// A combo box, timer and capture kept as plain values.
class FakeHost : public GUI::ZoomToolBarHost
{
public:
    int getComboSelection() override { return selection; }
    /// The field shows the selected item's text, as the toolkit's does.
    void setComboSelection(int index) override
    {
        selection = index;
        if (index >= 0)
            text = items.at(static_cast<std::size_t>(index));
    }
    void setComboText(const std::string& value) override { text = value; }
    void replaceComboItem(int index, const std::string& value) override
    {
        items.at(static_cast<std::size_t>(index)) = value;
        if (selection == index)
            selection = -1;
    }
    void startTimer(int milliseconds, bool oneShot) override
    {
        timerRunning = true;
        timerInterval = milliseconds;
        timerOneShot = oneShot;
    }
    void stopTimer() override { timerRunning = false; }
    bool isTimerOneShot() override { return timerOneShot; }
    void captureMouse() override { captured = true; }
    void releaseMouse() override { captured = false; }
    void refresh() override {}

    std::vector<std::string> items;
    int selection = -1;
    std::string text = "100%";
    bool timerRunning = false;
    bool timerOneShot = false;
    int timerInterval = 0;
    bool captured = false;
};

struct Heard
{
    double zoom;
    bool centre;
    int final;
};

class RecordingZoomListener : public GUI::ZTBUpdateListener
{
public:
    void zoomChanged(double zoom, bool centre, int final) override { heard.push_back({zoom, centre, final}); }
    std::vector<Heard> heard;
};

class ZoomModelFixture : public ::testing::Test
{
protected:
    explicit ZoomModelFixture(bool compact = false) : model(host, compact, ZoomToolBarModel::Texts())
    {
        host.items = model.getItemTexts();
        model.addListener(&listener);
    }

    /// A panel whose client area is `width` x `height` pixels, with
    /// scrollbars of 17 pixels beside it, showing a `imageWidth` x
    /// `imageHeight` image.
    void showImage(int imageWidth, int imageHeight, int width, int height)
    {
        model.windowResized(width, height, width + 17, height + 17);
        model.imageSizeChanged(imageWidth, imageHeight, -1.0);
    }

    /// Runs the repeat timer from `from` to `to` milliseconds: the one-shot
    /// delay's tick at `from`, then one tick per interval while it runs.
    void runTimer(int from, int to)
    {
        int now = from;
        model.timerFired(now);
        while (host.timerRunning && now + host.timerInterval <= to) {
            now += host.timerInterval;
            model.timerFired(now);
        }
        if (host.timerRunning && now < to)
            model.timerFired(to);
    }

    FakeHost host;
    ZoomToolBarModel model;
    RecordingZoomListener listener;
};

class CompactZoomModelFixture : public ZoomModelFixture
{
protected:
    CompactZoomModelFixture() : ZoomModelFixture(true) {}
};
} // namespace

TEST(ZoomToolBarModel, ParseZoomText_ReadsPercentagesAndPlainNumbers)
{
    struct Row
    {
        const char* text;
        bool used;
        double zoom;
    };
    const Row rows[] = {
        {"250%", true, 2.5}, {"50", true, 0.5}, {"12.5%", true, 0.125}, {"150", true, 1.5},
        {"%50", false, 0},   {"abc", false, 0}, {"", false, 0},         {"%", false, 0},
        {"50%%", false, 0},  {" 50", false, 0}, {"50 %", false, 0},     {"nan", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        double zoom = -1.0;
        EXPECT_EQ(ZoomToolBarModel::parseZoomText(row.text, &zoom), row.used);
        if (row.used) {
            EXPECT_DOUBLE_EQ(zoom, row.zoom);
        }
    }
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_TypedZoomIsUsedOrIgnored)
{
    struct Row
    {
        const char* text;
        double zoomAfter;
        bool passedOn;
    };
    const Row rows[] = {
        {"250%", 2.5, true}, {"%50", 2.5, false}, {"50", 0.5, true}, {"0", 0.5, false}, {"-20%", 0.5, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(model.comboTextEntered(row.text), row.passedOn);
        EXPECT_DOUBLE_EQ(model.getZoom(), row.zoomAfter);
    }
    // Each used text was told once, final; the label shows the zoom.
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_DOUBLE_EQ(listener.heard[1].zoom, 0.5);
    EXPECT_EQ(listener.heard[1].final, 1);
    EXPECT_EQ(host.text, "50.00%");
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_ClickedStepsMultiplyOrDivideBy1375)
{
    struct Row
    {
        const char* name;
        double start;
        bool in;
        double want;
    };
    const Row rows[] = {
        {"in from 1", 1.0, true, 1.375},
        {"out from 1", 1.0, false, 1.0 / 1.375},
        {"in from 2", 2.0, true, 2.75},
        {"out near the floor", 0.011, false, 0.01},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        model.setZoom(row.start);
        listener.heard.clear();
        if (row.in)
            model.zoomInClicked();
        else
            model.zoomOutClicked();
        EXPECT_NEAR(model.getZoom(), row.want, 1e-12);
        ASSERT_EQ(listener.heard.size(), 1u);
        EXPECT_EQ(listener.heard[0].final, 0);
    }
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_SingleClickTellsTheUnchangedZoomThenTheStep)
{
    model.leftDown(kIn);
    EXPECT_TRUE(host.captured);
    EXPECT_TRUE(host.timerRunning);
    EXPECT_TRUE(host.timerOneShot);
    EXPECT_EQ(host.timerInterval, 200);
    model.leftUp();
    model.zoomInClicked();

    EXPECT_FALSE(host.captured);
    EXPECT_FALSE(host.timerRunning);
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_DOUBLE_EQ(listener.heard[0].zoom, 1.0);
    EXPECT_EQ(listener.heard[0].final, 1);
    EXPECT_DOUBLE_EQ(listener.heard[1].zoom, 1.375);
    EXPECT_EQ(listener.heard[1].final, 0);
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_HoldingZoomInForASecondZoomsAbout212)
{
    model.leftDown(kIn);
    // The delay ends at 200 ms; the repeat runs for one second after it.
    runTimer(200, 1200);
    EXPECT_TRUE(model.isRepeating());
    EXPECT_FALSE(host.timerOneShot);
    EXPECT_EQ(host.timerInterval, 16);
    // 62 steps of 16 ms (x 1.012, to 1192 ms) and one of 8 ms (x 1.006): close to e to
    // the power 0.75 (2.117), the zoom of a continuous change.
    EXPECT_NEAR(model.getZoom(), std::pow(1.012, 62) * 1.006, 1e-9);
    EXPECT_NEAR(model.getZoom(), std::exp(0.75), 0.05);
    for (const Heard& h : listener.heard)
        EXPECT_EQ(h.final, 0);
    const std::size_t heldCount = listener.heard.size();
    EXPECT_GT(heldCount, 50u);

    model.leftUp();
    EXPECT_EQ(model.getRepeatState(), 3);
    ASSERT_EQ(listener.heard.size(), heldCount + 1);
    EXPECT_EQ(listener.heard.back().final, 1);
    // The click that the release brings changes nothing.
    const double zoom = model.getZoom();
    model.zoomInClicked();
    EXPECT_DOUBLE_EQ(model.getZoom(), zoom);
    EXPECT_EQ(model.getRepeatState(), 0);
    EXPECT_EQ(listener.heard.size(), heldCount + 1);
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_HoldingZoomOutDividesAsFast)
{
    model.leftDown(kOut);
    runTimer(200, 1200);
    EXPECT_NEAR(model.getZoom(), 1.0 / (std::pow(1.012, 62) * 1.006), 1e-9);
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_PointerOffTheHeldButtonPausesTheRepeat)
{
    model.leftDown(kIn);
    runTimer(200, 400);
    const double zoom = model.getZoom();
    EXPECT_GT(zoom, 1.1);

    // Off the button with the left button still down: the next tick stops
    // the timer and nothing moves.
    model.motion(true, -1);
    model.timerFired(416);
    EXPECT_FALSE(host.timerRunning);
    EXPECT_DOUBLE_EQ(model.getZoom(), zoom);

    // Back onto it: the repeat starts again at once (no new delay).
    model.motion(true, kIn);
    EXPECT_TRUE(host.timerRunning);
    EXPECT_FALSE(host.timerOneShot);
    model.timerFired(1000);
    model.timerFired(1016);
    EXPECT_NEAR(model.getZoom(), zoom * 1.012, 1e-9);
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_PointerMovesWithoutAPressTellNothing)
{
    model.motion(false, kIn);
    model.motion(false, -1);
    model.leave(false);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_FALSE(host.timerRunning);
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_FitZoomOfAnImageLargerThanThePanel)
{
    showImage(4000, 3000, 1000, 800);
    EXPECT_DOUBLE_EQ(model.getTableEntry(2), 0.25);
    EXPECT_EQ(host.items[2], "Fit to window (25.00%)");
    EXPECT_TRUE(listener.heard.empty());

    model.fitTool();
    EXPECT_EQ(host.selection, 2);
    EXPECT_DOUBLE_EQ(model.getZoom(), 0.25);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_TRUE(listener.heard[0].centre);
    EXPECT_EQ(listener.heard[0].final, 1);
}

// The scrollbars stand beside the canvas whenever the panel is shown: a
// fitted picture fills the client area along one side and lies wholly inside
// it, however much room the scrollbars take of the outer size.
TEST_F(ZoomModelFixture, ZoomToolBarModel_AFittedPictureLiesWhollyInTheClientArea)
{
    const struct
    {
        const char* name;
        int imageWidth, imageHeight;
        int clientWidth, clientHeight;
        int outerWidth, outerHeight;
    } rows[] = {
        {"wide picture", 2400, 1600, 545, 455, 560, 470},
        {"tall picture", 1000, 3000, 700, 500, 715, 515},
        {"wider than the client, not than the outer size", 710, 400, 700, 500, 715, 515},
        {"no scrollbars", 4000, 3000, 1000, 800, 1000, 800},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        model.windowResized(row.clientWidth, row.clientHeight, row.outerWidth, row.outerHeight);
        model.imageSizeChanged(row.imageWidth, row.imageHeight, -1.0);
        model.fitTool();
        const double shownWidth = row.imageWidth * model.getZoom();
        const double shownHeight = row.imageHeight * model.getZoom();
        EXPECT_LE(shownWidth, row.clientWidth + 1e-9);
        EXPECT_LE(shownHeight, row.clientHeight + 1e-9);
        EXPECT_NEAR(std::max(shownWidth / row.clientWidth, shownHeight / row.clientHeight), 1.0, 1e-12);
    }
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_FinalCropRectangleRefitsInFitMode)
{
    showImage(4000, 3000, 1000, 800);
    model.fitTool();
    listener.heard.clear();

    model.cropRectChanged(1000, 500, false);
    EXPECT_TRUE(listener.heard.empty());

    // 1000 x 500 fills the width of the 1000 x 800 client area at 1.0.
    model.cropRectChanged(1000, 500, true);
    EXPECT_DOUBLE_EQ(model.getZoom(), 1.0);
    ASSERT_FALSE(listener.heard.empty());
    EXPECT_DOUBLE_EQ(listener.heard.back().zoom, 1.0);
    EXPECT_TRUE(listener.heard.back().centre);

    // The window grows: the fit follows.
    model.windowResized(2000, 1600, 2017, 1617);
    EXPECT_DOUBLE_EQ(model.getZoom(), 2.0);
}

// A turned picture is fitted whole: its bounding box, once the turn is
// final, unless a crop rectangle says what to fit. The fit choice stays
// chosen, and nothing else zooms with a turn.
TEST_F(ZoomModelFixture, ZoomToolBarModel_AFinalTurnRefitsTheTurnedPictureInFitMode)
{
    // 1600 x 1000 turned by 30 degrees: 1600 cos 30 + 1000 sin 30 wide,
    // 1600 sin 30 + 1000 cos 30 high.
    const double turnedWidth = 1600 * std::sqrt(3.0) / 2 + 1000 * 0.5;
    const double turnedHeight = 1600 * 0.5 + 1000 * std::sqrt(3.0) / 2;
    showImage(1600, 1000, 700, 700);
    model.fitTool();
    ASSERT_DOUBLE_EQ(model.getZoom(), 700.0 / 1600);
    listener.heard.clear();

    // A step of the turn changes nothing yet.
    model.rotationChanged(turnedWidth, turnedHeight, false);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(host.selection, 2);

    // The final turn: the box, wider than high, fits the width.
    model.rotationChanged(turnedWidth, turnedHeight, true);
    EXPECT_DOUBLE_EQ(model.getZoom(), 700.0 / turnedWidth);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_TRUE(listener.heard[0].centre);
    EXPECT_EQ(host.selection, 2);
    EXPECT_EQ(host.items[2], "Fit to window (" + ZoomToolBarModel::formatPercent(70000.0 / turnedWidth) + ")");

    // A crop rectangle is what is fitted; a turn leaves it so.
    model.cropRectChanged(800, 700, true);
    EXPECT_DOUBLE_EQ(model.getZoom(), 700.0 / 800);
    model.rotationChanged(1600, 1000, true);
    EXPECT_DOUBLE_EQ(model.getZoom(), 700.0 / 800);
    // Without it, the picture as turned now (back to straight).
    model.cropRectChanged(-1, -1, true);
    EXPECT_DOUBLE_EQ(model.getZoom(), 700.0 / 1600);

    // At a zoom of its own, a turn zooms nothing.
    host.selection = 7;
    model.comboSelected(7);
    listener.heard.clear();
    model.rotationChanged(turnedWidth, turnedHeight, true);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_DOUBLE_EQ(model.getZoom(), 1.0);
}

// In fit mode the field shows the fit choice through whatever keeps the fit:
// a final crop notification that changes nothing (an undone turn ends with
// one), a new fitted size, a rectangle needing the same zoom (which is
// centred anew). Another zoom shows as a percentage and ends the fitting.
TEST_F(ZoomModelFixture, ZoomToolBarModel_TheFitChoiceStaysShownWhileItHolds)
{
    showImage(400, 300, 600, 550);
    model.fitTool();
    ASSERT_EQ(host.selection, 2);
    const std::string field = host.text;
    listener.heard.clear();

    // Nothing to refit: the choice stays, its text untouched.
    model.cropRectChanged(-1, -1, true);
    EXPECT_EQ(host.selection, 2);
    EXPECT_EQ(host.text, field);
    EXPECT_TRUE(listener.heard.empty());

    // A crop of the upper third: the width still decides the zoom (1.5), and
    // the crop is centred at it.
    model.cropRectChanged(400, 100, true);
    EXPECT_EQ(host.selection, 2);
    EXPECT_DOUBLE_EQ(model.getZoom(), 1.5);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_DOUBLE_EQ(listener.heard[0].zoom, 1.5);
    EXPECT_TRUE(listener.heard[0].centre);

    // A zoom of the panel's own (the mouse wheel): a percentage, no choice,
    // and a larger window no longer refits.
    model.viewChanged(1.0, 2.0);
    EXPECT_EQ(host.selection, -1);
    EXPECT_EQ(host.text, "200.00%");
    listener.heard.clear();
    model.windowResized(1200, 1100, 1217, 1117);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_DOUBLE_EQ(model.getZoom(), 2.0);
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_OneToOneAndOriginalFollowTheImageScale)
{
    showImage(4000, 3000, 1000, 800);
    model.setZoom(2.0);
    model.oneToOneTool();
    EXPECT_EQ(host.selection, 0);
    EXPECT_DOUBLE_EQ(model.getZoom(), 1.0);

    // The panel shows a copy at half size: the original's pixels need zoom 2,
    // and fitting needs twice the zoom.
    model.viewChanged(0.5, 1.0);
    EXPECT_DOUBLE_EQ(model.getTableEntry(1), 2.0);
    EXPECT_EQ(host.items[1], "Original Image 1:1 (200.00%)");
    EXPECT_DOUBLE_EQ(model.getTableEntry(2), 0.5);
    model.comboSelected(1);
    EXPECT_DOUBLE_EQ(model.getZoom(), 2.0);
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_PanelZoomShowsInTheLabel)
{
    model.viewChanged(1.0, 1.5);
    EXPECT_EQ(host.text, "150.00%");
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_DOUBLE_EQ(listener.heard[0].zoom, 1.5);
    // The same zoom again tells nothing.
    model.viewChanged(1.0, 1.5);
    EXPECT_EQ(listener.heard.size(), 1u);
}

TEST_F(ZoomModelFixture, ZoomToolBarModel_NothingToFitKeepsThePlainEntry)
{
    // A window but no image, then an image in a window of no size: the fit
    // entry never asks for a zoom of 0 or infinity.
    model.windowResized(983, 783, 1000, 800);
    EXPECT_DOUBLE_EQ(model.getTableEntry(2), 1.0);
    model.windowResized(0, 0, 0, 0);
    model.imageSizeChanged(400, 300, -1.0);
    EXPECT_DOUBLE_EQ(model.getTableEntry(2), 1.0);
    EXPECT_EQ(host.items[2], "Fit to window");
}

TEST_F(CompactZoomModelFixture, ZoomToolBarModel_CompactFormStopsRefittingAfterALabelUpdate)
{
    EXPECT_EQ(model.getMode(), -1);
    showImage(4000, 3000, 1000, 800);
    model.fitTool();
    EXPECT_DOUBLE_EQ(model.getZoom(), 0.25);
    EXPECT_EQ(model.getMode(), 2);

    // Still in fit mode: a larger window refits.
    model.windowResized(2000, 1600, 2017, 1617);
    EXPECT_DOUBLE_EQ(model.getZoom(), 0.5);
    EXPECT_TRUE(listener.heard.back().centre);

    // A step updates the label, which leaves fit mode for good.
    model.zoomInClicked();
    EXPECT_EQ(model.getMode(), -1);
    const std::size_t count = listener.heard.size();
    model.windowResized(1000, 800, 1017, 817);
    EXPECT_EQ(listener.heard.size(), count);
    EXPECT_DOUBLE_EQ(model.getZoom(), 0.5 * 1.375);
}
