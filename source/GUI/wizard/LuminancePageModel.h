#pragma once

#include "engine/colour/ColourAdjustControllerListener.h"

#include <memory>

namespace GUI
{

class BasicColourAdjustModel;

/// What the exposure page's controls show of `LuminancePageModel`. Showing a
/// level must not send events back to the model.
class LuminancePageView
{
public:
    virtual ~LuminancePageView() = default;
    /// Shows `level` in the slider and the field of the black (or white) row.
    virtual void showLevel(bool white, double level) = 0;
};

/// The exposure page without its window: the problem (mode) and the rows it
/// enables, the black and white levels and their coupling, how a pair of
/// levels becomes the brightness, contrast and exposure of the colour-adjust
/// model (and back, when those change elsewhere), and what the luminance
/// measured in a grabbed region does.
///
/// The levels are input luminances on a 0..1 scale that are to become black
/// and white. Black never lies above white: moving one past the other pushes
/// the other along, so the pair ends equal and is applied once. A value the
/// user is still typing is the exception: it is applied while it leaves the
/// other level alone and otherwise waits for the typed value's end, so a
/// half-typed number never drags the other level with it.
///
/// The model listens to the colour-adjust model's controller to follow
/// changes made elsewhere; its own changes come back unchanged and are
/// ignored. The colour-adjust model and the view are plain pointers that
/// must outlive it or be replaced. GUI thread only.
class LuminancePageModel : public ProcessingEngine::ColourAdjustControllerListener
{
public:
    enum Mode
    {
        MODE_TOO_DARK = 1,
        MODE_TOO_BRIGHT = 2,
        MODE_FADED = 3
    };

    LuminancePageModel() = default;
    ~LuminancePageModel() override;
    LuminancePageModel(const LuminancePageModel&) = delete;
    LuminancePageModel& operator=(const LuminancePageModel&) = delete;

    void setView(LuminancePageView* theView) { view = theView; }
    /// Leaves the previous model's controller, keeps the new model (null
    /// allowed) and listens to its controller when it has one.
    void setAdjustModel(BasicColourAdjustModel* model);
    BasicColourAdjustModel* getAdjustModel() const { return adjustModel; }

    /// Whether `mode` leaves the white (or black) row enabled: too dark
    /// switches black off, too bright switches white off, faded keeps both.
    static bool isRowEnabled(int mode, bool white);
    /// Selects the problem; any value but too dark and too bright means
    /// faded. False when that was the mode already. The levels stay.
    bool setMode(int mode);
    int getMode() const { return mode; }

    /// Sets a level, shows it, pushes the other one along when it would
    /// pass it, and applies the pair; `final` ends the edit (one undo entry).
    void setLevel(bool white, double level, bool final);
    void setBlackLevel(double level, bool final) { setLevel(false, level, final); }
    void setWhiteLevel(double level, bool final) { setLevel(true, level, final); }
    /// A level the user is still typing: as `setLevel` (not final) while it
    /// stays on its side of the other level; beyond it nothing happens
    /// until the typed value is final.
    void typeLevel(bool white, double level);
    /// Black 0 and white 1, each final.
    void reset();

    /// The Grab of the white (or black) level was pressed.
    void grabStarted(bool white) { grabForWhite = white; }
    /// A grabbed region is being measured: its result belongs to the level
    /// of the Grab pressed last.
    void measurementStarted() { measureForWhite = grabForWhite; }
    /// The luminance measured for the running measurement becomes that
    /// level, final. A value that is not a number is no level and changes
    /// nothing (false).
    bool measured(double luminance);

    double getBlackLevel() const { return blackLevel; }
    double getWhiteLevel() const { return whiteLevel; }
    double getLevel(bool white) const { return white ? whiteLevel : blackLevel; }

    // ColourAdjustControllerListener
    void brightnessChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;
    void contrastChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;
    void exposureChanged(ProcessingEngine::ColourAdjustController* controller, float value) override;

private:
    void applyLevels(bool final);
    void updateLevelsFromAdjustments();
    void show(bool white, double level);
    void leaveController();

    BasicColourAdjustModel* adjustModel = nullptr;
    /// The controller listened to (the adjust model may change its own).
    std::weak_ptr<ProcessingEngine::ColourAdjustController> controller;
    LuminancePageView* view = nullptr;
    int mode = MODE_FADED;
    double blackLevel = 0.0;
    double whiteLevel = 1.0;
    /// The values last sent to the colour-adjust model or last heard from
    /// the controller.
    float brightness = 0.0f;
    float contrast = 1.0f;
    float exposure = 1.0f;
    bool grabForWhite = false;
    bool measureForWhite = false;
};

} // namespace GUI
