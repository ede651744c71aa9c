#pragma once

#include "engine/operators/ImageOperator.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace ProcessingEngine
{
class ImageOperatorNetworkNode;

/// An image operator made of other operators whose sockets are joined output
/// to input. To its callers it is one operator with its own numbered, named
/// and typed sockets; inside it holds one node per member operator, the
/// connections between their sockets, and a boundary node that stands for the
/// network's own sockets (network input i is boundary output i, network
/// output j is boundary input j).
///
/// Built around one operator, wired straight through and complete; the
/// editing operations below change the wiring. A network whose map holds one
/// operator forwards every processing call to it with the caller's window and
/// arrays unchanged. A network of several operators pulls one window at a time
/// from its outputs back to its inputs, through intermediate images on the
/// connections between operators, inside a progressive run:
/// - A run that `processWindow` opens for itself is closed before it returns,
///   also when an operator throws; a run that cannot open leaves nothing open.
/// - Each processing call attaches the caller's images to the connections at
///   the network's sockets for that call only (also inside a run opened by
///   the caller) and forgets them when it returns.
/// - Fan-out: an operator reached along several paths runs once per window.
///   An intermediate image counts its readers per window (every count is
///   cleared when a window starts) and its grid cell is reported done to its
///   buffer manager once every destination has read it.
/// - Intermediate images are made like output image 0, so a network of several
///   operators needs tiled outputs; `processWindowMip` of such a network only
///   attaches and releases the images during an open run and computes nothing.
///
/// Held by shared pointer; owns its nodes, which own their connections.
///
/// Common rules of the editing families. Indices are unsigned (pass literals
/// as `0u`), names `const char*`. In each family the node form is the core;
/// the operator forms resolve names and indices in argument order (network
/// side first, for `connect` the source output first), look up or make the
/// operator's node, then call the core.
/// - A null operator or node throws `Exception` `ET_NULL_POINTER` with
///   "A NULL pointer was passed to" directly followed by the qualified family.
/// - A socket that does not exist throws `ImageOperatorNetworkException`
///   `IONE_INVALID_PARAMETERS` with the family's details; so does an operator
///   that is not part of the network (disconnect families) and the network
///   given as one of its own operators.
/// - Every check is made before anything changes. When the core of a connect
///   form fails, the nodes that call made are removed again and the failure
///   reaches the caller as a plain `Exception` with the same title, details
///   and kind.
/// - A node left without links after a disconnect leaves the map.
/// GUI thread only, with the OpenGL context current for processing.
class ImageOperatorNetwork : public ImageOperator
{
public:
    /// Wraps `op`: the network takes its socket counts, descriptors and names
    /// and links network input i to its input i and its output j to network
    /// output j. A null operator throws `ET_NULL_POINTER`; an operator socket
    /// without descriptor throws as `setSocketType`.
    explicit ImageOperatorNetwork(std::shared_ptr<ImageOperator> op);
    ~ImageOperatorNetwork() override;

    /// Every network input feeds at least one operator input and every
    /// network output is fed; the operators inside are not examined.
    bool isComplete() override;

    /// Fails with `IONE_INCOMPLETE` before any callback on an incomplete
    /// network. A network of several operators opens a run for the call's
    /// window (float intermediate images made like output image 0, which must
    /// exist: `IONE_INVALID_PARAMETERS` otherwise) unless one is open.
    void processWindow(int sourceX, int sourceY, int width, int height, int destX, int destY, Image** inputs,
                       Image** outputs) override;
    /// All images tiled: `processWindow`. Otherwise the completeness test,
    /// then the single operator's `processWindowChecked`, or for several
    /// operators one window evaluated in the open run (outside a run no
    /// intermediate image exists: `IONE_INTERNAL`).
    void processWindowChecked(int sourceX, int sourceY, int width, int height, int destX, int destY, Image** inputs,
                              Image** outputs) override;
    /// The single operator's `processWindowMip` with all ten arguments; no
    /// completeness test (a network whose input 0 is unlinked throws
    /// `IONE_INCOMPLETE`).
    void processWindowMip(int x, int y, int level, int width, int height, int destX, int destY, MipMappedImage** inputs,
                          MipMappedImage** outputs, bool fast) override;
    /// Opens a run once: every node reachable upstream from the network
    /// outputs joins it and the connections between operators get their
    /// intermediate images. Nothing when a run is open.
    void beginProgressiveProcess(Image* reference, unsigned imageWidth, unsigned imageHeight, PixelFormat pixelFormat,
                                 PixelElementType elementType, int windowX, int windowY, int windowWidth,
                                 int windowHeight) override;
    /// Closes the open run: every intermediate image gives its tiles back and
    /// every member operator is told. Nothing outside a run.
    void endProgressiveProcess() override;
    /// True for every image.
    bool canUseImage(Image* image) override;
    /// The latest of the network's own parameters, its wiring (every edit
    /// counts, also one that is refused) and every member operator's.
    std::uint64_t getLastChange() const override;

    virtual void connectToInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperatorNetworkNode>& node,
                                      unsigned nodeInput);
    virtual void connectToInputSocket(const char* networkInput, const std::shared_ptr<ImageOperator>& op,
                                      const char* operatorInput);
    virtual void connectToInputSocket(const char* networkInput, const std::shared_ptr<ImageOperator>& op,
                                      unsigned operatorInput);
    virtual void connectToInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op,
                                      const char* operatorInput);
    virtual void connectToInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op,
                                      unsigned operatorInput);

    virtual void connectToOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperatorNetworkNode>& node,
                                       unsigned nodeOutput);
    virtual void connectToOutputSocket(const char* networkOutput, const std::shared_ptr<ImageOperator>& op,
                                       const char* operatorOutput);
    virtual void connectToOutputSocket(const char* networkOutput, const std::shared_ptr<ImageOperator>& op,
                                       unsigned operatorOutput);
    virtual void connectToOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op,
                                       const char* operatorOutput);
    virtual void connectToOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op,
                                       unsigned operatorOutput);

    virtual void connect(const std::shared_ptr<ImageOperatorNetworkNode>& source, unsigned output,
                         const std::shared_ptr<ImageOperatorNetworkNode>& destination, unsigned input);
    virtual void connect(const std::shared_ptr<ImageOperator>& source, const char* output,
                         const std::shared_ptr<ImageOperator>& destination, const char* input);
    virtual void connect(const std::shared_ptr<ImageOperator>& source, unsigned output,
                         const std::shared_ptr<ImageOperator>& destination, const char* input);
    virtual void connect(const std::shared_ptr<ImageOperator>& source, const char* output,
                         const std::shared_ptr<ImageOperator>& destination, unsigned input);
    virtual void connect(const std::shared_ptr<ImageOperator>& source, unsigned output,
                         const std::shared_ptr<ImageOperator>& destination, unsigned input);

    /// The operator forms look the operator up and, when it has no node, make
    /// one that the core leaves unlinked and that is removed again: an
    /// operator that is not part of the network changes nothing.
    virtual void disconnectFromInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperatorNetworkNode>& node,
                                           unsigned nodeInput);
    virtual void disconnectFromInputSocket(const char* networkInput, const std::shared_ptr<ImageOperator>& op,
                                           const char* operatorInput);
    virtual void disconnectFromInputSocket(const char* networkInput, const std::shared_ptr<ImageOperator>& op,
                                           unsigned operatorInput);
    virtual void disconnectFromInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op,
                                           const char* operatorInput);
    virtual void disconnectFromInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op,
                                           unsigned operatorInput);

    /// The operator forms fail with "The operator is not part of the operator
    /// network" for an operator without node.
    virtual void disconnectFromOutputSocket(unsigned networkOutput,
                                            const std::shared_ptr<ImageOperatorNetworkNode>& node, unsigned nodeOutput);
    virtual void disconnectFromOutputSocket(const char* networkOutput, const std::shared_ptr<ImageOperator>& op,
                                            const char* operatorOutput);
    virtual void disconnectFromOutputSocket(const char* networkOutput, const std::shared_ptr<ImageOperator>& op,
                                            unsigned operatorOutput);
    virtual void disconnectFromOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op,
                                            const char* operatorOutput);
    virtual void disconnectFromOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op,
                                            unsigned operatorOutput);

    /// The pair forms fail as `disconnectFromOutputSocket` for an operator
    /// without node.
    virtual void disconnect(const std::shared_ptr<ImageOperatorNetworkNode>& source, unsigned output,
                            const std::shared_ptr<ImageOperatorNetworkNode>& destination, unsigned input);
    /// Removes the operator and every link of it; neighbours left without a
    /// link leave the network too. "The operator is not part of the operator
    /// network" when it has no node.
    virtual void disconnect(const std::shared_ptr<ImageOperator>& op);
    virtual void disconnect(const std::shared_ptr<ImageOperator>& source, const char* output,
                            const std::shared_ptr<ImageOperator>& destination, const char* input);
    virtual void disconnect(const std::shared_ptr<ImageOperator>& source, unsigned output,
                            const std::shared_ptr<ImageOperator>& destination, const char* input);
    virtual void disconnect(const std::shared_ptr<ImageOperator>& source, const char* output,
                            const std::shared_ptr<ImageOperator>& destination, unsigned input);
    virtual void disconnect(const std::shared_ptr<ImageOperator>& source, unsigned output,
                            const std::shared_ptr<ImageOperator>& destination, unsigned input);

    /// The number of operators in the network (entries of the operator map).
    unsigned getNumOperators() const { return static_cast<unsigned>(operatorNodes.size()); }
    /// The node of an operator; empty when it is not part of the network.
    std::shared_ptr<ImageOperatorNetworkNode> findNode(const std::shared_ptr<ImageOperator>& op) const;
    /// Never empty.
    const std::shared_ptr<ImageOperatorNetworkNode>& getBoundaryNode() const { return boundaryNode; }
    bool isProgressiveRunOpen() const { return progressiveRun; }

    /// Gives the caller's images to the connections at the network's
    /// sockets: network input i to the connection leaving boundary output i,
    /// network output j to the one feeding boundary input j.
    void attachImages(Image** inputs, Image** outputs);

    // ---- Used by the nodes during evaluation

    /// Starts a window: clears the consumption count of every connection and
    /// lets every node run once more.
    void startEvaluationPass();
    std::uint64_t getEvaluationPass() const { return evaluationPass; }

private:
    using NodeMap = std::unordered_map<const ImageOperator*, std::shared_ptr<ImageOperatorNetworkNode>>;

    std::shared_ptr<ImageOperatorNetworkNode> nodeOf(const std::shared_ptr<ImageOperator>& op,
                                                     std::vector<const ImageOperator*>* made);
    std::shared_ptr<ImageOperatorNetworkNode> existingNodeOf(const std::shared_ptr<ImageOperator>& op) const;
    void enterNode(const std::shared_ptr<ImageOperatorNetworkNode>& node);
    void removeIfDisconnected(const std::shared_ptr<ImageOperatorNetworkNode>& node);
    template <class Core>
    void runCore(const std::vector<const ImageOperator*>& made, Core&& core);

    void linkInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op, unsigned operatorInput);
    void linkOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op, unsigned operatorOutput);
    void linkOperators(const std::shared_ptr<ImageOperator>& source, unsigned output,
                       const std::shared_ptr<ImageOperator>& destination, unsigned input);
    void unlinkInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op, unsigned operatorInput);
    void unlinkOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op, unsigned operatorOutput);
    void unlinkOperators(const std::shared_ptr<ImageOperator>& source, unsigned output,
                         const std::shared_ptr<ImageOperator>& destination, unsigned input);

    ImageOperator& singleOperator() const;
    void detachImages();
    void evaluateInRun(int sourceX, int sourceY, int width, int height, int destX, int destY, Image** inputs,
                       Image** outputs);

    NodeMap operatorNodes;
    /// The `ModificationClock` stamp of the latest wiring edit.
    std::uint64_t wiringChanged = 0;
    std::shared_ptr<ImageOperatorNetworkNode> boundaryNode;
    bool progressiveRun = false;
    std::uint64_t evaluationPass = 0;
};
} // namespace ProcessingEngine
