#pragma once

#include "foundation/EnableSharedFromThis.h"
#include "foundation/PixelFormat.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ProcessingEngine
{
class DataTypeDescriptor;
class Image;
class ImageOperator;
class ImageOperatorNetwork;
class ImageOperatorNetworkConnection;

/// One node of an `ImageOperatorNetwork`: a member operator, or the network's
/// boundary node, which stands for the network's own sockets seen from the
/// inside (its outputs are the network inputs, its inputs the network
/// outputs).
///
/// Held by shared pointer (the network, its operator map and upstream
/// connections hold it). A node owns the connections that leave its outputs
/// and refers to the connections feeding its inputs weakly. The network
/// pointer is a plain back pointer: nodes are made only by their network and
/// used only through it.
///
/// Common rules of the wiring operations:
/// - A null node throws `Exception` `ET_NULL_POINTER` ("A NULL pointer was
///   passed to<qualified operation>").
/// - A socket index outside the node's socket view throws
///   `ImageOperatorNetworkException` `IONE_INVALID_PARAMETERS` with "Attempted
///   to use a non-existant operator output socket" or "... input socket".
/// - Every check is made before anything changes; a failed call leaves the
///   graph as it was.
///
/// The socket accessors answer from the operator, or for the boundary node
/// from the network with inputs and outputs exchanged. GUI thread only.
class ImageOperatorNetworkNode : public virtual EnableSharedFromThis<ImageOperatorNetworkNode>
{
public:
    /// Sizes the links from the socket view. Given the network itself as
    /// operator, the node keeps no operator.
    ImageOperatorNetworkNode(ImageOperatorNetwork* network, bool boundary, std::shared_ptr<ImageOperator> op);
    ~ImageOperatorNetworkNode() override;

    ImageOperatorNetworkNode(const ImageOperatorNetworkNode&) = delete;
    ImageOperatorNetworkNode& operator=(const ImageOperatorNetworkNode&) = delete;

    /// False when the operator is incomplete or any link is missing.
    virtual bool isComplete();
    /// True when no link is left.
    virtual bool isDisconnected();

    /// Joins output `outputIndex` to input `inputIndex` of `destination`: the
    /// output's connection gains a destination, or a new connection is made.
    /// Fails with `IONE_INCOMPATIBLE_SOCKETS` when the output's descriptor
    /// does not accept the input's (an output without descriptor accepts
    /// nothing), `IONE_SOCKET_IN_USE` when the input is already linked, and
    /// `IONE_INVALID_PARAMETERS` when the link would close a cycle (the pull
    /// evaluation needs an acyclic graph). One output may feed several inputs,
    /// of one node or of several.
    virtual void connectOutput(unsigned outputIndex, const std::shared_ptr<ImageOperatorNetworkNode>& destination,
                               unsigned inputIndex);
    /// Removes that one destination (nothing when it is not one); a
    /// connection left without destination is destroyed.
    virtual void disconnectOutput(unsigned outputIndex, const std::shared_ptr<ImageOperatorNetworkNode>& destination,
                                  unsigned inputIndex);
    /// Links the input that the connection's first destination entry naming
    /// this node uses. `IONE_INTERNAL` when no entry names this node.
    virtual void connectInput(const std::shared_ptr<ImageOperatorNetworkConnection>& connection);
    /// source.`connectOutput`(outputIndex, this node, inputIndex).
    virtual void connectInput(const std::shared_ptr<ImageOperatorNetworkNode>& source, unsigned outputIndex,
                              unsigned inputIndex);
    /// Unlinks the input found as in `connectInput`.
    virtual void disconnectInput(const std::shared_ptr<ImageOperatorNetworkConnection>& connection);
    /// source.`disconnectOutput`(outputIndex, this node, inputIndex).
    virtual void disconnectInput(const std::shared_ptr<ImageOperatorNetworkNode>& source, unsigned outputIndex,
                                 unsigned inputIndex);
    /// Removes every link of the node, outputs first. A live input whose
    /// connection has lost its source throws `std::bad_weak_ptr`.
    virtual void disconnectAll();

    /// Empty for the boundary node.
    virtual std::shared_ptr<ImageOperator> getOperator();
    virtual std::shared_ptr<const ImageOperator> getOperator() const;

    virtual void getNumSockets(int* numInputs, int* numOutputs) const;
    virtual unsigned getNumInputs() const;
    virtual unsigned getNumOutputs() const;
    virtual std::shared_ptr<DataTypeDescriptor> getInputDescriptor(const char* name) const;
    virtual std::shared_ptr<DataTypeDescriptor> getInputDescriptor(unsigned index) const;
    virtual const std::string& getInputName(unsigned index) const;
    virtual std::shared_ptr<DataTypeDescriptor> getOutputDescriptor(const char* name) const;
    virtual std::shared_ptr<DataTypeDescriptor> getOutputDescriptor(unsigned index) const;
    virtual const std::string& getOutputName(unsigned index) const;

    bool isBoundary() const { return boundary; }
    /// The connection feeding that input; empty when it is unconnected.
    std::shared_ptr<ImageOperatorNetworkConnection> getInputConnection(unsigned inputIndex) const;
    /// The connection leaving that output; empty when it is unconnected.
    std::shared_ptr<ImageOperatorNetworkConnection> getOutputConnection(unsigned outputIndex) const;

    // ---- Evaluation (used by the network and its connections)

    /// Joins the open run once: tells the operator, keeps the window size and
    /// prepares the connections feeding the inputs, which spreads the run
    /// upstream. On a failure the node's part is undone (prepared inputs
    /// released, the operator told that the run ended) before it passes on.
    void beginProgressiveProcess(Image* reference, unsigned imageWidth, unsigned imageHeight, PixelFormat pixelFormat,
                                 PixelElementType elementType, int windowX, int windowY, int windowWidth,
                                 int windowHeight);
    /// Leaves the run: releases the connections feeding the inputs (which ends
    /// their sources), then tells the operator. Nothing outside a run.
    void endProgressiveProcess();
    /// Hands the grid cell to the connections feeding the inputs.
    void setWindowTile(unsigned column, unsigned row);
    /// Clears the consumption counts of the connections feeding the inputs
    /// and, when `release`, makes them forget their images.
    void resetInputConnections(bool release);
    /// Pulls one window. On the boundary node: works out the run's grid cell
    /// from the destination origin and evaluates the sources of the network
    /// outputs. On an operator node: evaluates the sources of the inputs read
    /// through a fixed window (at the source rectangle), then runs the
    /// operator from the connections' current images into its outputs'.
    /// Each operator node runs at most once per window of the network, however
    /// many paths reach it. Fails with `IONE_INTERNAL` "Missing intermediate
    /// image buffer" before the operator runs when an image is missing, and
    /// with empty details for a fixed window with a border or a grid cell that
    /// cannot be computed.
    void evaluateWindow(int sourceX, int sourceY, int width, int height, int destX, int destY);

    bool hasBegun() const { return begun; }
    double getWindowWidth() const { return windowWidth; }
    double getWindowHeight() const { return windowHeight; }

private:
    bool reachesDownstream(const ImageOperatorNetworkNode* target) const;
    void evaluateBoundary(int sourceX, int sourceY, int width, int height, int destX, int destY);
    void evaluateOperator(int sourceX, int sourceY, int width, int height, int destX, int destY);

    std::shared_ptr<ImageOperator> op;
    ImageOperatorNetwork* network;
    std::vector<std::shared_ptr<ImageOperatorNetworkConnection>> outputLinks;
    std::vector<std::weak_ptr<ImageOperatorNetworkConnection>> inputLinks;
    bool boundary;

    bool begun = false;
    double windowWidth = 0.0;
    double windowHeight = 0.0;
    // The network's evaluation pass in which this node last ran.
    std::uint64_t evaluatedPass = 0;
};
} // namespace ProcessingEngine
