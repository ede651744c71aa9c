/*
 * Checks that a JPEG adjusted and saved band by band has the same bytes as one that went through
 * the project as a whole picture. Both ways use one operator network made by the fixture, and each
 * test writes its input pictures into a temporary folder. The other tests fix the limits of the
 * band road: which files and operators it declines, that an object runs once, and what happens
 * when the receiver of the bytes refuses them.
 */
#include "GUI/project/ImageBandRoad.h"
#include "GUI/project/ImagePreviewController.h"
#include "GUI/project/ImageProject.h"
#include "GUI/project/ImageSaveFormats.h"
#include "GUI/project/ProjectTestSupport.h"
#include "engine/colour/ColourAdjustController.h"
#include "engine/operators/ImageOperatorNetwork.h"
#include "foundation/FileSaveException.h"
#include "foundation/InRAMImageFile.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using CodedImages::Pixel;
using GUI::ImageBandRoad;
using ProcessingEngine::ImageOperatorNetwork;

namespace
{
using Bytes = std::vector<std::uint8_t>;

class ImageBandRoadGLTest : public GLContextFixture
{
protected:
    void SetUp() override
    {
        // The GL fixture is set up first and taken down last, so everything in between has a
        // context. The process number in the folder name keeps test processes running side by side
        // apart.
        GLContextFixture::SetUp();
        ProjectTest::clearGlobalHistory();
        folder = std::filesystem::temp_directory_path() / ("lumaret-band-road-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        colour.setSaturation(0.4f);
        colour.setBrightness(0.05f);
        // Made once and handed to both roads, so a difference in the bytes cannot come from
        // different adjustments.
        network = std::make_shared<ImageOperatorNetwork>(colour.generatePixelProcessorGPU());
    }

    void TearDown() override
    {
        ProjectTest::clearGlobalHistory();
        // With an error code remove_all reports a failure instead of throwing, so the GL teardown
        // below is still reached.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        GLContextFixture::TearDown();
    }

    /// A photograph-like JPEG: smooth gradients with a ripple, so every band
    /// holds different colours and the compressed blocks differ.
    std::string writeJPEG(const std::string& name, unsigned width, unsigned height, int flags)
    {
        // The modulo keeps each channel within 0 to 255. At x = 100, y = 50, red is 350 % 256 =
        // 94, green 283 % 256 = 27 and blue 754 % 256 = 242.
        auto picture = CodedImages::makePicture(width, height, [](unsigned x, unsigned y) {
            return Pixel{int((x * 3 + y) % 256), int((y * 5 + x / 3) % 256), int((x * y / 7 + 40) % 256), 255};
        });
        const std::string path = (folder / name).string();
        CodedImages::writeFile(*picture->saveToMemory(FIF_JPEG, flags), path);
        return path;
    }

    /// The whole-picture road: the project opens the picture, runs the same
    /// adjustment over it and saves it as JPEG.
    Bytes wholeRoad(const std::string& path)
    {
        auto prompt = std::make_shared<ProjectTest::ScriptedPrompt>();
        auto project = GUI::ImageProject::create(prompt, nullptr);
        auto controller = std::make_shared<GUI::ImagePreviewController>(nullptr, nullptr);
        // The controller and the network are attached before the file is opened, and the full
        // picture is processed before saving.
        project->setPreviewController(controller);
        project->setOperatorNetwork(network);
        EXPECT_TRUE(ProjectTest::openFile(*project, path.c_str()));
        controller->processFullImage();
        const std::string target = (folder / "whole.jpg").string();
        // Queued before the save, since the scripted prompt answers the question for path and
        // format from this list.
        prompt->saveChoices.push_back({target, GUI::ImageSaveFormats::kJPEGIndex});
        EXPECT_TRUE(project->save(true));
        project->close(true);
        return CodedImages::bytesOfFile(target);
    }

    /// The band road into memory; `taken` says what `run` answered.
    Bytes bandRoad(const std::string& path, bool* taken)
    {
        Bytes bytes;
        // A new object for each call, because one can run only once. The collected bytes are
        // returned even if the run declines the file, so they mean something only when `taken` is
        // true.
        ImageBandRoad road(path);
        *taken = road.run(*network, 0, [&bytes](const std::uint8_t* data, std::size_t size) {
            bytes.insert(bytes.end(), data, data + size);
            return true;
        });
        return bytes;
    }

    std::filesystem::path folder;
    ProcessingEngine::ColourAdjustController colour;
    std::shared_ptr<ImageOperatorNetwork> network;
};

TEST_F(ImageBandRoadGLTest, WritesTheWholePictureRoadsBytes)
{
    struct Case
    {
        unsigned width, height;
        int flags;
    };
    // Odd sizes across several bands with a short last one, a picture lower
    // than one band, and a progressive file (decoded only at its last scan).
    const Case cases[] = {
        {301, 517, 95},
        {131, 129, 90},
        {7, 3, 95},
        {203, 300, 92 | JPEG_PROGRESSIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " flags " + std::to_string(c.flags));
        const std::string path = writeJPEG("picture.jpg", c.width, c.height, c.flags);
        // Starts as the opposite of the expected answer, so the check can pass only through what
        // the run reported.
        bool taken = false;
        const Bytes band = bandRoad(path, &taken);
        ASSERT_TRUE(taken);
        const Bytes whole = wholeRoad(path);
        ASSERT_FALSE(whole.empty());
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not thousands of
        // byte values.
        EXPECT_TRUE(band == whole) << "band road " << band.size() << " bytes, whole road " << whole.size();
    }
}

TEST_F(ImageBandRoadGLTest, LeavesFilesItDoesNotReadToTheWholePictureRoad)
{
    // A PNG, a missing file, and a JPEG cut off in its pixels: libjpeg warns
    // only after the first bands, which may already be compressed.
    auto picture = CodedImages::makePicture(40, 30, [](unsigned x, unsigned y) {
        // With 40 by 30 pixels the largest values are 39 * 6 = 234 and 29 * 8 = 232, so no channel
        // leaves its range.
        return Pixel{int(x * 6), int(y * 8), 90, 255};
    });
    const std::string png = (folder / "picture.png").string();
    CodedImages::writeFile(*picture->saveToMemory(FIF_PNG, 0), png);
    const std::string jpeg = writeJPEG("whole.jpg", 300, 600, 95);
    Bytes cut = CodedImages::bytesOfFile(jpeg);
    // Keeps the first two thirds, so the header and the early rows still decode and the damage
    // shows up only in the middle of the run.
    cut.resize(cut.size() * 2 / 3);
    const std::string truncated = (folder / "cut.jpg").string();
    std::ofstream(truncated, std::ios::binary)
        .write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));

    for (const std::string& path : {png, (folder / "missing.jpg").string(), truncated}) {
        SCOPED_TRACE(path);
        bool taken = true;
        bandRoad(path, &taken);
        EXPECT_FALSE(taken);
    }
}

TEST_F(ImageBandRoadGLTest, TakesOnlyAnOperatorThatReadsEachPixelAlone)
{
    EXPECT_TRUE(ImageBandRoad::takesOperator(*network));
    EXPECT_TRUE(ImageBandRoad::takesOperator(*colour.generatePixelProcessorGPU()));
    // A network of two operators: an intermediate picture between them.
    auto second = colour.generatePixelProcessorGPU();
    auto first = colour.generatePixelProcessorGPU();
    ImageOperatorNetwork chain(first);
    // The network starts with its only operator wired to the output. That link has to go before
    // the second operator can be placed between the two.
    chain.disconnectFromOutputSocket(0u, first, 0u);
    chain.connect(first, 0u, second, 0u);
    chain.connectToOutputSocket(0u, second, 0u);
    ASSERT_EQ(chain.getNumOperators(), 2u);
    EXPECT_FALSE(ImageBandRoad::takesOperator(chain));
    bool taken = true;
    ImageBandRoad road(writeJPEG("picture.jpg", 20, 20, 95));
    // The run has to decline the chain by itself, even when the caller has not asked takesOperator
    // first.
    taken = road.run(chain, 0, [](const std::uint8_t*, std::size_t) { return true; });
    EXPECT_FALSE(taken);
}

TEST_F(ImageBandRoadGLTest, ReadsThePictureOnce)
{
    ImageBandRoad road(writeJPEG("picture.jpg", 30, 20, 95));
    const auto ignore = [](const std::uint8_t*, std::size_t) { return true; };
    EXPECT_TRUE(road.run(*network, 0, ignore));
    // A second run throws instead of answering false, which would look like a file left to the
    // whole-picture road.
    EXPECT_THROW(road.run(*network, 0, ignore), Exception);
}

TEST_F(ImageBandRoadGLTest, ASinkThatRefusesBytesFailsTheSave)
{
    ImageBandRoad road(writeJPEG("picture.jpg", 300, 400, 95));
    // A refused write is a failed save and so an exception; false is the answer for input that the
    // band road does not take.
    EXPECT_THROW(road.run(*network, 0, [](const std::uint8_t*, std::size_t) { return false; }), FileSaveException);
}
} // namespace
