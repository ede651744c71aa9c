/*
 * Builds the fixed rows of a colour list and moves a row's colour onto one side of a mapping. The
 * rows are made once, in the order of the `Row` enum, because a row's index serves as the entry
 * id: `apply` passes an id to the mapping with the colour, and `rowForSide` reads it back to find
 * the row to show.
 */
#include "GUI/colourmapping/CMColourPreset.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "foundation/Exception.h"
#include "foundation/RGBColourSpace.h"

namespace GUI
{

namespace
{

/// 1000 x 2^-23: a distribution narrow enough to count as one colour, wide
/// enough for the solvers to invert.
constexpr float kPointVariance = 1000.0f / 8388608.0f;

/// The measured skin distribution, used as XYZ as it is.
const float kSkinMean[3] = {0.637221575f, 0.641748309f, 0.633599699f};
// Symmetric, so filling the matrix from this array gives the same result in row or column order;
// keep mirrored entries equal when changing one.
const float kSkinCovariance[9] = {0.0279199407f, 0.0281335805f, 0.0204877704f, //
                                  0.0281335805f, 0.0288225096f, 0.0243837107f, //
                                  0.0204877704f, 0.0243837107f, 0.0631365702f};

CMColourPreset makePreset(const char* name, const Eigen::Vector3f& mean, bool editable)
{
    CMColourPreset preset;
    preset.name = name;
    preset.mean = mean;
    preset.covariance = CMColourPreset::Covariance::Identity() * kPointVariance;
    preset.editable = editable;
    return preset;
}

} // namespace

const std::vector<CMColourPreset>& CMColourPreset::presets()
{
    // Initialised on the first call only; the returned reference stays valid afterwards.
    static const std::vector<CMColourPreset> table = [] {
        const auto srgb = ProcessingEngine::RGBColourSpace::getColourSpace(nullptr);
        const Eigen::Vector3f white = srgb->rgbToXYZ(Eigen::Vector3f(1.0f, 1.0f, 1.0f));
        const Eigen::Vector3f black = srgb->rgbToXYZ(Eigen::Vector3f(0.0f, 0.0f, 0.0f));
        std::vector<CMColourPreset> rows;
        rows.push_back(makePreset("White", white, false));
        rows.push_back(makePreset("Black", black, false));
        CMColourPreset skin = makePreset("Skin (any ethnicity)", Eigen::Vector3f(kSkinMean), false);
        skin.covariance = Covariance(kSkinCovariance);
        skin.ignoreBrightness = true;
        rows.push_back(skin);
        rows.push_back(makePreset("Custom colour", black, true));
        rows.push_back(makePreset("Image region", black, true));
        return rows;
    }();
    return table;
}

void CMColourPreset::apply(const std::shared_ptr<ColourMapping>& mapping, bool target, bool makeUndo,
                           int colourEntryId) const
{
    if (!mapping)
        throw Exception(ET_NULL_POINTER, "Null pointer passed to GUI::CMColourListEntry::apply");
    // With makeUndo true, White sends its colour as final, while Skin sends it as not final and
    // leaves the closing step to setIgnoreBrightness below.
    const bool final = makeUndo && !ignoreBrightness;
    std::optional<Covariance> given;
    if (hasCovariance)
        given = covariance;
    if (target)
        mapping->setTargetColour(mean, given, colourEntryId, final);
    else
        mapping->setSourceColour(mean, given, colourEntryId, final);
    // Presets without the flag leave the mapping's switch as it is; they don't turn it off.
    if (ignoreBrightness)
        mapping->setIgnoreBrightness(true, makeUndo);
}

int CMColourPreset::rowForSide(const ColourMapping& mapping, bool target)
{
    const int id = target ? mapping.getTargetColourEntryId() : mapping.getSourceColourEntryId();
    // -1 means the side has no entry id, so the row is chosen by whether it has an image.
    if (id != -1)
        return id;
    const bool hasImage = target ? mapping.getTargetImage() != nullptr : mapping.getSourceImage() != nullptr;
    return hasImage ? ROW_IMAGE_REGION : ROW_CUSTOM;
}

} // namespace GUI
