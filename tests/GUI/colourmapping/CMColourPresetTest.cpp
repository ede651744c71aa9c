/*
 * Checks the table of ready-made colours, the call that puts one of them on the source or target
 * side of a mapping, and the lookup that goes back from a side to its row. The link between the
 * two directions is the entry id: apply stores the row number on the side, and rowForSide reads
 * the side afterwards. Undo entries are counted on one global stack, so the fixture empties it
 * around each test and the table of apply cases empties it again per case.
 */
#include "GUI/colourmapping/CMColourPreset.h"

#include "ColourMappingTestSupport.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "foundation/Exception.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

// The colours a colour list offers and what applying one does to a side of a
// mapping and to the history.

namespace
{

using namespace ColourMappingTestSupport;
using GUI::CMColourPreset;
using GUI::ColourMapping;
using GUI::globalUndoStack;
using Covariance = CMColourPreset::Covariance;

class CMColourPresetTest : public ::testing::Test
{
protected:
    // The tests compare absolute entry counts such as 0 and 1 on a stack the whole process shares,
    // so an entry left by another test would break them.
    void SetUp() override { emptyGlobalHistory(); }
    void TearDown() override { emptyGlobalHistory(); }
};

TEST_F(CMColourPresetTest, Presets_HoldTheFiveRowsInOrder)
{
    // The size is asserted before the loop below indexes rows 0 to 4; with fewer rows it would
    // read past the end.
    const auto& rows = CMColourPreset::presets();
    ASSERT_EQ(5u, rows.size());
    // sRGB white is the D65 white point with Y = 1 (published: 0.9505, 1.0000, 1.0890).
    const Eigen::Vector3f d65(0.9505f, 1.0f, 1.089f);
    // 1000 x 2^-23, exactly as a float.
    const float point = std::ldexp(1000.0f, -23);
    // The product is exact because 1000 needs just 10 significant bits and the factor is a power
    // of two, so the covariances built from it can be compared without a tolerance.
    EXPECT_EQ(0.00011920928955078125f, point);
    const Covariance pointCovariance = Covariance::Identity() * point;
    Covariance skin;
    // The nine values fill the matrix row by row. It is symmetric, as a covariance must be:
    // 0.0281335805 stands at (0, 1) and again at (1, 0).
    skin << 0.0279199407f, 0.0281335805f, 0.0204877704f, 0.0281335805f, 0.0288225096f, 0.0243837107f, 0.0204877704f,
        0.0243837107f, 0.0631365702f;

    const struct
    {
        const char* name;
        Eigen::Vector3f mean;
        // Points to a local matrix above, or is null where the test makes no claim about the
        // values, as for the image region. That row must still report hasCovariance.
        const Covariance* covariance;
        bool ignore;
        bool editable;
    } expected[] = {
        {"White", d65, &pointCovariance, false, false},
        {"Black", Eigen::Vector3f::Zero(), &pointCovariance, false, false},
        {"Skin (any ethnicity)", Eigen::Vector3f(0.637221575f, 0.641748309f, 0.633599699f), &skin, true, false},
        {"Custom colour", Eigen::Vector3f::Zero(), &pointCovariance, false, true},
        {"Image region", Eigen::Vector3f::Zero(), nullptr, false, true},
    };
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(expected[row].name);
        const CMColourPreset& preset = rows[row];
        EXPECT_EQ(expected[row].name, preset.name);
        // Means get a tolerance because the expected white is rounded to four digits, while the
        // covariances below must match bit for bit.
        expectNear(expected[row].mean, preset.mean, 2e-4f);
        if (expected[row].covariance) {
            EXPECT_EQ(*expected[row].covariance, preset.covariance);
        }
        EXPECT_TRUE(preset.hasCovariance);
        EXPECT_EQ(expected[row].ignore, preset.ignoreBrightness);
        EXPECT_EQ(expected[row].editable, preset.editable);
    }
}

TEST_F(CMColourPresetTest, Apply_SetsTheSideAndMakesOneEntry)
{
    const auto& presets = CMColourPreset::presets();
    const struct
    {
        const char* name;
        // Serves twice: as index into the presets and as the entry id that apply must leave on the
        // side.
        int row;
        bool target;
        bool ignoreAfter;
        // Tells which kind of entry was committed: a colour change alone keeps its own name, while
        // colour plus brightness switch goes under the general one.
        const char* description;
    } cases[] = {
        {"White on a source", CMColourPreset::ROW_WHITE, false, false, "Colour Mapping Source Colour Set"},
        {"Black on a target", CMColourPreset::ROW_BLACK, true, false, "Colour Mapping Target Colour Set"},
        // The colour and the switch are one edit: two changes, one entry.
        {"Skin on a target", CMColourPreset::ROW_SKIN, true, true, "Colour Mapping Adjust"},
        {"Skin on a source", CMColourPreset::ROW_SKIN, false, true, "Colour Mapping Adjust"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptyGlobalHistory();
        auto mapping = std::make_shared<ColourMapping>();
        const CMColourPreset& preset = presets[c.row];
        preset.apply(mapping, c.target, true, c.row);

        const auto& raw = *mapping->getCACColourMapping();
        // Compared without a tolerance: the side must hold the preset's own floats, not values
        // converted on the way.
        EXPECT_EQ(preset.mean, c.target ? raw.targetMean : raw.sourceMean);
        EXPECT_EQ(preset.covariance, c.target ? raw.targetCovariance : raw.sourceCovariance);
        EXPECT_EQ(c.row, c.target ? mapping->getTargetColourEntryId() : mapping->getSourceColourEntryId());
        EXPECT_TRUE(c.target ? mapping->isTargetValid() : mapping->isSourceValid());
        EXPECT_EQ(c.ignoreAfter, mapping->isIgnoreBrightness());
        EXPECT_EQ(1u, globalUndoStack.getUndoCount());
        EXPECT_EQ(c.description, globalUndoStack.getUndoDescription());

        // One undo takes the whole step back.
        globalUndoStack.undoLastAction();
        EXPECT_FALSE(mapping->isIgnoreBrightness());
        EXPECT_FALSE(c.target ? mapping->isTargetValid() : mapping->isSourceValid());
        // An id of -1 means that the side's colour came from no entry, which is the state of the
        // fresh mapping before apply.
        EXPECT_EQ(-1, c.target ? mapping->getTargetColourEntryId() : mapping->getSourceColourEntryId());
    }
}

TEST_F(CMColourPresetTest, Apply_WithoutUndoLeavesTheEditOpen)
{
    // With the third argument false, apply changes the source but commits nothing. The count of 1
    // after the weight change shows that the open colour edit and the weight share an entry
    // instead of making two.
    auto mapping = std::make_shared<ColourMapping>();
    CMColourPreset::presets()[CMColourPreset::ROW_WHITE].apply(mapping, false, false, 0);
    EXPECT_EQ(0u, globalUndoStack.getUndoCount());
    // The next final change of the same edit commits it as one entry.
    mapping->setWeight(true, 0.5);
    EXPECT_EQ(1u, globalUndoStack.getUndoCount());
}

TEST_F(CMColourPresetTest, Apply_RefusesAMissingMapping)
{
    // FAIL leaves the test at once, so the handler runs just for a thrown Exception. Kind and full
    // text are both compared, so rewording the message breaks this test.
    try {
        CMColourPreset::presets()[0].apply(nullptr, true, true, 0);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(ET_NULL_POINTER, e.getKind());
        EXPECT_EQ("Null pointer passed to GUI::CMColourListEntry::apply", e.getDetails());
    }
}

TEST_F(CMColourPresetTest, RowForSide_NamesTheEntryTheColourCameFrom)
{
    const auto image = FakeImage::cpu(8, 8);
    const Eigen::Vector3f grey(0.2f, 0.21f, 0.23f);
    const struct
    {
        const char* name;
        // Takes the mapping by reference; the cases that call apply get the owning pointer through
        // sharedFromThis, so the loop has to create the mapping with make_shared.
        std::function<void(ColourMapping&)> make;
        int sourceRow;
        int targetRow;
    } cases[] = {
        {"new mapping", [](ColourMapping&) {}, CMColourPreset::ROW_CUSTOM, CMColourPreset::ROW_CUSTOM},
        {"target from Black",
         [&](ColourMapping& m) { CMColourPreset::presets()[1].apply(m.sharedFromThis(), true, true, 1); },
         CMColourPreset::ROW_CUSTOM, CMColourPreset::ROW_BLACK},
        {"target a region of the photograph",
         [&](ColourMapping& m) {
             // The id passed here is -1, the same as in the case that sets the source directly.
             // One gives the image region row and the other the custom row, so the id alone
             // doesn't settle the answer.
             m.setTargetRegionColour(image, GUI::ImageRect{1, 1, 2, 2}, nullptr, grey, Covariance::Identity(), -1, true,
                                     true);
         },
         CMColourPreset::ROW_CUSTOM, CMColourPreset::ROW_IMAGE_REGION},
        {"source set directly", [&](ColourMapping& m) { m.setSourceColour(grey, std::nullopt, -1, true); },
         CMColourPreset::ROW_CUSTOM, CMColourPreset::ROW_CUSTOM},
        {"source from Skin",
         [&](ColourMapping& m) { CMColourPreset::presets()[2].apply(m.sharedFromThis(), false, true, 2); },
         CMColourPreset::ROW_SKIN, CMColourPreset::ROW_CUSTOM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mapping = std::make_shared<ColourMapping>();
        c.make(*mapping);
        // Both sides are checked in each case, so a change to one side that leaked into the other
        // would show as a row other than Custom.
        EXPECT_EQ(c.sourceRow, CMColourPreset::rowForSide(*mapping, false));
        EXPECT_EQ(c.targetRow, CMColourPreset::rowForSide(*mapping, true));
    }
}

} // namespace
