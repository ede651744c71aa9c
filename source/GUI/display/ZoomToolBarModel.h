#pragma once

#include "GUI/display/ZTBUpdateListener.h"
#include "foundation/EventEmitter.h"

#include <string>
#include <vector>

namespace GUI
{

/// What the zoom toolbar's behaviour needs of its window: the combo box of
/// zoom choices (never called in the compact form, which has none), the
/// repeat timer, the mouse capture and repainting. Implemented by
/// `ZoomToolBar`; tests implement it by hand.
class ZoomToolBarHost
{
public:
    virtual ~ZoomToolBarHost() = default;

    /// The selected item, -1 for none.
    virtual int getComboSelection() = 0;
    /// Selects item `index` (its text shows in the field); -1 selects none.
    virtual void setComboSelection(int index) = 0;
    /// The text shown in the combo box's field.
    virtual void setComboText(const std::string& text) = 0;
    /// Puts `text` in place of item `index` (the selection is set again by the
    /// caller).
    virtual void replaceComboItem(int index, const std::string& text) = 0;

    virtual void startTimer(int milliseconds, bool oneShot) = 0;
    virtual void stopTimer() = 0;
    /// The mode of the timer's last start.
    virtual bool isTimerOneShot() = 0;
    virtual void captureMouse() = 0;
    virtual void releaseMouse() = 0;
    virtual void refresh() = 0;
};

/// The zoom toolbar's behaviour without the toolkit: the zoom and the table of
/// zoom choices, the three special choices (1:1, the original image at 1:1,
/// fit to window) kept right as the display panel reports image size, crop
/// rectangle, window size and image scale, typed zoom texts, single zoom steps
/// and the continuous zoom of a held zoom button.
///
/// Every zoom change goes to the `ZTBUpdateListener`s in registration order.
/// Zooms are never below 0.01 from a step; a zoom not above 0 is ignored.
/// Times are milliseconds of the toolbar's stopwatch. The host must outlive
/// the model (the toolbar owns both). GUI thread only.
///
/// Repeat states: 0 idle; 1 zooming in, 2 zooming out (a zoom button is held,
/// first a one-shot timer of `kInitialDelay`, then a timer every
/// `kRepeatInterval`); 3 a held repeat has just ended, and the click that the
/// release brings is swallowed.
class ZoomToolBarModel : public EventEmitter<ZoomToolBarModel, ZTBUpdateListener>
{
public:
    /// The toolkit's ids of the four tools.
    static constexpr int kToolZoomIn = 5137;
    static constexpr int kToolZoomOut = 5138;
    static constexpr int kToolZoom100 = 5135;
    static constexpr int kToolZoomFit = 5136;

    static constexpr double kZoomSpeed = 0.75;
    static constexpr int kInitialDelay = 200;
    static constexpr int kRepeatInterval = 16;
    static constexpr double kMinimumStepZoom = 0.01;

    /// Combo item indices of the special choices.
    enum
    {
        kItemFullResolution = 0,
        kItemOriginal = 1,
        kItemFit = 2,
        kItemCount = 12
    };

    /// The (translated) texts of the special choices: "1:1 (full
    /// resolution)", "Original Image 1:1", "Fit to window".
    struct Texts
    {
        std::string fullResolution = "1:1 (full resolution)";
        std::string original = "Original Image 1:1";
        std::string fit = "Fit to window";
    };

    /// `mode` is the combo box's selection after its creation; the compact form
    /// (no combo box) starts with mode -1.
    ZoomToolBarModel(ZoomToolBarHost& host, bool compact, Texts texts);

    /// The combo items in order, as the toolbar creates them.
    std::vector<std::string> getItemTexts() const;
    /// Starts the mode from the combo box (called once the combo box exists).
    void setInitialMode(int index) { mode = index; }

    // ---- Operations

    /// Final, unforced zoom setter.
    void setZoom(double zoom);
    /// zoom = table[index] (an index naming no item does nothing); mode =
    /// index; a changed zoom is stored and told (centre when index is 2,
    /// final 1).
    void setZoomMode(int index);

    // ---- The display panel's notifications

    void imageSizeChanged(int width, int height, double scale);
    void cropRectChanged(double width, double height, bool final);
    /// The display turned; `turnedWidth` x `turnedHeight` is the turned
    /// picture's bounding box. In fit mode a final turn fits that box (unless
    /// a crop rectangle is what is fitted), keeping the fit choice.
    void rotationChanged(double turnedWidth, double turnedHeight, bool final);
    /// The panel's client area is `width` x `height`, its outer size (with
    /// the scrollbars) `outerWidth` x `outerHeight`; fitting uses the client
    /// area.
    void windowResized(int width, int height, int outerWidth, int outerHeight);
    void viewChanged(double imageScale, double zoom);
    void imageScaleChanged(double imageScale);

    // ---- User actions

    void oneToOneTool();
    void fitTool();
    void comboSelected(int index);
    /// Enter in the combo box: "150%" and "150" mean zoom 1.5 (times the
    /// scale ratio). False when the text is ignored (not wholly a number, or
    /// a zoom not above 0), true when it was used (the event is passed on).
    bool comboTextEntered(const std::string& text);
    void zoomInClicked();
    void zoomOutClicked();

    // ---- Press and hold (tool: a tool id, or -1 for none)

    void leftDown(int tool);
    void leftUp();
    void motion(bool leftIsDown, int tool);
    void leave(bool leftIsDown);
    void captureLost();
    void timerFired(int now);

    // ---- Reading

    double getZoom() const { return zoom; }
    int getMode() const { return mode; }
    double getTableEntry(int index) const { return table.at(static_cast<std::size_t>(index)); }
    double getFitZoom() const;
    int getRepeatState() const { return repeatState; }
    bool isRepeating() const { return repeating; }
    int getPressedTool() const { return pressedTool; }
    int getHoverTool() const { return hoverTool; }
    double getScaleRatio() const { return scaleRatio; }

    /// "%.2f%%" of value (150.00% for 1.5 x 100).
    static std::string formatPercent(double value);
    /// The typed text's zoom before the scale ratio: the part before the last
    /// "%" when that is not the first character, read wholly as a decimal
    /// number (with a point or the user's own decimal separator) and divided
    /// by 100. False for anything else.
    static bool parseZoomText(const std::string& text, double* zoom);
    /// The factor of a zoom step d: 1 + d upwards, 1 / (1 - d) downwards.
    static double stepFactor(double d);

private:
    void set(int final, bool force, double z);
    void notify(int final);
    bool isFitMode();
    void updateLabel();
    void zoomStep(double d);
    bool updateSpecialEntries();
    void refit();
    /// Fits `width` x `height` from now on; a change refits.
    void fitTo(double width, double height);
    void recomputeScaleRatio();
    void startRepeat(int state);
    void stopRepeat();
    void repeatTick(int now);

    ZoomToolBarHost& host;
    const bool compact;
    const Texts texts;
    double zoom = 1.0;
    double panelImageScale = 1.0;
    std::vector<double> table;
    double reportedImageScale = -1.0;
    double sourceScale = -1.0;
    double scaleRatio = 1.0;
    int mode = -1;
    int pressedTool = -1;
    int hoverTool = -1;
    bool repeating = false;
    int lastTime = 0;
    int repeatState = 0;
    /// The bounding box of the picture as the display turns it (the image
    /// size until a turn is reported), and whether a crop rectangle is what
    /// is fitted instead.
    double turnedWidth = 0.0;
    double turnedHeight = 0.0;
    bool cropFitted = false;
    double fitWidth = 0.0;
    double fitHeight = 0.0;
    double fitDiagonal = 0.0;
    /// The panel's client area, what a picture is fitted to.
    int clientWidth = 0;
    int clientHeight = 0;
};

} // namespace GUI
