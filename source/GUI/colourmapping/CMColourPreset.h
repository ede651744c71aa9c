#pragma once

#include "engine/colour/CACColourMapping.h"

#include <Eigen/Core>

#include <memory>
#include <string>
#include <vector>

namespace GUI
{

class ColourMapping;

/// The colour one row of a colour list gives a side of a mapping: an XYZ
/// mean, a covariance (part of the colour only when `hasCovariance`), and
/// whether applying it also switches the mapping's "ignore brightness" on.
/// `presets` holds the five rows every colour list starts with, in row order:
/// the row number is the colour entry id a mapping side keeps. A plain value;
/// the list's entries own one each. GUI thread only (`apply`).
struct CMColourPreset
{
    using Covariance = ProcessingEngine::CACColourMapping::Covariance;

    enum Row
    {
        ROW_WHITE = 0,
        ROW_BLACK = 1,
        ROW_SKIN = 2,
        ROW_CUSTOM = 3,
        ROW_IMAGE_REGION = 4,
        ROW_COUNT = 5
    };

    /// The row's label before translation.
    std::string name;
    Eigen::Vector3f mean = Eigen::Vector3f::Zero();
    Covariance covariance = Covariance::Identity();
    bool hasCovariance = true;
    bool ignoreBrightness = false;
    /// The row has a pop-up editor and draws an icon.
    bool editable = false;

    /// "White" and "Black" (sRGB (1, 1, 1) and (0, 0, 0) in XYZ, a tiny
    /// covariance of 1000 x 2^-23 on the diagonal), "Skin (any ethnicity)"
    /// (the measured skin distribution, applied ignoring brightness), "Custom
    /// colour" (starts as black) and "Image region" (filled from a mapping).
    /// Built on first use and kept.
    static const std::vector<CMColourPreset>& presets();

    /// The side's colour as the preset's: with the covariance when it has
    /// one, entry id `colourEntryId`, final = makeUndo and not ignoring
    /// brightness; a preset that ignores brightness then switches the
    /// mapping's "ignore brightness" on (with makeUndo), so the colour and
    /// the switch make one undo entry. Throws `Exception` `ET_NULL_POINTER`
    /// "Null pointer passed to GUI::CMColourListEntry::apply" for an empty
    /// mapping.
    void apply(const std::shared_ptr<ColourMapping>& mapping, bool target, bool makeUndo, int colourEntryId) const;

    /// The row a colour list shows for the side: its colour entry id when it
    /// has one; else "Image region" when the side has a region image, else
    /// "Custom colour".
    static int rowForSide(const ColourMapping& mapping, bool target);
};

} // namespace GUI
