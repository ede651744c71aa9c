/*
 * Runs colour-mapping drags through the real project, preview controller and operator network,
 * with test doubles for the display, the panel's windows and the row list. A changed mapping tells
 * the forwarder, which tells the list; the panel model connects that list to the colour controller
 * whose pixel processor the network runs, and to the preview controller that renders the output.
 * The test then reads mipmap levels back from the GPU and compares bytes: drag steps must alter
 * the displayed level, and the final change must equal a complete run.
 */
#include "ColourMappingRowListDouble.h"
#include "ColourMappingTestSupport.h"
#include "GUI/colourmapping/CMColourPreset.h"
#include "GUI/colourmapping/ColourMapping.h"
#include "GUI/colourmapping/ColourMappingEditorModel.h"
#include "GUI/colourmapping/ColourMappingListener.h"
#include "GUI/colourmapping/ColourMappingPanelModel.h"
#include "GUI/colourmapping/ColourMappingPanelView.h"
#include "GUI/project/IPCPreviewUpdateListener.h"
#include "GUI/project/IPCPreviewView.h"
#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ProjectTestSupport.h"
#include "engine/colour/ColourAdjustController.h"
#include "engine/operators/ImageOperatorNetwork.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/InRAMImageFile.h"
#include "foundation/MipMappedImage.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Colour-mapping edits on a real project and preview controller: the steps of
// a drag are shown at the level the display draws, and after the drag's
// final change the output holds exactly what one whole run gives.

namespace
{

using namespace ColourMappingTestSupport;
using GUI::ColourMapping;
using GUI::ImageRect;
using ProcessingEngine::ImageCPU;
using ProcessingEngine::MipMappedImage;

// Size of the test picture and also of the region the display claims to show, so the view covers
// the picture exactly.
constexpr unsigned kPreviewWidth = 700;
constexpr unsigned kPreviewHeight = 500;

/// The display at fit to window: the whole picture at 30 %.
struct FitView : GUI::IPCPreviewView
{
    bool getViewedRegion(double* x, double* y, double* width, double* height, double* scale) override
    {
        *x = 0;
        *y = 0;
        *width = kPreviewWidth;
        *height = kPreviewHeight;
        *scale = 0.3;
        return true;
    }
};

struct Flags : GUI::IPCPreviewUpdateListener
{
    // Flags in order of arrival. The test looks at the last one to tell a step of an edit
    // (kDuringEdit) from a finished update (0).
    std::vector<int> told;
    void previewUpdated(int, int, int, int, int flag) override { told.push_back(flag); }
};

/// The panel's windows, reduced to what the model asks of them.
class QuietView : public GUI::ColourMappingPanelView
{
public:
    bool isEditorShown() const override { return false; }
    void showEditor(const std::shared_ptr<ColourMapping>&, int, bool,
                    const std::shared_ptr<ProcessingEngine::Image>&) override
    {}
    void hideEditor() override {}
    void endEditorEdit() override {}
    void refreshEditor() override {}
    // No row is selected and no editor is shown, so the edits in this test come straight from
    // calls on the mapping.
    int getSelectedRow() const override { return -1; }
    void selectRow(int) override {}
    void setListImage(const std::shared_ptr<ProcessingEngine::Image>&) override {}
    void clearList() override {}
    void showButtonStates(bool, bool, bool) override {}
    void focusPanel() override {}
};

/// Passes a listed mapping's changes to the list, as the list control does.
class ListForwarder : public GUI::ColourMappingListener
{
public:
    explicit ListForwarder(RowListDouble& list) : list(list) {}
    // The row is the number given to addListener when the mapping was listed, so the list learns
    // which row changed without searching for the mapping.
    void colourMappingChanged(ColourMapping*, bool, bool, int row) override { list.modified(row); }

private:
    // The fixture declares the list before the forwarder, so the list is built first and destroyed
    // last, and this reference stays valid.
    RowListDouble& list;
};

/// Every pixel of one level, row by row.
std::vector<std::uint8_t> levelBytes(MipMappedImage& image, unsigned level)
{
    // The level comes as a tiled image, so it is first copied into one flat GPU image of the same
    // size and pixel format, and that is read back to the CPU.
    auto tiled = image.getMipmap(level, ProcessingEngine::TA_READ);
    ProcessingEngine::ImageGPU flat(tiled->getWidth(), tiled->getHeight(), tiled->getPixelFormat(),
                                    tiled->getPixelElementType(), false, nullptr);
    flat.copy(*tiled);
    const ImageCPU cpu(flat);
    std::vector<std::uint8_t> bytes;
    // Rows start a pitch apart, but just width times bytes per pixel are taken from each. Padding
    // at the end of a row could differ between two equal pictures and must not enter the
    // comparison.
    const std::size_t row = std::size_t(cpu.getWidth()) * cpu.getBytesPerPixel();
    for (unsigned y = 0; y < cpu.getHeight(); ++y) {
        const std::uint8_t* p = cpu.getPixels() + std::ptrdiff_t(y) * cpu.getPitch();
        bytes.insert(bytes.end(), p, p + row);
    }
    return bytes;
}

class ColourMappingEditPreviewGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        GLContextFixture::SetUp();
        emptyGlobalHistory();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("lumaret-mapping-edit-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        const std::string picturePath = (folder / "picture.png").string();
        CodedImages::writeFile(*CodedImages::makeCoded(kPreviewWidth, kPreviewHeight)->saveToMemory(FIF_PNG, 0),
                               picturePath);

        project = GUI::ImageProject::create(std::make_shared<ProjectTest::ScriptedPrompt>(), nullptr);
        controller = std::make_shared<GUI::ImagePreviewController>(&flags, nullptr);
        // Controller, view and network are all connected before the file is opened, and the output
        // image is fetched after that.
        controller->setPreviewView(&view);
        colour = std::make_shared<ProcessingEngine::ColourAdjustController>();
        network = std::make_shared<ProcessingEngine::ImageOperatorNetwork>(colour->generatePixelProcessorGPU());
        project->setPreviewController(controller);
        project->setOperatorNetwork(network);
        ASSERT_TRUE(ProjectTest::openFile(*project, picturePath.c_str()));
        output = std::dynamic_pointer_cast<MipMappedImage>(project->getOutputImage());
        ASSERT_TRUE(output);
        // The level the display draws from at 30 %. It must not be 0, or the drag steps and the
        // full-size result would share a level and the test couldn't tell them apart.
        fitLevel = static_cast<unsigned>(output->calcMipmapIndex(0.3, nullptr));
        ASSERT_GT(fitLevel, 0u);

        panel = std::make_unique<GUI::ColourMappingPanelModel>(list, editor, panelView, GUI::globalUndoStack);
        // This is the same controller that generated the network's pixel processor above; with
        // another one, mapping edits wouldn't reach the rendered output.
        panel->addColourAdjustController(colour);
        panel->addRecalcEventListener(controller.get());
        panel->setImage(project->getSourceImage());

        // Three listed pairs: measured sources, preset targets.
        const ImageRect sources[] = {{40, 60, 180, 150}, {300, 200, 260, 220}, {520, 40, 120, 100}};
        // The index i % 2 picks presets 0, 1, 0, so the targets are White, Black, White. The test
        // edits the middle pair, which leaves a listed neighbour on both sides that has to stay in
        // the result.
        for (int i = 0; i < 3; ++i) {
            auto mapping = std::make_shared<ColourMapping>();
            mapping->setSourceRegion(sources[i], nullptr, false, true, project->getSourceImage());
            runProbes();
            GUI::CMColourPreset::presets()[i % 2].apply(mapping, true, true, i % 2);
            const int row = list.addColourMapping(mapping, false);
            mapping->addListener(&forwarder, row);
            mappings.push_back(mapping);
        }
        // Applying the presets with undo enabled left entries behind; the drags start from an
        // empty history.
        emptyGlobalHistory();
    }

    void TearDown() override
    {
        // Mappings hold the forwarder by plain pointer and are shared, so they are detached while
        // it still exists.
        for (const auto& mapping : mappings)
            mapping->removeListener(&forwarder);
        // The panel goes first because it was given the controller and the list by pointer or
        // reference; the project is closed while the GL context is still there.
        panel.reset();
        project->close(true);
        project.reset();
        emptyGlobalHistory();
        std::error_code ignored;
        // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
        // fail the test.
        std::filesystem::remove_all(folder, ignored);
        GLContextFixture::TearDown();
    }

    std::filesystem::path folder;
    Flags flags;
    FitView view;
    std::shared_ptr<GUI::ImageProject> project;
    std::shared_ptr<GUI::ImagePreviewController> controller;
    std::shared_ptr<ProcessingEngine::ColourAdjustController> colour;
    std::shared_ptr<ProcessingEngine::ImageOperatorNetwork> network;
    std::shared_ptr<MipMappedImage> output;
    unsigned fitLevel = 0;
    RowListDouble list;
    GUI::ColourMappingEditorModel editor{GUI::globalUndoStack};
    QuietView panelView;
    std::unique_ptr<GUI::ColourMappingPanelModel> panel;
    ListForwarder forwarder{list};
    std::vector<std::shared_ptr<ColourMapping>> mappings;
};

struct EditCase
{
    const char* name;
    /// Step `i` (0, 1) of the drag, then the final change (`i` 2).
    std::function<void(ColourMapping&, int i)> act;
};

TEST_F(ColourMappingEditPreviewGLTest, Drag_StepsAtTheDisplayLevelAndTheFinalChangeEqualsOneWholeRun)
{
    // The last case scales this by 0.8, 0.9 and 1.0, so red runs 0.36, 0.405, 0.45 and the final
    // change brings a new value too.
    const Eigen::Vector3f reddish(0.45f, 0.30f, 0.20f);
    // The first case sets weights 0.8, 0.6 and 0.4. The second sets 0.7, 0.4 and 0.4: its final
    // call changes no value, yet it must still bring the whole output up to date.
    const EditCase cases[] = {
        {"weight drag", [](ColourMapping& m, int i) { m.setWeight(i == 2, 0.8 - 0.2 * i); }},
        {"weight drag released on the last step's value",
         [](ColourMapping& m, int i) { m.setWeight(i == 2, i == 0 ? 0.7 : 0.4); }},
        {"source region drag",
         [](ColourMapping& m, int i) {
             // Reads the current rectangle, so the moves add up: from (300, 200) to (330, 212),
             // (360, 224) and finally (390, 236). With its size of 260 x 220 the region then ends
             // at (650, 456), still inside the 700 x 500 picture.
             const ImageRect r = m.getSourceRect();
             m.adjustSourceRegion(ImageRect(r.x + 30, r.y + 12, r.width, r.height), i == 2);
             runProbes();
         }},
        {"source region resize (a region read sampled while it moves)",
         [](ColourMapping& m, int i) {
             // The corner stays where the previous case left it, while the size goes through 150 x
             // 140, 180 x 160 and 210 x 180.
             const ImageRect r = m.getSourceRect();
             m.adjustSourceRegion(ImageRect(r.x, r.y, 150 + 30 * i, 140 + 20 * i), i == 2);
             runProbes();
         }},
        {"target colour drag (chooser or wheel)",
         [&](ColourMapping& m, int i) { m.setTargetColour(reddish * (0.8f + 0.1f * i), std::nullopt, -1, i == 2); }},
    };
    // The cases share one project and run on from each other's result. The second can therefore
    // start at 0.7 and still cause a change, since the first ended at 0.4.
    for (const EditCase& row : cases) {
        SCOPED_TRACE(row.name);
        ColourMapping& mapping = *mappings[1];
        // Cleared so that the flags read below belong to this case and not to the final update of
        // the one before.
        flags.told.clear();
        const std::vector<std::uint8_t> before = levelBytes(*output, fitLevel);
        row.act(mapping, 0);
        row.act(mapping, 1);
        // The steps were shown at the display's level only.
        ASSERT_FALSE(flags.told.empty());
        EXPECT_EQ(flags.told.back(), GUI::IPCPreviewUpdateListener::kDuringEdit);
        EXPECT_TRUE(controller->isEditPreviewPending());
        EXPECT_NE(levelBytes(*output, fitLevel), before) << "the steps showed nothing";

        row.act(mapping, 2);
        EXPECT_EQ(flags.told.back(), 0);
        EXPECT_FALSE(controller->isEditPreviewPending());
        // A return of true would mean that work was still pending. The check comes before the
        // bytes are read, so a late run here is reported and can't pass for the work of the final
        // change.
        EXPECT_FALSE(controller->processFullImageIfChanged()) << "the final change left the output behind";
        // Both levels are saved before the complete run overwrites the output; read afterwards,
        // they would be compared with themselves.
        const std::vector<std::uint8_t> final0 = levelBytes(*output, 0);
        const std::vector<std::uint8_t> finalFit = levelBytes(*output, fitLevel);

        controller->processFullImage();
        // EXPECT_TRUE on the comparison keeps a failure short, where EXPECT_EQ would try to print
        // vectors covering 350,000 pixels.
        EXPECT_TRUE(final0 == levelBytes(*output, 0)) << "full size differs from one whole run";
        EXPECT_TRUE(finalFit == levelBytes(*output, fitLevel)) << "the display's level differs from one whole run";
    }
}

} // namespace
