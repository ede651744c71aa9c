/*
 * Turns the difference between two sets of adjustment values into the entry's validity, its name
 * and its undo and redo steps. The comparison in differingGroups drives all three, so the groups
 * that give the entry its name are also the ones written to the controller. The values are
 * compared again on each call, because `after` can still change after construction.
 */
#include "GUI/colouradjust/BasicColourAdjustUndo.h"

#include "engine/colour/ColourAdjustController.h"

#include <array>
#include <cmath>

namespace GUI
{

namespace
{

// The names of entries that change one group, and of a levels change. Fixed
// texts for the program's whole run (the program has one language).
const std::string& groupName(int group)
{
    // Static storage is required here: getDescription hands the returned reference on to its
    // caller.
    static const std::array<std::string, 7> names = {
        "Brightness Adjust", "Contrast Adjust",           "Exposure Adjust", "Saturation Adjust",
        "Hue Adjust",        "Colour Temperature Adjust", "Levels Adjust"};
    return names[static_cast<std::size_t>(group)];
}

// Index of the last name, just past the six group indices 0 to 5, so a group number never selects
// it.
constexpr int kLevelsName = 6;

bool temperatureDiffers(const BasicColourAdjustValues& a, const BasicColourAdjustValues& b)
{
    return a.temperatureMode != b.temperatureMode || a.temperature1 != b.temperature1 ||
           a.temperature2 != b.temperature2;
}

// Which of the six groups (brightness, contrast, exposure, saturation, hue,
// temperature) differ between the two value sets.
std::array<bool, 6> differingGroups(const BasicColourAdjustValues& a, const BasicColourAdjustValues& b)
{
    return {a.brightness != b.brightness, a.contrast != b.contrast, a.exposure != b.exposure,
            a.saturation != b.saturation, a.hue != b.hue,           temperatureDiffers(a, b)};
}

// The entry keeps hue in degrees while setHue is given radians: 180 becomes about 3.14159. The
// product is formed in double and rounded to float once.
float degreesToRadians(float degrees)
{
    return static_cast<float>(static_cast<double>(degrees) * M_PI / 180.0);
}

} // namespace

BasicColourAdjustUndo::BasicColourAdjustUndo(int mode, float brightness, float contrast, float exposure,
                                             float saturation, float hue, float value1, float value2,
                                             std::shared_ptr<ProcessingEngine::ColourAdjustController> controller)
    : UndoStackEntry("Colour Adjust"), controller(std::move(controller))
{
    before.brightness = brightness;
    before.contrast = contrast;
    before.exposure = exposure;
    before.saturation = saturation;
    before.hue = hue;
    before.temperatureMode = mode;
    before.temperature1 = value1;
    before.temperature2 = value2;
    after = before;
}

bool BasicColourAdjustUndo::isValid()
{
    for (bool differs : differingGroups(before, after))
        if (differs)
            return true;
    return false;
}

const std::string& BasicColourAdjustUndo::getDescription() const
{
    const std::array<bool, 6> differs = differingGroups(before, after);
    int total = 0;
    int levels = 0;
    // Holds the last differing group, which is the only one when total is 1.
    int single = -1;
    for (int group = 0; group < 6; ++group) {
        if (!differs[static_cast<std::size_t>(group)])
            continue;
        ++total;
        single = group;
        if (group < 3)
            ++levels;
    }
    if (total == 1)
        return groupName(single);
    // Groups 0 to 2 count as levels. Brightness and contrast give total 2 and levels 2, hence the
    // levels name; brightness and hue give 2 and 1, hence the general description.
    if (total == levels)
        return groupName(kLevelsName);
    return description;
}

void BasicColourAdjustUndo::undo()
{
    apply(before);
}

void BasicColourAdjustUndo::redo()
{
    apply(after);
}

void BasicColourAdjustUndo::apply(const BasicColourAdjustValues& values) const
{
    if (!controller)
        return;
    // Compares before with after, not with `values`, so undo and redo touch the same groups and
    // leave the others as the controller has them.
    const std::array<bool, 6> differs = differingGroups(before, after);
    if (differs[0])
        controller->setBrightness(values.brightness);
    if (differs[1])
        controller->setContrast(values.contrast);
    if (differs[2])
        controller->setExposure(values.exposure);
    if (differs[3])
        controller->setSaturation(values.saturation);
    if (differs[4])
        controller->setHue(degreesToRadians(values.hue));
    if (differs[5]) {
        // The mode comes from the set being applied. If an edit went from mode 3 to mode 0, undo
        // takes the first call and redo the second.
        if (values.temperatureMode != 0)
            controller->setColourTempAdjust(values.temperatureMode, values.temperature1);
        else
            controller->setColourTemperatures(values.temperature1, values.temperature2);
    }
}

} // namespace GUI
