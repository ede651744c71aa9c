/*
 * Carries the image of one source output to the inputs that read it. When the source is a member
 * operator, prepareBuffer obtains an intermediate image and opens the run on the source node, so
 * opening travels upstream; releaseBuffer closes it the same way. During a window, setWindowTile
 * records the grid cell, and consume counts readers until the cell can be reported done. A
 * connection fed by the boundary has no buffer manager and just passes on the image given to
 * attachImage.
 */
#include "engine/operators/ImageOperatorNetworkConnection.h"

#include "engine/operators/IOIntBufferManager.h"
#include "engine/operators/ImageOperatorNetworkNode.h"
#include "foundation/TiledImage.h"

namespace ProcessingEngine
{
ImageOperatorNetworkConnection::ImageOperatorNetworkConnection(
    const std::shared_ptr<ImageOperatorNetworkNode>& source, unsigned outputIndex,
    const std::shared_ptr<ImageOperatorNetworkNode>& destination, unsigned inputIndex)
    : source(source), sourceOutput(outputIndex), destinations{destination}, destinationInputs{inputIndex}
{
    // A network input carries the caller's image; only images made inside
    // the network need an intermediate buffer.
    if (source && !source->isBoundary()) {
        bufferManager = std::make_shared<IOIntBufferManager>();
    }
}

ImageOperatorNetworkConnection::~ImageOperatorNetworkConnection() = default;

// The output index is written even when the source node is already gone, so callers must lock the
// result before using it.
std::weak_ptr<ImageOperatorNetworkNode> ImageOperatorNetworkConnection::getSource(unsigned* outputIndex) const
{
    if (outputIndex) {
        *outputIndex = sourceOutput;
    }
    return source;
}

std::shared_ptr<ImageOperatorNetworkNode> ImageOperatorNetworkConnection::getDestination(unsigned i,
                                                                                         unsigned* inputIndex) const
{
    // Past the end, inputIndex is left unwritten; test the returned pointer before reading it.
    if (i >= destinations.size()) {
        return nullptr;
    }
    if (inputIndex) {
        *inputIndex = destinationInputs[i];
    }
    return destinations[i];
}

// Both vectors grow together because entry i of each describes one reader. Duplicates are not
// filtered, and each entry raises the count that consume waits for.
void ImageOperatorNetworkConnection::addDestination(const std::shared_ptr<ImageOperatorNetworkNode>& node,
                                                    unsigned inputIndex)
{
    destinations.push_back(node);
    destinationInputs.push_back(inputIndex);
}

void ImageOperatorNetworkConnection::removeDestination(const std::shared_ptr<ImageOperatorNetworkNode>& node,
                                                       unsigned inputIndex)
{
    for (size_t i = 0; i < destinations.size(); ++i) {
        // Node and input must both match, since one node can read this output through several
        // inputs. Only the first match goes, and an unknown pair changes nothing.
        if (destinations[i] == node && destinationInputs[i] == inputIndex) {
            destinations.erase(destinations.begin() + static_cast<std::ptrdiff_t>(i));
            destinationInputs.erase(destinationInputs.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

std::shared_ptr<Image> ImageOperatorNetworkConnection::prepareBuffer(Image* reference, unsigned imageWidth,
                                                                     unsigned imageHeight, PixelFormat pixelFormat,
                                                                     PixelElementType elementType, int windowX,
                                                                     int windowY, int windowWidth, int windowHeight)
{
    if (!bufferManager) {
        return nullptr;
    }
    // With several destinations, the first call does the work; later ones share its image and do
    // not open the source again.
    if (prepared) {
        return ownedImage;
    }
    // The window size as the nodes keep it: taken unsigned, then as double.
    const double width = static_cast<double>(static_cast<unsigned>(windowWidth));
    const double height = static_cast<double>(static_cast<unsigned>(windowHeight));
    setImage(bufferManager->beginProgressiveProcess(imageWidth, imageHeight, reference, pixelFormat, elementType, width,
                                                    height));
    if (const auto sourceNode = source.lock()) {
        try {
            sourceNode->beginProgressiveProcess(reference, imageWidth, imageHeight, pixelFormat, elementType, windowX,
                                                windowY, windowWidth, windowHeight);
        } catch (...) {
            // The source has undone its own part; this connection never
            // joined the run.
            setImage(nullptr);
            throw;
        }
    }
    // Set only after the source has joined, so a failed opening leaves releaseBuffer with nothing
    // to close.
    prepared = true;
    return ownedImage;
}

void ImageOperatorNetworkConnection::setImage(std::shared_ptr<Image> image)
{
    ownedImage = std::move(image);
    currentImage = ownedImage.get();
}

// The caller keeps ownership, so the image must outlive its use here.
void ImageOperatorNetworkConnection::attachImage(Image* image)
{
    ownedImage.reset();
    currentImage = image;
}

void ImageOperatorNetworkConnection::releaseBuffer()
{
    if (!bufferManager || !prepared) {
        return;
    }
    // The manager is asked rather than ownedImage, which attachImage or resetConsumption may have
    // emptied during the run.
    if (const auto& intermediate = bufferManager->getIntermediateImage()) {
        intermediate->deallocateAllTiles();
    }
    consumptionCount = 0;
    setImage(nullptr);
    if (const auto sourceNode = source.lock()) {
        sourceNode->endProgressiveProcess();
    }
    prepared = false;
}

void ImageOperatorNetworkConnection::setWindowTile(unsigned column, unsigned row)
{
    if (!prepared) {
        return;
    }
    windowColumn = column;
    windowRow = row;
    const auto sourceNode = source.lock();
    if (sourceNode && !sourceNode->isBoundary()) {
        sourceNode->setWindowTile(column, row);
    }
}

void ImageOperatorNetworkConnection::resetConsumption(bool release)
{
    consumptionCount = 0;
    if (release) {
        setImage(nullptr);
    }
}

void ImageOperatorNetworkConnection::consume()
{
    ++consumptionCount;
    // Equality makes the report happen once per window: with three destinations, calls one and two
    // only count and the third reports. Without resetConsumption before the next window, the count
    // would go on to four and miss the match.
    if (bufferManager && prepared && consumptionCount == destinations.size()) {
        bufferManager->windowProcessed(windowColumn, windowRow);
    }
}
} // namespace ProcessingEngine
