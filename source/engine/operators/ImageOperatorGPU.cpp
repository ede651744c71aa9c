/*
 * Runs an operator's work on GPU images, either plain or split into tiles. The checked entry sends
 * wholly tiled sets to processWindow and casts anything else to ImageGPU for one direct run. In
 * processWindow the driver tries to lay out the run; if it declines, single-tile images are drawn
 * in one call, otherwise the window is walked in pieces. The sources of a piece are parked in the
 * driver while it is drawn and dropped afterwards. The driver is therefore shared state, and two
 * runs must not use it at the same time.
 */
#include "engine/operators/ImageOperatorGPU.h"

#include "engine/operators/ImOpTIDRegion.h"
#include "engine/operators/ImOpTIDWindowWalk.h"
#include "engine/operators/ImOpTiledImageDriver.h"
#include "engine/operators/OperatorException.h"
#include "foundation/Exception.h"
#include "foundation/ImageBufferCache.h"
#include "foundation/ImageGPU.h"
#include "foundation/TiledImage.h"

namespace ProcessingEngine
{
namespace
{
const char* const kGPUNullArray = "A NULL pointer was passed to one of an operator's processing methods";
const char* const kNotGPUInput = "A GPU based image operator was passed a non-GPU-based image as input";
const char* const kNotGPUOutput = "A GPU based image operator was passed a non-GPU-based image as output";

[[noreturn]] void fail(const char* details)
{
    throw OperatorException(OE_OPERATOR_ERROR, details);
}

// Empties the driver's source holders when a piece is done, also when it
// fails, so that no source buffer stays out of its pool.
class SourceHolderRelease
{
public:
    explicit SourceHolderRelease(ImOpTiledImageDriver& driver) : driver(driver) {}
    ~SourceHolderRelease()
    {
        // Goes by the driver's own input count, as the holders belong to the driver and not to the
        // operator.
        for (unsigned i = 0; i < driver.getNumInputs(); ++i) {
            driver.sourceHolder(i).reset();
        }
    }
    SourceHolderRelease(const SourceHolderRelease&) = delete;
    SourceHolderRelease& operator=(const SourceHolderRelease&) = delete;

private:
    ImOpTiledImageDriver& driver;
};
} // namespace

// poolContext is made from imagePool, so the class must declare imagePool first: members are
// initialised in declaration order, whatever the order of this list.
ImageOperatorGPU::ImageOperatorGPU(unsigned numInputs, unsigned numOutputs, ImOpProcessFunc beginProcess,
                                   ImOpProcessFunc endProcess, void* processUserData, ImOpPreviewFunc beginPreview,
                                   ImOpPreviewFunc endPreview, void* previewUserData,
                                   std::shared_ptr<ImOpTiledImageDriver> tiledImageDriver)
    : ImageOperator(numInputs, numOutputs, beginProcess, endProcess, processUserData, beginPreview, endPreview,
                    previewUserData, std::move(tiledImageDriver)),
      imagePool(ImageBufferCache<ImageGPU>::getInstance()), poolContext(imagePool->createContext())
{}

ImageOperatorGPU::~ImageOperatorGPU() = default;

bool ImageOperatorGPU::canUseImage(Image* image)
{
    // A null image fails this cast and the one below, and so gives false.
    if (dynamic_cast<ImageGPU*>(image)) {
        return true;
    }
    auto* tiled = dynamic_cast<TiledImage*>(image);
    if (!tiled) {
        return false;
    }
    try {
        // Only tile 0 is examined and speaks for the whole image. An empty tile pointer also gives
        // false.
        return dynamic_cast<ImageGPU*>(tiled->getTileByIdx(0, TA_READ).get()) != nullptr;
    } catch (const Exception&) {
        // A tile that cannot be had cannot be processed either.
        return false;
    }
}

void ImageOperatorGPU::processWindowChecked(int sourceX, int sourceY, int width, int height, int destX, int destY,
                                            Image** inputs, Image** outputs)
{
    const unsigned numInputs = getNumInputs();
    const unsigned numOutputs = getNumOutputs();
    if ((numInputs > 0 && !inputs) || (numOutputs > 0 && !outputs)) {
        fail(kGPUNullArray);
    }
    // Stays true when there are no sockets, so that case goes to processWindow. A null entry makes
    // it false and is then refused by the casts further down.
    bool allTiled = true;
    for (unsigned i = 0; i < numInputs && allTiled; ++i) {
        allTiled = dynamic_cast<TiledImage*>(inputs[i]) != nullptr;
    }
    for (unsigned j = 0; j < numOutputs && allTiled; ++j) {
        allTiled = dynamic_cast<TiledImage*>(outputs[j]) != nullptr;
    }
    if (allTiled) {
        processWindow(sourceX, sourceY, width, height, destX, destY, inputs, outputs);
        return;
    }

    ImOpSocketArray<ImageGPU*> gpuInputs(numInputs);
    ImOpSocketArray<ImageGPU*> gpuOutputs(numOutputs);
    // One untiled image is enough to get here. Tiled and plain images do not mix: a tiled one is
    // refused unless it is itself an ImageGPU.
    for (unsigned i = 0; i < numInputs; ++i) {
        gpuInputs[i] = dynamic_cast<ImageGPU*>(inputs[i]);
        if (!gpuInputs[i]) {
            fail(kNotGPUInput);
        }
    }
    for (unsigned j = 0; j < numOutputs; ++j) {
        gpuOutputs[j] = dynamic_cast<ImageGPU*>(outputs[j]);
        if (!gpuOutputs[j]) {
            fail(kNotGPUOutput);
        }
    }
    processWindowGPU(sourceX, sourceY, width, height, destX, destY, gpuInputs.data(), gpuOutputs.data());
}

void ImageOperatorGPU::processGPU(Image** inputs, Image** outputs)
{
    requireWholeImageArrays(inputs, outputs);
    const unsigned numInputs = getNumInputs();
    const unsigned numOutputs = getNumOutputs();
    ImOpSocketArray<ImageGPU*> gpuInputs(numInputs);
    ImOpSocketArray<ImageGPU*> gpuOutputs(numOutputs);
    // Unchecked: an image that is not an `ImageGPU` reaches the GPU work as a
    // missing image, which it refuses, rather than as a mistyped pointer.
    for (unsigned i = 0; i < numInputs; ++i) {
        gpuInputs[i] = dynamic_cast<ImageGPU*>(inputs[i]);
    }
    for (unsigned j = 0; j < numOutputs; ++j) {
        gpuOutputs[j] = dynamic_cast<ImageGPU*>(outputs[j]);
    }
    // The size comes from inputs[0], which the check above found present, and not from
    // gpuInputs[0], which is null if the cast failed.
    processWindowGPU(0, 0, static_cast<int>(inputs[0]->getWidth()), static_cast<int>(inputs[0]->getHeight()), 0, 0,
                     gpuInputs.data(), gpuOutputs.data());
}

// Takes tiled images only. A plain ImageGPU is refused here; processWindowChecked and processGPU
// are the entries that accept one.
void ImageOperatorGPU::processWindow(int sourceX, int sourceY, int width, int height, int destX, int destY,
                                     Image** inputs, Image** outputs)
{
    const unsigned numInputs = getNumInputs();
    const unsigned numOutputs = getNumOutputs();
    // Every image must be present before anything is laid out or drawn.
    if ((numInputs > 0 && !inputs) || (numOutputs > 0 && !outputs)) {
        fail(kGPUNullArray);
    }
    ImOpSocketArray<TiledImage*> tiledInputs(numInputs);
    ImOpSocketArray<TiledImage*> tiledOutputs(numOutputs);
    for (unsigned i = 0; i < numInputs; ++i) {
        // Tested apart from the cast, which gives null for a missing image and for an untiled one
        // alike, so that each gets its own message.
        if (!inputs[i]) {
            fail(kGPUNullArray);
        }
        tiledInputs[i] = dynamic_cast<TiledImage*>(inputs[i]);
        if (!tiledInputs[i]) {
            fail(kNotGPUInput);
        }
    }
    for (unsigned j = 0; j < numOutputs; ++j) {
        if (!outputs[j]) {
            fail(kGPUNullArray);
        }
        tiledOutputs[j] = dynamic_cast<TiledImage*>(outputs[j]);
        if (!tiledOutputs[j]) {
            fail(kNotGPUOutput);
        }
    }

    ImOpTiledImageDriver& driver = *getTiledImageDriver();
    if (!driver.run(tiledInputs.data(), tiledOutputs.data())) {
        // Without a fixed input window only single-tile images can be
        // processed: the whole window is one GPU run on tile 0 of each.
        bool singleTiles = true;
        for (unsigned i = 0; i < numInputs && singleTiles; ++i) {
            singleTiles = tiledInputs[i]->getTileCount() == 1;
        }
        for (unsigned j = 0; j < numOutputs && singleTiles; ++j) {
            singleTiles = tiledOutputs[j]->getTileCount() == 1;
        }
        if (!singleTiles) {
            fail("Can't process random access tiled images.");
        }
        // Keeps the tiles of both sides referenced until the GPU run is over, since the ImageGPU
        // pointers only borrow them. Outputs follow the inputs: with 2 inputs, output 0 is in slot
        // 2.
        ImOpSocketArray<std::shared_ptr<Image>> tiles(numInputs + numOutputs);
        ImOpSocketArray<ImageGPU*> gpuInputs(numInputs);
        ImOpSocketArray<ImageGPU*> gpuOutputs(numOutputs);
        for (unsigned i = 0; i < numInputs; ++i) {
            tiles[i] = tiledInputs[i]->getTileByIdx(0, TA_READ);
            gpuInputs[i] = dynamic_cast<ImageGPU*>(tiles[i].get());
            if (!gpuInputs[i]) {
                fail(kNotGPUInput);
            }
        }
        for (unsigned j = 0; j < numOutputs; ++j) {
            tiles[numInputs + j] = tiledOutputs[j]->getTileByIdx(0, TA_WRITE);
            gpuOutputs[j] = dynamic_cast<ImageGPU*>(tiles[numInputs + j].get());
            if (!gpuOutputs[j]) {
                fail(kNotGPUOutput);
            }
        }
        processWindowGPU(sourceX, sourceY, width, height, destX, destY, gpuInputs.data(), gpuOutputs.data());
        return;
    }

    // The walk is given the destination window and hands each piece to the callback with its
    // source positions as arrays. The result tells whether the window was covered.
    const bool covered =
        ImOpTIDWindowWalk::walk(driver, destX, destY, width, height,
                                [&](const ImOpTIDRegion& region, const int* pieceSourceX, const int* pieceSourceY,
                                    int pieceWidth, int pieceHeight, int pieceX, int pieceY) {
                                    processRegionPiece(region, pieceSourceX, pieceSourceY, pieceWidth, pieceHeight,
                                                       pieceX, pieceY, tiledInputs.data(), tiledOutputs.data());
                                });
    if (!covered) {
        fail("The window passed to ProcessingEngine::ImageOperatorGPU::processWindow lies outside the images");
    }
}

// Gathers the sources once for the piece, then makes one GPU call for each output tile it touches,
// or a single call when there are no outputs.
void ImageOperatorGPU::processRegionPiece(const ImOpTIDRegion& region, const int* sourceX, const int* sourceY,
                                          int pieceWidth, int pieceHeight, int pieceX, int pieceY, TiledImage** inputs,
                                          TiledImage** outputs)
{
    const unsigned numInputs = getNumInputs();
    const unsigned numOutputs = getNumOutputs();
    ImOpTiledImageDriver& driver = *getTiledImageDriver();
    // Must stand before the loop that fills the holders: if gathering the second source throws,
    // the first is still released.
    SourceHolderRelease release(driver);
    ImOpSocketArray<ImageGPU*> sources(numInputs);
    for (unsigned i = 0; i < numInputs; ++i) {
        std::shared_ptr<ImageGPU> source = region.getSourceRegion(inputs[i], imagePool, poolContext, i);
        // The raw pointer is taken before the move, which leaves source empty. From then on the
        // holder keeps the buffer alive.
        sources[i] = source.get();
        driver.sourceHolder(i) = std::move(source);
    }

    ImOpSocketArray<std::shared_ptr<Image>> outputTiles(numOutputs);
    ImOpSocketArray<ImageGPU*> targets(numOutputs);
    // Takes the same column and row from each output, so the outputs must share one tile layout. A
    // further call replaces the tiles, so target pointers from the call before must not be used
    // after it.
    auto fetchOutputTiles = [&](unsigned column, unsigned row) {
        for (unsigned j = 0; j < numOutputs; ++j) {
            outputTiles[j] = outputs[j]->getTile(column, row, TA_WRITE);
            targets[j] = dynamic_cast<ImageGPU*>(outputTiles[j].get());
            if (!targets[j]) {
                fail(kNotGPUOutput);
            }
        }
    };

    // Testing for no outputs first avoids asking about an output 0 that does not exist. Otherwise
    // output 0 decides for the others whether the piece fits in one tile.
    if (numOutputs == 0 || !region.isOutputMultiTile(0)) {
        if (numOutputs > 0) {
            const ImOpTIDPair tile = region.getOutputTileIndex(0);
            fetchOutputTiles(tile.x, tile.y);
        }
        processWindowGPUOffsets(sourceX, sourceY, pieceWidth, pieceHeight, pieceX, pieceY, sources.data(),
                                targets.data());
        return;
    }

    // The tile steps of output 0 set where the piece is cut, for the other outputs as well. Each
    // part arrives with a position relative to its own tile.
    ImOpTIDWindowWalk::split(region, sourceX, sourceY, pieceWidth, pieceHeight, pieceX, pieceY, outputs[0]->getStepX(),
                             outputs[0]->getStepY(),
                             [&](unsigned column, unsigned row, const int* subSourceX, const int* subSourceY,
                                 int subWidth, int subHeight, int xInTile, int yInTile) {
                                 // Must come before the draw, or targets would still point to the
                                 // tiles of the previous part. The sources stay the same
                                 // throughout.
                                 fetchOutputTiles(column, row);
                                 processWindowGPUOffsets(subSourceX, subSourceY, subWidth, subHeight, xInTile, yInTile,
                                                         sources.data(), targets.data());
                             });
}
} // namespace ProcessingEngine
