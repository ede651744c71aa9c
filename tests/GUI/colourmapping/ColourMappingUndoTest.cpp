/*
 * These tests check how edits of a ColourMapping become entries of globalUndoStack, and drive
 * ColourMappingUndo by hand for its capture and lifetime rules. The usual path is to build a
 * mapping in a shared_ptr, prepare it, empty the history, make the edit under test, then read the
 * entry count, the description and State snapshots around undo and redo. A region that has to be
 * measured from its image is finished by the program-wide scheduler, so runProbes() must come
 * before its entry is counted or its state compared. History and scheduler are shared by the whole
 * process, which is why the history is emptied so often.
 */
#include "GUI/colourmapping/ColourMappingUndo.h"

#include "ColourMappingTestSupport.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "foundation/Exception.h"
#include "support/CodedImages.h"
#include "support/FakeImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The undo entries of colour-mapping edits: one entry per edit with the
// description of what changed, undo and redo restoring the whole state, and
// the pending entry that turns a drag or a held control into one entry.

namespace
{

using namespace ColourMappingTestSupport;
using GUI::ColourMapping;
using GUI::ColourMappingUndo;
using GUI::globalUndoStack;
using GUI::ImageRect;
using UndoCovariance = GUI::ColourMapping::Covariance;

// Distinct means, so replacing one by another is a real change. Red and grey share the middle
// component 0.21 and differ only in the outer two.
const Eigen::Vector3f kUndoRed(0.41f, 0.21f, 0.02f);
const Eigen::Vector3f kUndoGrey(0.2f, 0.21f, 0.23f);
const Eigen::Vector3f kWhite(0.95f, 1.0f, 1.09f);

/// Everything undo restores, compared as a whole.
struct State
{
    // Images are compared by pointer. Holding them as shared_ptr keeps them alive, so a new image
    // cannot turn up at an old address and pass for the same one.
    std::shared_ptr<ProcessingEngine::Image> sourceImage, targetImage;
    ImageRect sourceRect, targetRect;
    ColourMapping::FileName sourceFile, targetFile;
    int sourceId, targetId;
    bool sourceValid, targetValid, ignore;
    // The mapping's own weight and those of its two records are kept apart, because the published
    // record can be a different object from the working one and could be restored wrongly on its
    // own.
    double weight, recordWeight, publishedWeight;
    Eigen::Vector3f sourceMean, targetMean, publishedTargetMean;
    UndoCovariance sourceCovariance, targetCovariance;

    // Numbers and matrices are copied out of the records instead of keeping the record pointers,
    // so a snapshot stays as it was when a later edit changes or replaces a record.
    explicit State(const ColourMapping& m)
        : sourceImage(m.getSourceImage()), targetImage(m.getTargetImage()), sourceRect(m.getSourceRect()),
          targetRect(m.getTargetRect()), sourceFile(m.getSourceFileName()), targetFile(m.getTargetFileName()),
          sourceId(m.getSourceColourEntryId()), targetId(m.getTargetColourEntryId()), sourceValid(m.isSourceValid()),
          targetValid(m.isTargetValid()), ignore(m.isIgnoreBrightness()), weight(m.getWeight()),
          recordWeight(m.getCACColourMapping()->weight), publishedWeight(m.getPublishedCACColourMapping()->weight),
          sourceMean(m.getCACColourMapping()->sourceMean), targetMean(m.getCACColourMapping()->targetMean),
          publishedTargetMean(m.getPublishedCACColourMapping()->targetMean),
          sourceCovariance(m.getCACColourMapping()->sourceCovariance),
          targetCovariance(m.getCACColourMapping()->targetCovariance)
    {}

    // A field added to State has to be added to the constructor and to this comparison as well,
    // otherwise undo could lose it without a test failing.
    bool operator==(const State& o) const
    {
        // Floating-point values are compared exactly, since undo is expected to put stored values
        // back and not to compute them again. A NaN in any of them would make a state unequal to
        // itself.
        return sourceImage == o.sourceImage && targetImage == o.targetImage && sourceRect == o.sourceRect &&
               targetRect == o.targetRect && sourceFile == o.sourceFile && targetFile == o.targetFile &&
               sourceId == o.sourceId && targetId == o.targetId && sourceValid == o.sourceValid &&
               targetValid == o.targetValid && ignore == o.ignore && weight == o.weight &&
               recordWeight == o.recordWeight && publishedWeight == o.publishedWeight && sourceMean == o.sourceMean &&
               targetMean == o.targetMean && publishedTargetMean == o.publishedTargetMean &&
               sourceCovariance == o.sourceCovariance && targetCovariance == o.targetCovariance;
    }
};

class ColourMappingUndoFixture : public ::testing::Test
{
protected:
    ColourMappingUndoFixture() { emptyGlobalHistory(); }
    // The destructor also runs when a fatal assertion has ended the test early, so leftover
    // entries do not reach the next test.
    ~ColourMappingUndoFixture() override { emptyGlobalHistory(); }

    // Red grows with x and green with y, so regions at different places have different means: the
    // 2 by 2 region at (0, 0) averages 20 and 30, the 3 by 2 region at (1, 1) averages 80 and 90.
    // The largest values, 200 and 180, still fit in 8 bits.
    std::shared_ptr<ProcessingEngine::ImageCPU> picture = CodedImages::makePicture(6, 4, [](unsigned x, unsigned y) {
        return CodedImages::Pixel{static_cast<int>(40 * x), static_cast<int>(60 * y), 90, 255};
    });
    // A second image object, so an edit that switches to it changes the image pointer compared in
    // State.
    std::shared_ptr<FakeImage> otherImage = FakeImage::cpu(10, 10);
};

// Each edit becomes one entry, described by what it changed.
TEST_F(ColourMappingUndoFixture, ColourMappingUndo_DescribesEachEdit)
{
    using Step = std::function<void(ColourMapping&)>;
    // Only the edit step is judged; what setUp records is thrown away before the edit runs.
    struct Row
    {
        const char* name;
        Step setUp;
        Step edit;
        const char* description;
    };
    const Step nothing = [](ColourMapping&) {};
    // The third argument is the colour-list entry id, and the last marks the edit as final, which
    // commits its entry at once.
    const Step sourcePreset = [](ColourMapping& m) { m.setSourceColour(kUndoRed, std::nullopt, 0, true); };
    const Step targetPreset = [](ColourMapping& m) { m.setTargetColour(kWhite, std::nullopt, 0, true); };
    // The probes run inside the step, so the region is measured and its entry committed by the
    // time the step returns.
    const Step sourceRegion = [this](ColourMapping& m) {
        m.setSourceRegion(ImageRect(0, 0, 2, 2), nullptr, true, true, picture);
        runProbes();
    };
    const Step targetRegion = [this](ColourMapping& m) {
        m.setTargetRegion(ImageRect(0, 0, 2, 2), nullptr, true, true, picture);
        runProbes();
    };
    // Both sides are valid afterwards, with a region on the source and a plain colour on the
    // target. The rows below depend on this difference between the sides.
    const Step both = [&](ColourMapping& m) {
        sourceRegion(m);
        targetPreset(m);
    };
    // The expected text follows from what differs between the states before and after, not from
    // the setter called. A target preset on a new mapping is a "Target Colour Set", but with a
    // source already there the weight also goes from 0 to 1, so the general "Adjust" is expected.
    // Likewise a new colour on the plain target side has its own text, while one that replaces the
    // source region gets the general one.
    const Row rows[] = {
        {"preset on the source of a new mapping", nothing, sourcePreset, "Colour Mapping Source Colour Set"},
        {"preset on the target of a new mapping", nothing, targetPreset, "Colour Mapping Target Colour Set"},
        {"second side completes the pair (weight 0 to 1)", sourcePreset, targetPreset, "Colour Mapping Adjust"},
        {"new source colour of a complete pair", both,
         [](ColourMapping& m) { m.setSourceColour(kUndoGrey, std::nullopt, 2, true); }, "Colour Mapping Adjust"},
        {"new target colour of a complete pair", both,
         [](ColourMapping& m) { m.setTargetColour(kUndoGrey, std::nullopt, 2, true); },
         "Colour Mapping Target Colour Adjust"},
        {"preset on a side that had a region", nothing,
         [&](ColourMapping& m) {
             // The region is set within the edit step here, so its own entry must be emptied at
             // once; otherwise the loop would count two entries.
             sourceRegion(m);
             emptyGlobalHistory();
             sourcePreset(m);
         },
         "Colour Mapping Adjust"},
        {"first source region, target empty", nothing, sourceRegion, "Colour Mapping Source Region Set"},
        {"first target region, source empty", nothing, targetRegion, "Colour Mapping Target Region Set"},
        {"source region moved", sourceRegion,
         [](ColourMapping& m) {
             // The final adjustment alone leaves the count at 0. The entry appears when the probe
             // has measured the new region.
             m.adjustSourceRegion(ImageRect(1, 1, 3, 2), true);
             runProbes();
         },
         "Colour Mapping Source Region Adjust"},
        {"target region moved", targetRegion,
         [](ColourMapping& m) {
             m.adjustTargetRegion(ImageRect(2, 1, 3, 2), true);
             runProbes();
         },
         "Colour Mapping Target Region Adjust"},
        {"source region cleared", sourceRegion, [](ColourMapping& m) { m.clearSourceRegion(); },
         "Colour Mapping Source Region Clear"},
        {"target region cleared", targetRegion, [](ColourMapping& m) { m.clearTargetRegion(); },
         "Colour Mapping Target Region Clear"},
        {"region with known statistics, target empty", nothing,
         [this](ColourMapping& m) {
             // Mean and covariance are handed in, so nothing has to be measured and the entry is
             // there without running the scheduler.
             m.setSourceRegionColour(otherImage, ImageRect(1, 1, 2, 2), nullptr, kUndoGrey, UndoCovariance::Identity(),
                                     4, true, true);
         },
         "Colour Mapping Source Region Set"},
        {"weight of a complete pair", both, [](ColourMapping& m) { m.setWeight(true, 0.5); },
         "Colour Mapping Weight Adjust"},
        {"weight of a pair with a side missing", sourcePreset, [](ColourMapping& m) { m.setWeight(true, 0.5); },
         "Colour Mapping Adjust"},
        {"ignore brightness", both, [](ColourMapping& m) { m.setIgnoreBrightness(true, true); },
         "Colour Mapping Adjust"},
        {"both sides in one edit", both,
         [](ColourMapping& m) {
             // The non-final source call leaves its entry pending and the final target call closes
             // it, so one entry spans both sides and gets the general text.
             m.setSourceColour(kUndoGrey, std::nullopt, 1, false);
             m.setTargetColour(kUndoRed, std::nullopt, 1, true);
         },
         "Colour Mapping Adjust"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The mapping must be owned by a shared_ptr, because an undo entry is built from one and
        // refers to the mapping weakly.
        auto m = std::make_shared<ColourMapping>();
        row.setUp(*m);
        // Drops the entries made by setUp, two of them in the case of "both", so the count of 1
        // belongs to the edit alone.
        emptyGlobalHistory();
        row.edit(*m);
        EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
        EXPECT_EQ(globalUndoStack.getUndoDescription(), row.description);
    }
}

// Undo and redo put back the whole state, regions' images and file names
// included, and the live mapping's listeners hear both.
TEST_F(ColourMappingUndoFixture, ColourMappingUndo_UndoAndRedoRestoreBothStates)
{
    struct Row
    {
        const char* name;
        std::function<void(ColourMapping&)> edit;
        // The source and target flags expected in the notification of undo and of redo. Weight and
        // brightness concern the pair as a whole, so both flags are set for them.
        std::pair<bool, bool> sides;
    };
    const auto otherFile = std::make_shared<const std::string>("other.tif");
    const Row rows[] = {
        {"source region from another image",
         [&](ColourMapping& m) {
             // Image, rectangle and file name are replaced together, so a restore that forgot one
             // of them would make the snapshots differ.
             m.setSourceRegionColour(otherImage, ImageRect(1, 2, 3, 4), otherFile, kUndoGrey,
                                     2.0f * UndoCovariance::Identity(), 4, true, true);
         },
         {true, false}},
        {"target preset", [](ColourMapping& m) { m.setTargetColour(kUndoRed, std::nullopt, 1, true); }, {false, true}},
        {"weight", [](ColourMapping& m) { m.setWeight(true, 0.3); }, {true, true}},
        {"ignore brightness", [](ColourMapping& m) { m.setIgnoreBrightness(true, true); }, {true, true}},
        {"source cleared", [](ColourMapping& m) { m.clearSourceRegion(); }, {true, false}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emptyGlobalHistory();
        auto m = std::make_shared<ColourMapping>();
        // The false asks for no recording. The source starts as a region with a file name, so that
        // undo has an image and a name to bring back.
        m->setSourceRegion(ImageRect(0, 0, 3, 2), std::make_shared<const std::string>("first.png"), false, true,
                           picture);
        m->setTargetColour(kWhite, UndoCovariance::Identity() * 0.5f, 3, true);
        // The region must be measured before the snapshot is taken. A probe finishing later would
        // change the mapping after "before" was copied, and the comparison after undo would fail.
        runProbes();
        emptyGlobalHistory();
        const State before(*m);

        row.edit(*m);
        const State after(*m);
        // Without this guard an edit that did nothing would let the undo check below pass without
        // proving anything.
        ASSERT_FALSE(before == after);
        ASSERT_EQ(globalUndoStack.getUndoCount(), 1u);

        RecordingListener listener;
        // Registered after the edit, so the log holds only what undo and redo send. The 5 is the
        // user value that comes back with each notification.
        m->addListener(&listener, 5);
        ASSERT_TRUE(globalUndoStack.undoLastAction());
        EXPECT_TRUE(State(*m) == before);
        // Exactly one notification is expected. take() also empties the log, so the check after
        // redo starts from nothing.
        EXPECT_EQ(listener.take(), (std::vector<Heard>{{m.get(), row.sides.first, row.sides.second, 5}}));
        // The two getters must return the same record unless brightness is ignored. State compares
        // values only and would miss a second record left behind with equal contents.
        EXPECT_EQ(m->isIgnoreBrightness(), m->getCACColourMapping() != m->getPublishedCACColourMapping());

        ASSERT_TRUE(globalUndoStack.redoLastAction());
        EXPECT_TRUE(State(*m) == after);
        EXPECT_EQ(listener.take(), (std::vector<Heard>{{m.get(), row.sides.first, row.sides.second, 5}}));

        // Undo and redo make no entries of their own.
        EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    }
}

// Non-final calls keep one pending entry; the final call commits it.
TEST_F(ColourMappingUndoFixture, ColourMappingUndo_HeldControlMakesOneEntry)
{
    auto m = std::make_shared<ColourMapping>();
    m->setSourceColour(kUndoRed, std::nullopt, 0, true);
    // Setting the second side brings the weight to 1.0, the value the last undo of this test has
    // to return to.
    m->setTargetColour(kWhite, std::nullopt, 0, true);
    emptyGlobalHistory();

    // The three calls share one pending entry whose before-state still has weight 1.0. The final
    // call with 0.6 completes that entry instead of starting another.
    for (double w : {0.9, 0.8, 0.7}) {
        m->setWeight(false, w);
        EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
    }
    m->setWeight(true, 0.6);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Colour Mapping Weight Adjust");

    // The weight entry is already committed, so this call opens a new pending entry whose
    // before-state has the white target.
    m->setTargetColour(kUndoGrey, std::nullopt, 1, false);
    m->setTargetColour(kUndoRed, std::nullopt, 1, false);
    m->setTargetColour(kUndoGrey, std::nullopt, 2, true);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 2u);

    globalUndoStack.undoLastAction();
    // One undo skips the intermediate grey and red and lands on white. The tolerance of 0 asks for
    // exactly the stored value.
    expectNear(m->getCACColourMapping()->targetMean, kWhite, 0.0f);
    globalUndoStack.undoLastAction();
    // The weight from before the control was held, not 0.7, the last value of the non-final calls.
    EXPECT_EQ(m->getWeight(), 1.0);
}

// A drag: several non-final adjustments, then a final one, each followed by
// idle time or not: one entry, committed when the probe after the final
// adjustment finishes; undo returns to the region from before the drag.
TEST_F(ColourMappingUndoFixture, ColourMappingUndo_RegionDragMakesOneEntryAfterLastProbe)
{
    for (bool isTarget : {false, true}) {
        SCOPED_TRACE(isTarget ? "target" : "source");
        emptyGlobalHistory();
        auto m = std::make_shared<ColourMapping>();
        const ImageRect start(0, 0, 2, 2);
        if (isTarget)
            m->setTargetRegion(start, nullptr, true, true, picture);
        else
            m->setSourceRegion(start, nullptr, true, true, picture);
        // The starting region has to be measured and its entry dropped first, or it would be mixed
        // up with the drag.
        runProbes();
        emptyGlobalHistory();
        const State before(*m);

        auto adjust = [&](const ImageRect& r, bool final) {
            if (isTarget)
                m->adjustTargetRegion(r, final);
            else
                m->adjustSourceRegion(r, final);
        };
        adjust(ImageRect(1, 0, 2, 2), false);
        runProbes();
        adjust(ImageRect(2, 0, 2, 2), false);
        // No scheduler run separates this call from the one before, so the new rectangle arrives
        // while the probe for x = 2 is still outstanding. The drag must still end as one entry.
        adjust(ImageRect(3, 0, 2, 2), false);
        runProbes();
        adjust(ImageRect(3, 1, 2, 2), true);
        // Even the final adjustment is not committed yet: the after-state needs the statistics of
        // the region at (3, 1), which the probe has still to deliver.
        EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);
        runProbes();
        EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
        const State after(*m);

        globalUndoStack.undoLastAction();
        EXPECT_TRUE(State(*m) == before);
        EXPECT_EQ(isTarget ? m->getTargetRect() : m->getSourceRect(), start);
        // State holds the region's rectangle but not the requested one, so the latter is checked
        // separately. Left at (3, 1) it would disagree with the restored region.
        EXPECT_EQ(isTarget ? m->getTargetRequestedRect() : m->getSourceRequestedRect(), start);
        globalUndoStack.redoLastAction();
        EXPECT_TRUE(State(*m) == after);
        EXPECT_EQ(isTarget ? m->getTargetRect() : m->getSourceRect(), ImageRect(3, 1, 2, 2));
    }
}

// An edit made without recording commits the pending entry first and is
// not recorded itself.
TEST_F(ColourMappingUndoFixture, ColourMappingUndo_UnrecordedEditCommitsPendingEntry)
{
    struct Row
    {
        const char* name;
        // An edit whose recording flag is false. The rows cover three different setters, since
        // each of them has to deal with a pending entry.
        std::function<void(ColourMapping&)> unrecorded;
    };
    const Row rows[] = {
        {"ignore brightness", [](ColourMapping& m) { m.setIgnoreBrightness(true, false); }},
        {"region with known statistics",
         [this](ColourMapping& m) {
             m.setTargetRegionColour(otherImage, ImageRect(0, 0, 1, 1), nullptr, kUndoGrey, UndoCovariance::Identity(),
                                     1, false, true);
         }},
        {"region request",
         [this](ColourMapping& m) {
             // Run to the end here, so the region is in place before the entries are counted and
             // undone.
             m.setTargetRegion(ImageRect(0, 0, 2, 2), nullptr, false, true, picture);
             runProbes();
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        emptyGlobalHistory();
        auto m = std::make_shared<ColourMapping>();
        m->setSourceColour(kUndoRed, std::nullopt, 0, true);
        m->setTargetColour(kWhite, std::nullopt, 0, true);
        emptyGlobalHistory();

        // A non-final call, so its entry is still pending when the unrecorded edit arrives.
        m->setWeight(false, 0.5);
        row.unrecorded(*m);
        // The one entry is the weight change, closed by the edit that followed. A count of 2 would
        // mean that the unrecorded edit was recorded too.
        EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
        EXPECT_EQ(globalUndoStack.getUndoDescription(), "Colour Mapping Weight Adjust");
        // Undoing the weight goes back to the state before it, the
        // unrecorded edit with it.
        globalUndoStack.undoLastAction();
        EXPECT_EQ(m->getWeight(), 1.0);
        EXPECT_FALSE(m->isIgnoreBrightness());
        EXPECT_EQ(m->getTargetImage(), nullptr);
        globalUndoStack.redoLastAction();
        EXPECT_EQ(m->getWeight(), 0.5);
        EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    }
}

// An edit that leaves everything as it was makes no entry (Undo would do
// nothing visible).
TEST_F(ColourMappingUndoFixture, ColourMappingUndo_NoEntryForEditThatChangesNothing)
{
    auto m = std::make_shared<ColourMapping>();
    m->setSourceColour(kUndoRed, std::nullopt, 0, true);
    m->setTargetColour(kWhite, std::nullopt, 0, true);
    emptyGlobalHistory();

    // These three final calls repeat what already holds: the weight is 1.0 since the second side
    // was set, the source is red with entry id 0, and a new mapping does not ignore brightness.
    m->setWeight(true, 1.0);
    m->setSourceColour(kUndoRed, std::nullopt, 0, true);
    m->setIgnoreBrightness(false, true);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 0u);

    // The colour-list entry alone is a change.
    m->setSourceColour(kUndoRed, std::nullopt, 3, true);
    EXPECT_EQ(globalUndoStack.getUndoCount(), 1u);
    // The colour is the same and only the id goes from 0 to 3. That has no text of its own, so the
    // general one is used.
    EXPECT_EQ(globalUndoStack.getUndoDescription(), "Colour Mapping Adjust");
}

// Drives an entry without the stack. The constructor takes the before-state and captureAfter() the
// after-state; until the latter is called the entry is invalid, has an empty description and its
// redo does nothing.
TEST_F(ColourMappingUndoFixture, ColourMappingUndo_EntryIsValidOnlyOnceCaptured)
{
    auto m = std::make_shared<ColourMapping>();
    ColourMappingUndo entry(m);
    EXPECT_FALSE(entry.isValid());
    EXPECT_EQ(entry.getDescription(), "");
    EXPECT_FALSE(entry.getAfter());
    entry.redo(); // nothing to redo yet
    // -1 is the entry id of a side that was never given a colour, so the redo above left the
    // mapping untouched.
    EXPECT_EQ(m->getSourceColourEntryId(), -1);

    m->setSourceColour(kUndoRed, std::nullopt, 2, true);
    entry.captureAfter();
    EXPECT_TRUE(entry.isValid());
    EXPECT_EQ(entry.getDescription(), "Colour Mapping Source Colour Set");

    // A later capture replaces the after-state.
    m->setTargetColour(kWhite, std::nullopt, 1, true);
    entry.captureAfter();
    // Compared with the empty before-state both sides have now changed, so the text moves from
    // "Source Colour Set" to the general one.
    EXPECT_EQ(entry.getDescription(), "Colour Mapping Adjust");
    entry.undo();
    // The before-state is still the one from construction, so a single undo takes back both edits.
    EXPECT_FALSE(m->isSourceValid());
    EXPECT_FALSE(m->isTargetValid());
    entry.redo();
    EXPECT_TRUE(m->isTargetValid());
}

TEST_F(ColourMappingUndoFixture, ColourMappingUndo_RefusesNullMapping)
{
    try {
        ColourMappingUndo entry(nullptr);
        // FAIL() returns from the test instead of throwing, so the handler below does not swallow
        // it.
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        EXPECT_FALSE(e.hasDetails());
    }
}

TEST_F(ColourMappingUndoFixture, ColourMappingUndo_FailsOnceMappingIsGone)
{
    auto m = std::make_shared<ColourMapping>();
    // Two entries are needed: one without an after-state, for which redo stays a no-op, and one
    // with both states, whose undo and redo would have to reach the mapping.
    ColourMappingUndo unused(m);
    ColourMappingUndo captured(m);
    m->setSourceColour(kUndoRed, std::nullopt, 2, true);
    captured.captureAfter();
    // This ends the mapping only if nothing else owns it, neither these two entries nor the one
    // that the edit put on the global stack.
    m.reset();

    // Without an after-state redo has nothing to do, gone or not.
    EXPECT_NO_THROW(unused.redo());
    // Each of these calls needs the live mapping, captureAfter() to read it and the other two to
    // write it, so each must throw.
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"captureAfter", [&] { unused.captureAfter(); }},
        {"undo", [&] { captured.undo(); }},
        {"redo", [&] { captured.redo(); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        try {
            call();
            FAIL() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.getKind(), ET_UNKNOWN);
            EXPECT_EQ(e.getTitle(), "An unknown error occurred");
            EXPECT_EQ(e.getDetails(), "Weak pointer lost");
        }
    }
    EXPECT_FALSE(unused.getAfter());
    // The captured states belong to the entry and stay readable after the mapping has gone: id 2
    // after the edit, -1 before it.
    EXPECT_EQ(captured.getAfter()->getSourceColourEntryId(), 2);
    EXPECT_EQ(captured.getBefore()->getSourceColourEntryId(), -1);
}

} // namespace
