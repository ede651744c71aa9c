/*
 * Runs a copying GPU operator over plain and tiled images and checks how the work is split as well
 * as the pixels that result. CopyOperator logs each run before it copies, so a test can compare
 * the log with the tile layout and then read the output back through expectCoded. The driver given
 * to the operator decides whether a picture of several tiles can be walked; without one, only
 * single tiles are processed. Where images are refused, the log must not grow.
 */
#include "engine/operators/ImageOperatorGPU.h"

#include "OperatorTestSupport.h"
#include "engine/operators/ImOpTIDFixedInputWindow.h"
#include "engine/operators/ImOpTiledImageDriver.h"
#include "foundation/ImageCPU.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImageCPU.h"
#include "foundation/TiledImageGPU.h"
#include "support/CodedImages.h"
#include "support/GLTestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The GPU operator's type checks and its walk over tiled images, with an
// operator whose GPU work is a plain copy of input 0 into output 0: a tiled
// run must reproduce the input exactly, whatever the tile layout.

namespace
{
using namespace ProcessingEngine;
using OperatorTest::expectOperatorException;

/// One GPU run as the operator was asked for it.
struct GPURun
{
    bool offsets; // processWindowGPUOffsets rather than processWindowGPU
    int sourceX, sourceY, width, height, destX, destY;
    // Kept for comparing addresses only. A gathered input may already be back in the pool when the
    // test looks at the log, so do not read through these pointers.
    ImageGPU* input;
    ImageGPU* output;
};

class CopyOperator : public ImageOperatorGPU
{
public:
    // The driver may be null: the operator then processes single tiles but refuses a picture that
    // needs several. It is shared, so a test can keep its own pointer and query the driver after
    // the run.
    explicit CopyOperator(std::shared_ptr<ImOpTiledImageDriver> driver = nullptr)
        : ImageOperatorGPU(1, 1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, std::move(driver))
    {}

    // Positions count from the corner of the image handed in, which in a tiled walk is a tile or a
    // gathered buffer and not the whole picture.
    void processWindowGPU(int sx, int sy, int w, int h, int dx, int dy, ImageGPU** inputs, ImageGPU** outputs) override
    {
        runs.push_back({false, sx, sy, w, h, dx, dy, inputs[0], outputs[0]});
        outputs[0]->copyRegion(*inputs[0], sx, sy, w, h, dx, dy);
    }

    // Source positions arrive as arrays here; entry 0 goes with input 0, the only input this
    // operator has.
    void processWindowGPUOffsets(const int* sx, const int* sy, int w, int h, int dx, int dy, ImageGPU** inputs,
                                 ImageGPU** outputs) override
    {
        runs.push_back({true, sx[0], sy[0], w, h, dx, dy, inputs[0], outputs[0]});
        outputs[0]->copyRegion(*inputs[0], sx[0], sy[0], w, h, dx, dy);
    }

    std::vector<GPURun> runs;
};

// The window is left as constructed, so each output region reads the same region of the input. A
// test that needs reach around the pixels calls setWindow on the result before the run.
std::shared_ptr<ImOpTIDFixedInputWindow> identityWindow()
{
    return std::make_shared<ImOpTIDFixedInputWindow>(1, 1);
}

/// A coded picture uploaded into GPU tiles of `tile` pixels with `overlap`.
std::shared_ptr<TiledImageGPU> codedTiledGPU(unsigned width, unsigned height, unsigned tile, unsigned overlap)
{
    const auto coded = CodedImages::makeCoded(width, height);
    // Tile size and overlap are fixed here, in the CPU image, and the GPU image is then built from
    // it.
    TiledImageCPU tiled(width, height, PF_RGBA, PET_UINT8, tile, tile, overlap, nullptr, nullptr);
    tiled.copy(*coded);
    return std::make_shared<TiledImageGPU>(tiled);
}

// Cleared so that a pixel no run reaches lacks its code and fails expectCoded, instead of passing
// or failing by leftover memory.
std::shared_ptr<TiledImageGPU> blankTiledGPU(unsigned width, unsigned height, unsigned tile, unsigned overlap)
{
    auto image = std::make_shared<TiledImageGPU>(width, height, PF_RGBA, PET_UINT8, tile, tile, overlap, false, nullptr,
                                                 nullptr);
    image->clear();
    return image;
}

/// Every pixel of every tile (borders included) that lies in the picture
/// shows the code of its image position.
void expectCoded(TiledImageGPU& image)
{
    TiledImageCPU readBack(image);
    for (std::uint32_t i = 0; i < readBack.getTileCount(); ++i) {
        std::uint32_t c = 0;
        std::uint32_t r = 0;
        readBack.calc2DIndices(i, &c, &r);
        const auto& tile = dynamic_cast<ImageCPU&>(*readBack.getTileByIdx(i, TA_READ));
        for (unsigned y = 0; y < tile.getHeight(); ++y) {
            for (unsigned x = 0; x < tile.getWidth(); ++x) {
                // Tiles start one step apart, not one tile width. With tiles of 1024 and an
                // overlap of 2 the step is 1022, so x = 3 in column 1 is image column 1022 + 3 =
                // 1025. Image column 1022 appears both in tile 0 and as x = 0 of tile 1, and both
                // copies are compared.
                const unsigned ix = c * readBack.getStepX() + x;
                const unsigned iy = r * readBack.getStepY() + y;
                // A tile at the right or bottom edge can reach past the picture, where no code is
                // defined. In a picture 2500 wide the third column starts at 2044, so x = 456 is
                // already outside.
                if (ix >= readBack.getWidth() || iy >= readBack.getHeight()) {
                    continue;
                }
                // A failed ASSERT returns from this helper only: the remaining pixels are skipped,
                // but the calling test carries on.
                ASSERT_EQ(CodedImages::pixelAt(tile, x, y), CodedImages::codeAt(ix, iy))
                    << "tile " << i << " local (" << x << ", " << y << ")";
            }
        }
    }
}

class ImageOperatorGPUTest : public GLContextFixture
{};

TEST_F(ImageOperatorGPUTest, TiledRunReproducesThePictureRegionByRegion)
{
    // 2500 x 1500 in tiles of 1024 with an overlap of 2 (cells of 1022): six
    // regions, each inside one input tile and one output tile.
    const auto input = codedTiledGPU(2500, 1500, 1024, 2);
    const auto output = blankTiledGPU(2500, 1500, 1024, 2);
    CopyOperator op(identityWindow());
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    op.processChecked(inputs, outputs);

    ASSERT_EQ(op.runs.size(), 6u);
    // Columns start at 0, 1022 and 2044, which leaves 2500 - 2044 = 456 for the last one; the
    // second row gets 1500 - 1022 = 478.
    const int widths[] = {1022, 1022, 456};
    const int heights[] = {1022, 478};
    for (size_t k = 0; k < op.runs.size(); ++k) {
        SCOPED_TRACE("run " + std::to_string(k));
        const GPURun& run = op.runs[k];
        // The runs are expected row by row from the top left: run 4 is column 1, row 1.
        const auto column = static_cast<std::uint32_t>(k % 3);
        const auto row = static_cast<std::uint32_t>(k / 3);
        EXPECT_TRUE(run.offsets);
        // Input and output share one tile layout, so each region begins at the corner of both its
        // tiles.
        EXPECT_EQ(run.sourceX, 0);
        EXPECT_EQ(run.sourceY, 0);
        EXPECT_EQ(run.destX, 0);
        EXPECT_EQ(run.destY, 0);
        EXPECT_EQ(run.width, widths[column]);
        EXPECT_EQ(run.height, heights[row]);
        EXPECT_EQ(run.input, input->peekTile(input->calcTileArrayIndex(column, row)).get());
        EXPECT_EQ(run.output, output->peekTile(output->calcTileArrayIndex(column, row)).get());
    }
    // The runs write at most 1022 of a tile's 1024 columns, yet the comparison includes the border
    // of 2. It therefore also depends on the borders being filled with the neighbouring tiles'
    // pixels.
    expectCoded(*output);
}

TEST_F(ImageOperatorGPUTest, PieceSpanningOutputTilesAdvancesByTheCell)
{
    // One input tile of 2048 under output tiles of 512 with an overlap of 2:
    // the region is split at every 510 pixels. Advancing by the tile image's
    // 512 would shift every later piece by 2 pixels.
    const auto input = codedTiledGPU(1500, 600, 2048, 0);
    const auto output = blankTiledGPU(1500, 600, 512, 2);
    CopyOperator op(identityWindow());
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    op.processChecked(inputs, outputs);
    // Output tiles start at columns 0, 510 and 1020 and at rows 0 and 510, so 3 x 2 = 6 runs are
    // due.
    EXPECT_EQ(op.runs.size(), output->getTileCount());
    expectCoded(*output);
}

TEST_F(ImageOperatorGPUTest, PieceSpanningNonSquareOutputTilesUsesEachAxisOwnCell)
{
    // Output tiles 512 wide and 256 high with an overlap of 2 (cells of 510
    // x 254) under one input tile: the region is split every 510 columns and
    // every 254 rows; with the two cell sizes exchanged the pieces land in
    // the wrong tiles.
    const auto input = codedTiledGPU(1300, 600, 2048, 0);
    // Built by hand because blankTiledGPU uses one tile size for both axes.
    auto output = std::make_shared<TiledImageGPU>(1300, 600, PF_RGBA, PET_UINT8, 512, 256, 2, false, nullptr, nullptr);
    output->clear();
    // The test can only reveal exchanged axes while the two steps differ, so it stops here if the
    // layout is not the intended one.
    ASSERT_EQ(output->getStepX(), 510u);
    ASSERT_EQ(output->getStepY(), 254u);
    CopyOperator op(identityWindow());
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    op.processChecked(inputs, outputs);
    // Columns start at 0, 510 and 1020, rows at 0, 254 and 508: 3 x 3 = 9 runs.
    EXPECT_EQ(op.runs.size(), output->getTileCount());
    expectCoded(*output);
}

TEST_F(ImageOperatorGPUTest, WindowWithReachGathersStripsAcrossInputTiles)
{
    // Reach 2 around every pixel: the strips around the input tile boundaries
    // read gathered buffers, and the window starts 2 pixels into them.
    auto driver = identityWindow();
    // The sides are offsets from the output pixel: a pixel at column 100 needs input columns 98 to
    // 102.
    ImOpTIDInputWindow window;
    window.left = -2;
    window.right = 2;
    window.top = -2;
    window.bottom = 2;
    driver->setWindow(window);
    const auto input = codedTiledGPU(2500, 1300, 1024, 2);
    const auto output = blankTiledGPU(2500, 1300, 1024, 2);
    CopyOperator op(driver);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    op.processChecked(inputs, outputs);

    bool gathered = false;
    for (const GPURun& run : op.runs) {
        // A run whose input is none of the picture's own tiles, compared by address, must have
        // read a gathered buffer.
        const bool isTile = [&] {
            for (std::uint32_t i = 0; i < input->getTileCount(); ++i) {
                if (input->peekTile(i).get() == run.input) {
                    return true;
                }
            }
            return false;
        }();
        // One such run is enough; how many strips the walk makes is left open.
        gathered = gathered || !isTile;
    }
    EXPECT_TRUE(gathered);
    // The copy starts at the offsets it is given, so a gathered buffer read from its corner
    // instead would show up here as a shift of 2 pixels.
    expectCoded(*output);
    // The gathered buffers went back to the pool with the pieces.
    for (unsigned i = 0; i < driver->getNumInputs(); ++i) {
        EXPECT_EQ(driver->sourceHolder(i), nullptr);
    }
}

TEST_F(ImageOperatorGPUTest, WithoutFixedWindowOnlySingleTilesAreProcessed)
{
    CopyOperator op;
    const auto input = codedTiledGPU(500, 400, 1024, 2);
    const auto output = blankTiledGPU(500, 400, 1024, 2);
    Image* inputs[] = {input.get()};
    Image* outputs[] = {output.get()};
    // 500 x 400 fits into a single tile on both sides, so the work goes to processWindowGPU and
    // not to the variant with offsets.
    op.processWindowChecked(0, 0, 500, 400, 0, 0, inputs, outputs);
    ASSERT_EQ(op.runs.size(), 1u);
    EXPECT_FALSE(op.runs[0].offsets);
    EXPECT_EQ(op.runs[0].width, 500);
    EXPECT_EQ(op.runs[0].height, 400);
    EXPECT_EQ(op.runs[0].input, input->peekTile(0).get());
    EXPECT_EQ(op.runs[0].output, output->peekTile(0).get());
    expectCoded(*output);

    // 1100 pixels do not fit into one tile of 1024, so a second column is needed and the walk is
    // refused.
    const auto bigInput = codedTiledGPU(1100, 300, 1024, 2);
    const auto bigOutput = blankTiledGPU(1100, 300, 1024, 2);
    Image* bigInputs[] = {bigInput.get()};
    Image* bigOutputs[] = {bigOutput.get()};
    expectOperatorException([&] { op.processChecked(bigInputs, bigOutputs); },
                            "Can't process random access tiled images.");
    // Only the earlier run is in the log: the exception came before any GPU work.
    EXPECT_EQ(op.runs.size(), 1u);
}

TEST_F(ImageOperatorGPUTest, RefusesImagesThatAreNotOnTheGraphicsCard)
{
    const auto gpu = std::make_shared<ImageGPU>(64, 32, PF_RGBA, PET_UINT8, false, nullptr);
    const auto gpuOut = std::make_shared<ImageGPU>(64, 32, PF_RGBA, PET_UINT8, false, nullptr);
    const auto cpu = CodedImages::makeCoded(64, 32);
    const auto tiled = codedTiledGPU(64, 32, 1024, 2);
    struct Row
    {
        const char* name;
        Image* input;
        Image* output;
        const char* details;
    };
    // Each row has one unsuitable image or pairing. The tiled input is refused because its output
    // is plain; with a tiled output it would be walked. A null input gets the same message as a
    // CPU image.
    const Row rows[] = {
        {"tiled input, plain output", tiled.get(), gpuOut.get(),
         "A GPU based image operator was passed a non-GPU-based image as input"},
        {"CPU input", cpu.get(), gpuOut.get(), "A GPU based image operator was passed a non-GPU-based image as input"},
        {"missing input", nullptr, gpuOut.get(),
         "A GPU based image operator was passed a non-GPU-based image as input"},
        {"CPU output", gpu.get(), cpu.get(), "A GPU based image operator was passed a non-GPU-based image as output"},
    };
    CopyOperator op(identityWindow());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Image* inputs[] = {row.input};
        Image* outputs[] = {row.output};
        expectOperatorException([&] { op.processWindowChecked(0, 0, 64, 32, 0, 0, inputs, outputs); }, row.details);
    }
    EXPECT_TRUE(op.runs.empty());

    // Plain GPU images go to the GPU work with the window unchanged.
    Image* inputs[] = {gpu.get()};
    Image* outputs[] = {gpuOut.get()};
    // Six different values, so that exchanged arguments are noticed, and small enough for both
    // images: the source ends at (23, 14) and the destination at (25, 16), within 64 x 32.
    op.processWindowChecked(3, 4, 20, 10, 5, 6, inputs, outputs);
    // No window is passed, so the second run has to cover the whole 64 x 32 image.
    op.processGPU(inputs, outputs);
    ASSERT_EQ(op.runs.size(), 2u);
    EXPECT_FALSE(op.runs[0].offsets);
    EXPECT_EQ(op.runs[0].sourceX, 3);
    EXPECT_EQ(op.runs[0].sourceY, 4);
    EXPECT_EQ(op.runs[0].width, 20);
    EXPECT_EQ(op.runs[0].height, 10);
    EXPECT_EQ(op.runs[0].destX, 5);
    EXPECT_EQ(op.runs[0].destY, 6);
    EXPECT_EQ(op.runs[1].width, 64);
    EXPECT_EQ(op.runs[1].height, 32);
    EXPECT_EQ(op.runs[1].input, gpu.get());
}

TEST_F(ImageOperatorGPUTest, TiledWalkRefusesMissingImages)
{
    const auto tiled = codedTiledGPU(64, 32, 1024, 2);
    CopyOperator op(identityWindow());
    // Also passed as the output array below, so that the missing image is the only thing wrong in
    // each call.
    Image* inputs[] = {tiled.get()};
    Image* missing[] = {nullptr};
    const char* details = "A NULL pointer was passed to one of an operator's processing methods";
    // processWindow is called directly because processWindowChecked reports a null input with a
    // different message, the one for images that are not GPU-based.
    expectOperatorException([&] { op.processWindow(0, 0, 64, 32, 0, 0, inputs, missing); }, details);
    expectOperatorException([&] { op.processWindow(0, 0, 64, 32, 0, 0, missing, inputs); }, details);
    expectOperatorException([&] { op.processWindow(0, 0, 64, 32, 0, 0, nullptr, inputs); }, details);
    EXPECT_TRUE(op.runs.empty());
}

TEST_F(ImageOperatorGPUTest, CanUseGPUImagesAndTiledImagesOfGPUTiles)
{
    const auto gpu = std::make_shared<ImageGPU>(8, 8, PF_RGBA, PET_UINT8, false, nullptr);
    const auto cpu = CodedImages::makeCoded(8, 8);
    const auto tiledGPU = codedTiledGPU(8, 8, 1024, 2);
    const auto tiledCPU = std::make_shared<TiledImageCPU>(8, 8, PF_RGBA, PET_UINT8, nullptr, nullptr);
    OperatorTest::StubImage stub(8, 8);
    struct Row
    {
        const char* name;
        Image* image;
        bool usable;
    };
    // For tiled images the kind of tile decides, so TiledImageCPU is not usable. A null image
    // gives false and does not throw.
    const Row rows[] = {
        {"ImageGPU", gpu.get(), true},   {"TiledImageGPU", tiledGPU.get(), true},
        {"ImageCPU", cpu.get(), false},  {"TiledImageCPU", tiledCPU.get(), false},
        {"another image", &stub, false}, {"none", nullptr, false},
    };
    // No driver is needed, since the question concerns the image alone and nothing is processed.
    CopyOperator op;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(op.canUseImage(row.image), row.usable);
    }
}
} // namespace
