#pragma once

#include "GUI/undo/UndoStackEntry.h"

#include <memory>
#include <string>

namespace ProcessingEngine
{
class ColourAdjustController;
}

namespace GUI
{

/// The six basic adjustments as one undo entry holds them: brightness,
/// contrast, exposure, saturation, hue in degrees and the colour temperature
/// as a (mode, value 1, value 2) triple. Mode 0 means value 1 and value 2 are
/// the source and target temperatures in kelvin; modes 1 to 3 mean value 1 is
/// a shift in mired applied with that mode and value 2 is 0.
struct BasicColourAdjustValues
{
    float brightness = 0.0f;
    float contrast = 1.0f;
    float exposure = 1.0f;
    float saturation = 1.0f;
    float hue = 0.0f;
    int temperatureMode = 3;
    float temperature1 = 0.0f;
    float temperature2 = 0.0f;
};

/// One edit of the basic colour-adjust panel: the adjustment values before
/// and after it, applied to the controller the edit was made on.
///
/// The panel creates the entry with before and after equal to the current
/// values, writes each new value into `after` while the edit goes on and hands
/// the entry to `globalUndoStack` when the edit ends. The controller is held
/// by shared pointer and may be null (undo and redo then change nothing).
/// Undo and redo call the controller's setters only for the groups that
/// differ; the panel follows through the controller's notifications.
class BasicColourAdjustUndo : public UndoStackEntry
{
public:
    /// Before and after both start as the given values; the description is
    /// "Colour Adjust".
    BasicColourAdjustUndo(int mode, float brightness, float contrast, float exposure, float saturation, float hue,
                          float value1, float value2,
                          std::shared_ptr<ProcessingEngine::ColourAdjustController> controller);

    /// True when any of the eight fields differs between before and after.
    bool isValid() override;
    /// The name of the one group that changed ("Brightness Adjust", ...);
    /// "Levels Adjust" when only brightness, contrast and exposure changed
    /// (or nothing did); otherwise "Colour Adjust".
    const std::string& getDescription() const override;
    void undo() override;
    void redo() override;

    BasicColourAdjustValues before;
    BasicColourAdjustValues after;

private:
    void apply(const BasicColourAdjustValues& values) const;

    std::shared_ptr<ProcessingEngine::ColourAdjustController> controller;
};

} // namespace GUI
