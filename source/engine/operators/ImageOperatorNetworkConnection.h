#pragma once

#include "foundation/EnableSharedFromThis.h"
#include "foundation/PixelFormat.h"

#include <memory>
#include <vector>

namespace ProcessingEngine
{
class Image;
class ImageOperatorNetworkNode;
class IOIntBufferManager;

/// The single link that leaves one output socket of a node of an
/// `ImageOperatorNetwork`: one source (node and output index) and one or more
/// destinations (node and input index, in the order they were added).
///
/// Owned by the output link of its source node; holds its destinations
/// strongly and its source weakly. A connection that leaves an operator node
/// carries a buffer manager for the intermediate image of progressive runs;
/// one that leaves the boundary node (a network input) has none and carries
/// the caller's input image.
///
/// During evaluation the connection holds the image it carries in the current
/// window (its own intermediate image, or a caller's image attached at a
/// network socket), the run's grid cell and how often its destinations have
/// used the image in that window. GUI thread only.
class ImageOperatorNetworkConnection : public virtual EnableSharedFromThis<ImageOperatorNetworkConnection>
{
public:
    ImageOperatorNetworkConnection(const std::shared_ptr<ImageOperatorNetworkNode>& source, unsigned outputIndex,
                                   const std::shared_ptr<ImageOperatorNetworkNode>& destination, unsigned inputIndex);
    ~ImageOperatorNetworkConnection() override;

    ImageOperatorNetworkConnection(const ImageOperatorNetworkConnection&) = delete;
    ImageOperatorNetworkConnection& operator=(const ImageOperatorNetworkConnection&) = delete;

    /// Writes the source's output index when `outputIndex` is not null.
    std::weak_ptr<ImageOperatorNetworkNode> getSource(unsigned* outputIndex) const;
    /// Destination i, writing its input index when `inputIndex` is not null;
    /// empty (nothing written) when i is not below `getNumDestinations`.
    std::shared_ptr<ImageOperatorNetworkNode> getDestination(unsigned i, unsigned* inputIndex) const;
    unsigned getNumDestinations() const { return static_cast<unsigned>(destinations.size()); }
    void addDestination(const std::shared_ptr<ImageOperatorNetworkNode>& node, unsigned inputIndex);
    /// Removes the first pair that matches both; nothing when none does.
    void removeDestination(const std::shared_ptr<ImageOperatorNetworkNode>& node, unsigned inputIndex);

    // ---- Evaluation (used by the network and its nodes)

    /// The intermediate image of the open run, made by the buffer manager for
    /// (imageWidth x imageHeight, windows of windowWidth x windowHeight) like
    /// `reference`; the run then spreads to the source node. Once per run:
    /// later calls answer the same image. Empty for a connection without
    /// buffer manager. On a failure the connection stays unprepared.
    std::shared_ptr<Image> prepareBuffer(Image* reference, unsigned imageWidth, unsigned imageHeight,
                                         PixelFormat pixelFormat, PixelElementType elementType, int windowX,
                                         int windowY, int windowWidth, int windowHeight);
    /// The owned and the current image both become `image`.
    void setImage(std::shared_ptr<Image> image);
    /// Carries a caller's image: the owned image is let go, the current image
    /// becomes `image` (not owned).
    void attachImage(Image* image);
    /// Ends the connection's part in the run: the intermediate image gives
    /// every tile back, both images are forgotten, the consumption count is
    /// cleared and the end spreads to the source node. Nothing when the
    /// connection is not prepared.
    void releaseBuffer();
    /// Stores the run's grid cell and hands it on upstream; nothing when not
    /// prepared.
    void setWindowTile(unsigned column, unsigned row);
    /// Clears the consumption count and, when `release`, forgets both images.
    void resetConsumption(bool release);
    /// One destination has used the current image in this window; once every
    /// destination has, the buffer manager is told that the window's grid cell
    /// of the intermediate image is done.
    void consume();

    Image* getCurrentImage() const { return currentImage; }
    const std::shared_ptr<Image>& getOwnedImage() const { return ownedImage; }
    bool isPrepared() const { return prepared; }
    unsigned getWindowColumn() const { return windowColumn; }
    unsigned getWindowRow() const { return windowRow; }
    unsigned getConsumptionCount() const { return consumptionCount; }
    /// Empty for a connection that leaves the boundary node.
    const std::shared_ptr<IOIntBufferManager>& getBufferManager() const { return bufferManager; }

private:
    std::weak_ptr<ImageOperatorNetworkNode> source;
    unsigned sourceOutput;
    std::vector<std::shared_ptr<ImageOperatorNetworkNode>> destinations;
    std::vector<unsigned> destinationInputs;

    std::shared_ptr<IOIntBufferManager> bufferManager;
    std::shared_ptr<Image> ownedImage;
    // The caller's image or `ownedImage`; valid only during a processing call.
    Image* currentImage = nullptr;
    bool prepared = false;
    unsigned windowColumn = 0;
    unsigned windowRow = 0;
    unsigned consumptionCount = 0;
};
} // namespace ProcessingEngine
