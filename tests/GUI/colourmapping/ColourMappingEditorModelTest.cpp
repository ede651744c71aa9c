/*
 * Drives one editor model against the program-wide undo history and a fake picture in view. Each
 * visit starts with beginEdit, which takes the mapping, a row, a side and the picture, and ends
 * with endEdit or closeEditSubStack. The tests read the weight and note on show during a visit,
 * then count the history's entries after it. Because that history is shared by all tests, the
 * counts depend on it being emptied around each one.
 */
#include "GUI/colourmapping/ColourMappingEditorModel.h"

#include "ColourMappingTestSupport.h"
#include "GUI/colourmapping/CMColourPreset.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "foundation/Exception.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// One visit of the colour-mapping editor: its sub-stack on the real history,
// the weight and notes it shows, and its start state.

namespace
{

using namespace ColourMappingTestSupport;
using GUI::CMColourPreset;
using GUI::ColourMapping;
using GUI::ColourMappingEditorModel;
using GUI::globalUndoStack;

// The history outlives the fixture, so it is emptied on both sides of a test; otherwise entries
// left by one test would shift the counts of the next.
class ColourMappingEditorModelTest : public ::testing::Test
{
protected:
    void SetUp() override { emptyGlobalHistory(); }
    void TearDown() override { emptyGlobalHistory(); }

    ColourMappingEditorModel editor{globalUndoStack};
    // Passed to beginEdit as the picture in view. Whether a mapping's source lies in this image
    // decides the note.
    std::shared_ptr<FakeImage> photo = FakeImage::cpu(16, 16);
};

TEST_F(ColourMappingEditorModelTest, ShowsTheRecordWeightAndTheNoteForTheSource)
{
    const auto other = FakeImage::cpu(8, 8);
    const Eigen::Vector3f grey(0.2f, 0.21f, 0.23f);
    const struct
    {
        const char* name;
        std::function<void(ColourMapping&)> make;
        double weight;
        ColourMappingEditorModel::Note note;
    } cases[] = {
        {"new mapping", [](ColourMapping&) {}, 0.0, ColourMappingEditorModel::NOTE_SELECT_IN_MAIN_WINDOW},
        {"source a region of the photograph, no target",
         [&](ColourMapping& m) {
             m.setSourceRegionColour(photo, GUI::ImageRect{1, 1, 4, 4}, nullptr, grey,
                                     ColourMapping::Covariance::Identity(), -1, true, true);
         },
         0.0, ColourMappingEditorModel::NOTE_EDIT_IN_MAIN_WINDOW},
        {"source in another file, target White",
         [&](ColourMapping& m) {
             m.setSourceRegionColour(other, GUI::ImageRect{1, 1, 4, 4},
                                     std::make_shared<const std::string>("other.png"), grey,
                                     ColourMapping::Covariance::Identity(), -1, true, true);
             // The preset needs a shared pointer to the mapping, so the mapping must already be
             // owned by one when the case runs. The weight is set after the preset so that 0.75 is
             // what remains.
             CMColourPreset::presets()[0].apply(m.sharedFromThis(), true, true, 0);
             m.setWeight(true, 0.75);
         },
         0.75, ColourMappingEditorModel::NOTE_NONE},
    };
    // One editor serves every case, so each visit is ended before the next begins.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto mapping = std::make_shared<ColourMapping>();
        c.make(*mapping);
        editor.beginEdit(mapping, 0, false, photo);
        EXPECT_EQ(c.weight, editor.getShownWeight());
        EXPECT_EQ(c.note, editor.getNote());
        editor.endEdit();
    }
    EXPECT_EQ(ColourMappingEditorModel::NOTE_NONE, editor.getNote());
    // The last case showed 0.75, so zero here means that ending the visit dropped its weight.
    EXPECT_EQ(0.0, editor.getShownWeight());
}

TEST_F(ColourMappingEditorModelTest, AVisitIsOneEntryOrNone)
{
    auto mapping = std::make_shared<ColourMapping>();
    CMColourPreset::presets()[0].apply(mapping, false, true, 0);
    CMColourPreset::presets()[1].apply(mapping, true, true, 1);
    // Taken after both presets are applied, so entries they may have made are not counted as the
    // visit's.
    const std::size_t before = globalUndoStack.getUndoCount();

    // A weight typed in steps, then kept: one entry holding every step.
    editor.beginEdit(mapping, 0, false, photo);
    EXPECT_EQ(1.0, editor.getStartState()->getWeight());
    editor.setWeight(0.5, false);
    editor.setWeight(0.3, true);
    editor.setWeight(0.1, true);
    // Three weights leave two entries, so two of the calls share one.
    EXPECT_EQ(2u, globalUndoStack.getUndoCount()) << "inside the visit's sub-stack";
    editor.closeEditSubStack(true);
    EXPECT_EQ(before + 1, globalUndoStack.getUndoCount());
    EXPECT_EQ("Colour Mapping Edit", globalUndoStack.getUndoDescription());
    // Rounded to single precision, as the control's value is.
    EXPECT_EQ(static_cast<double>(0.1f), mapping->getWeight());
    globalUndoStack.undoLastAction();
    EXPECT_EQ(1.0, mapping->getWeight());
    // Puts the kept entry back, so the count below is again before + 1.
    globalUndoStack.redoLastAction();

    // A cancelled visit leaves nothing, and neither does one that changed nothing.
    editor.beginEdit(mapping, 0, false, photo);
    editor.setIgnoreBrightness(true);
    editor.closeEditSubStack(false);
    editor.beginEdit(mapping, 0, false, photo);
    editor.endEdit();
    EXPECT_EQ(before + 1, globalUndoStack.getUndoCount());
    EXPECT_FALSE(editor.isSubStackOpen());
    EXPECT_EQ(nullptr, editor.getColourMapping());
    EXPECT_EQ(-1, editor.getRow());
}

TEST_F(ColourMappingEditorModelTest, WithoutAMappingControlsDoNothingAndBeginRefusesNone)
{
    editor.setWeight(0.5, true);
    editor.setIgnoreBrightness(true);
    EXPECT_EQ(0u, globalUndoStack.getUndoCount());
    // The refusal must come without a sub-stack left open, as the next check confirms.
    EXPECT_THROW(editor.beginEdit(nullptr, 0, true, photo), Exception);
    EXPECT_FALSE(editor.isSubStackOpen());
}

} // namespace
