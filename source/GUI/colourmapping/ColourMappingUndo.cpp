/*
 * Keeps one edit of a colour mapping as two detached copies of its state and puts either copy back
 * on request. The constructor copies the state before the edit; captureAfter copies the state
 * after it and chooses the description by comparing the two. Until captureAfter has run, isValid
 * answers false and redo does nothing. The helper functions look at a mapping one side at a time,
 * so source and target go through the same comparison and differ only in their table of texts.
 */
#include "GUI/colourmapping/ColourMappingUndo.h"

#include "GUI/colourmapping/ColourMapping.h"
#include "foundation/Exception.h"

#include <string>

namespace GUI
{

namespace
{

using ProcessingEngine::CACColourMapping;

// The descriptions. Fixed texts for the program's whole run (the program has
// one language).
const std::string kAdjust = "Colour Mapping Adjust";
const std::string kWeightAdjust = "Colour Mapping Weight Adjust";

struct SideTexts
{
    std::string regionSet;
    std::string regionClear;
    std::string regionAdjust;
    std::string colourSet;
    std::string colourAdjust;
};

const SideTexts kSourceTexts = {"Colour Mapping Source Region Set", "Colour Mapping Source Region Clear",
                                "Colour Mapping Source Region Adjust", "Colour Mapping Source Colour Set",
                                "Colour Mapping Source Colour Adjust"};
const SideTexts kTargetTexts = {"Colour Mapping Target Region Set", "Colour Mapping Target Region Clear",
                                "Colour Mapping Target Region Adjust", "Colour Mapping Target Colour Set",
                                "Colour Mapping Target Colour Adjust"};

/// What one side of a mapping holds, as the description compares it.
struct SideView
{
    // These are references and pointers into the mapping, not copies: a view must not outlive the
    // mapping it was made from, nor be kept across a change of it.
    const std::shared_ptr<ProcessingEngine::Image>& image;
    const ImageRect& rect;
    const ColourMapping::FileName& fileName;
    bool valid;
    const Eigen::Vector3f* mean; // null without a published record
    const CACColourMapping::Covariance* covariance;
    int colourEntryId;
};

SideView sideOf(const ColourMapping& mapping, bool isTarget)
{
    const CACColourMapping* record = mapping.getPublishedCACColourMapping().get();
    if (isTarget)
        return {mapping.getTargetImage(),
                mapping.getTargetRect(),
                mapping.getTargetFileName(),
                mapping.isTargetValid(),
                record ? &record->targetMean : nullptr,
                record ? &record->targetCovariance : nullptr,
                mapping.getTargetColourEntryId()};
    return {mapping.getSourceImage(),
            mapping.getSourceRect(),
            mapping.getSourceFileName(),
            mapping.isSourceValid(),
            record ? &record->sourceMean : nullptr,
            record ? &record->sourceCovariance : nullptr,
            mapping.getSourceColourEntryId()};
}

bool regionDiffers(const SideView& a, const SideView& b)
{
    // Images are compared by pointer, so another image object counts as a change even if its
    // pixels are equal.
    return a.image != b.image || a.rect != b.rect || a.fileName != b.fileName;
}

bool colourDiffers(const SideView& a, const SideView& b)
{
    // Without a record on both sides of the comparison there is nothing to compare, so gaining or
    // losing the record is not named as a colour change. sameState still notices it through
    // sameRecord.
    return a.mean && b.mean && (*a.mean != *b.mean || *a.covariance != *b.covariance);
}

double publishedWeight(const ColourMapping& mapping)
{
    const auto& record = mapping.getPublishedCACColourMapping();
    // A missing record counts as weight 0, so a record that appears with weight 0.5 reads as a
    // weight change.
    return record ? record->weight : 0.0;
}

bool sameRecord(const std::shared_ptr<CACColourMapping>& a, const std::shared_ptr<CACColourMapping>& b)
{
    // Two missing records are equal and a single missing one is a difference; past this test both
    // pointers can be followed.
    if (!a || !b)
        return !a && !b;
    return a->sourceMean == b->sourceMean && a->sourceCovariance == b->sourceCovariance &&
           a->targetMean == b->targetMean && a->targetCovariance == b->targetCovariance && a->weight == b->weight;
}

/// True when assigning one state to a mapping in the other would change
/// nothing that the mapping keeps.
bool sameState(const ColourMapping& a, const ColourMapping& b)
{
    // This compares more than the description does, such as the mapping's own weight and the
    // record that is not the published one. An entry can therefore be valid although nothing
    // nameable differs, and then carries the general text.
    if (a.isIgnoreBrightness() != b.isIgnoreBrightness() || a.getWeight() != b.getWeight() ||
        !sameRecord(a.getCACColourMapping(), b.getCACColourMapping()) ||
        !sameRecord(a.getPublishedCACColourMapping(), b.getPublishedCACColourMapping()))
        return false;
    for (bool isTarget : {false, true}) {
        const SideView sideA = sideOf(a, isTarget);
        const SideView sideB = sideOf(b, isTarget);
        if (regionDiffers(sideA, sideB) || sideA.valid != sideB.valid || sideA.colourEntryId != sideB.colourEntryId)
            return false;
    }
    return true;
}

/// Counts the changes of one side and makes the last one the candidate: a
/// region change, then (unless the region was set or moved, which explains
/// the new colour) a colour change.
void examineSide(const SideView& before, const SideView& after, const SideTexts& texts, int& count,
                 const std::string*& candidate)
{
    bool examineColour = true;
    if (regionDiffers(before, after)) {
        ++count;
        if (!before.image && after.image) {
            candidate = &texts.regionSet;
            examineColour = false;
        } else if (before.image && !after.image) {
            // Clearing a region does not explain a new colour, so the colour is still examined. A
            // clear together with a changed mean raises the count by 2, and captureAfter falls
            // back to the general text.
            candidate = &texts.regionClear;
        } else {
            candidate = &texts.regionAdjust;
            examineColour = false;
        }
    }
    if (examineColour && colourDiffers(before, after)) {
        ++count;
        // "Set" is used only when the side turns from invalid to valid; every other colour change
        // is an adjustment.
        candidate = !before.valid && after.valid ? &texts.colourSet : &texts.colourAdjust;
    }
}

} // namespace

ColourMappingUndo::ColourMappingUndo(const std::shared_ptr<ColourMapping>& live)
{
    if (!live)
        throw Exception(ET_NULL_POINTER, "");
    mapping = live;
    before = std::make_shared<ColourMapping>();
    before->assign(*live);
}

ColourMappingUndo::~ColourMappingUndo() = default;

std::shared_ptr<ColourMapping> ColourMappingUndo::lockMapping() const
{
    std::shared_ptr<ColourMapping> live = mapping.lock();
    if (!live)
        throw Exception("An unknown error occurred", "Weak pointer lost");
    return live;
}

bool ColourMappingUndo::isValid()
{
    return after && !sameState(*before, *after);
}

void ColourMappingUndo::undo()
{
    // The locked pointer lives until the end of the statement, which keeps the mapping alive
    // through the whole assignment.
    lockMapping()->assign(*before);
}

void ColourMappingUndo::redo()
{
    if (!after)
        return;
    lockMapping()->assign(*after);
}

void ColourMappingUndo::captureAfter()
{
    // Locking comes first, so that a lost mapping throws before the after-state or the description
    // is touched.
    const std::shared_ptr<ColourMapping> live = lockMapping();
    if (!after)
        after = std::make_shared<ColourMapping>(*live);
    else
        after->assign(*live);

    // A change of this setting decides the text alone, whatever else differs.
    if (before->isIgnoreBrightness() != after->isIgnoreBrightness()) {
        description = kAdjust;
        return;
    }
    // The candidate is the last difference found and counts only if it is the sole one. A source
    // rectangle moved within the same image gives count 1 and the source region's adjust text;
    // with a weight change from 1 to 2 as well, the count is 2 and the general text is used.
    int count = 0;
    const std::string* candidate = &kAdjust;
    if (publishedWeight(*before) != publishedWeight(*after)) {
        candidate = &kWeightAdjust;
        count = 1;
    }
    examineSide(sideOf(*before, false), sideOf(*after, false), kSourceTexts, count, candidate);
    examineSide(sideOf(*before, true), sideOf(*after, true), kTargetTexts, count, candidate);
    description = count == 1 ? *candidate : kAdjust;
}

} // namespace GUI
