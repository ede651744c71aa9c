/*
 * Links nodes into a graph and pulls image windows through it, against the direction of the data.
 * An output owns its connection while the inputs fed by it refer to it weakly, so joining two
 * nodes is done at the source, which updates both ends. A progressive run spreads upstream through
 * the input connections and ends along the same path. Evaluating the boundary node opens a new
 * pass and asks its sources for the window; an operator node pulls its producers, runs, then
 * reports its inputs as consumed. The network's pass number keeps a shared node from running
 * twice.
 */
#include "engine/operators/ImageOperatorNetworkNode.h"

#include "engine/operators/ImOpTiledImageDriver.h"
#include "engine/operators/ImOpTIDWindowWalk.h"
#include "engine/operators/ImageOperator.h"
#include "engine/operators/ImageOperatorNetwork.h"
#include "engine/operators/ImageOperatorNetworkConnection.h"
#include "engine/operators/ImageOperatorNetworkException.h"
#include "engine/types/DataTypeDescriptor.h"

#include <cmath>
#include <string>
#include <unordered_set>

namespace ProcessingEngine
{
namespace
{
const char* const kNodeNoOutput = "Attempted to use a non-existant operator output socket";
const char* const kNodeNoInput = "Attempted to use a non-existant operator input socket";
const char* const kMissingImage = "Missing intermediate image buffer";

[[noreturn]] void failNullInNode(const char* operation)
{
    throw Exception(ET_NULL_POINTER, std::string("A NULL pointer was passed to") + operation);
}

[[noreturn]] void failInNode(int code, const std::string& details)
{
    throw ImageOperatorNetworkException(code, details);
}

// The grid cell of a destination coordinate in windows of `windowSize`: the
// quotient truncated toward zero. A window size of 0 or a quotient beyond the
// unsigned range has no cell.
unsigned gridCell(int destination, double windowSize)
{
    // Destination 300 with windows of 128 gives 2.34 and so cell 2. The cast to unsigned comes
    // first, so a negative destination turns into a very large coordinate instead of a negative
    // quotient.
    const double quotient = static_cast<double>(static_cast<unsigned>(destination)) / windowSize;
    // Written as a negated range test so that NaN (0 divided by 0) fails along with infinity (300
    // divided by 0). The check must stay ahead of the conversion below, which is undefined for a
    // value that unsigned cannot hold.
    if (!(quotient >= 0.0 && quotient < 4294967296.0)) {
        failInNode(IONE_INTERNAL, "");
    }
    return static_cast<unsigned>(std::trunc(quotient));
}
} // namespace

// Keeping the network as its own operator would make the node own its owner, and the socket
// accessors would no longer exchange inputs and outputs, since they do so when `op` is empty.
ImageOperatorNetworkNode::ImageOperatorNetworkNode(ImageOperatorNetwork* network, bool boundary,
                                                   std::shared_ptr<ImageOperator> op)
    : op(op.get() == network ? nullptr : std::move(op)), network(network), boundary(boundary)
{
    // The link vectors get their size here and are not resized later. The wiring calls check an
    // index against the socket counts and then use it on these vectors, so the counts must not
    // grow during the node's life.
    outputLinks.resize(getNumOutputs());
    inputLinks.resize(getNumInputs());
}

// Letting go of `outputLinks` drops this node's share of its connections. Destinations refer to
// them weakly, so their input links expire instead of dangling.
ImageOperatorNetworkNode::~ImageOperatorNetworkNode() = default;

// An expired input link covers both an input that was never linked and one whose connection has
// since been destroyed.
bool ImageOperatorNetworkNode::isComplete()
{
    if (op && !op->isComplete()) {
        return false;
    }
    for (const auto& link : outputLinks) {
        if (!link) {
            return false;
        }
    }
    for (const auto& link : inputLinks) {
        if (link.expired()) {
            return false;
        }
    }
    return true;
}

// Not the opposite of `isComplete`: a node with two inputs of which one is linked answers false to
// both questions.
bool ImageOperatorNetworkNode::isDisconnected()
{
    for (const auto& link : outputLinks) {
        if (link) {
            return false;
        }
    }
    for (const auto& link : inputLinks) {
        if (!link.expired()) {
            return false;
        }
    }
    return true;
}

// The walk starts with this node itself, so a node reaches itself. Raw pointers suffice because
// connections hold their destinations strongly and nothing is rewired during the search.
bool ImageOperatorNetworkNode::reachesDownstream(const ImageOperatorNetworkNode* target) const
{
    // Depth first along output connections. The boundary node ends every
    // path: its inputs (network outputs) lead nowhere inside the network.
    std::unordered_set<const ImageOperatorNetworkNode*> visited;
    std::vector<const ImageOperatorNetworkNode*> pending{this};
    while (!pending.empty()) {
        const ImageOperatorNetworkNode* node = pending.back();
        pending.pop_back();
        // Tested before the boundary check below, so the boundary node can be found as a target
        // even though the walk does not continue past it.
        if (node == target) {
            return true;
        }
        // `insert` reports false in `second` for a node already expanded. Without this, a graph
        // that splits and rejoins repeatedly would have its shared part walked again for each path
        // leading to it.
        if (node->boundary || !visited.insert(node).second) {
            continue;
        }
        for (const auto& connection : node->outputLinks) {
            if (!connection) {
                continue;
            }
            for (unsigned i = 0; i < connection->getNumDestinations(); ++i) {
                pending.push_back(connection->getDestination(i, nullptr).get());
            }
        }
    }
    return false;
}

// All checks come before the first change, so a throw from them leaves both nodes as they were.
// The null check has to be first because the later ones call the destination.
void ImageOperatorNetworkNode::connectOutput(unsigned outputIndex,
                                             const std::shared_ptr<ImageOperatorNetworkNode>& destination,
                                             unsigned inputIndex)
{
    if (!destination) {
        failNullInNode("ProcessingEngine::ImageOperatorNetworkNode::connectOutput");
    }
    if (outputIndex >= getNumOutputs()) {
        failInNode(IONE_INVALID_PARAMETERS, kNodeNoOutput);
    }
    if (inputIndex >= destination->getNumInputs()) {
        failInNode(IONE_INVALID_PARAMETERS, kNodeNoInput);
    }
    const std::shared_ptr<DataTypeDescriptor> outputType = getOutputDescriptor(outputIndex);
    const std::shared_ptr<DataTypeDescriptor> inputType = destination->getInputDescriptor(inputIndex);
    // An output without descriptor has no type to accept the input's.
    if (!outputType || !outputType->isCompatible(inputType.get())) {
        failInNode(IONE_INCOMPATIBLE_SOCKETS, (outputType ? outputType->getName(1) : std::string("(none)")) + " and " +
                                                  inputType->getName(1) + " are incompatible");
    }
    if (!destination->inputLinks[inputIndex].expired()) {
        // No blank between the number and "is": the text has always read so.
        failInNode(IONE_SOCKET_IN_USE, " Input socket " + std::to_string(inputIndex) + "is already in use");
    }
    // The boundary node's outputs and inputs are the two sides of the
    // network, so only a wire from the boundary to itself closes a loop
    // through it.
    if (destination.get() == this || (!boundary && destination->reachesDownstream(this))) {
        failInNode(IONE_INVALID_PARAMETERS, "Cannot connect these sockets because the connection would create a cycle "
                                            "in the operator network");
    }

    // The destination's input is linked by index, so that one output can
    // feed several inputs of the same node.
    std::shared_ptr<ImageOperatorNetworkConnection>& link = outputLinks[outputIndex];
    // An output has one connection however many inputs it feeds: the second and later destinations
    // join the existing one and share the image it carries.
    if (link) {
        link->addDestination(destination, inputIndex);
        destination->inputLinks[inputIndex] = link;
    } else {
        // The local pointer keeps the new connection alive while the weak input link is set; the
        // output slot then takes over ownership. `sharedFromThis` requires that this node is
        // already held by a shared pointer. If the allocation throws, neither side has been
        // touched.
        auto connection =
            std::make_shared<ImageOperatorNetworkConnection>(sharedFromThis(), outputIndex, destination, inputIndex);
        destination->inputLinks[inputIndex] = connection;
        link = std::move(connection);
    }
}

void ImageOperatorNetworkNode::disconnectOutput(unsigned outputIndex,
                                                const std::shared_ptr<ImageOperatorNetworkNode>& destination,
                                                unsigned inputIndex)
{
    if (!destination) {
        failNullInNode("ProcessingEngine::ImageOperatorNetworkNode::disconnectOutput");
    }
    if (outputIndex >= getNumOutputs()) {
        failInNode(IONE_INVALID_PARAMETERS, kNodeNoOutput);
    }
    if (inputIndex >= destination->getNumInputs()) {
        failInNode(IONE_INVALID_PARAMETERS, kNodeNoInput);
    }
    // Held here: removing the destination may drop the last owners of the
    // connection and of either node.
    const auto self = sharedFromThis();
    // A copy, not a reference to the slot, because the slot may be reset at the end while the
    // connection is still in use.
    const std::shared_ptr<ImageOperatorNetworkConnection> connection = outputLinks[outputIndex];
    if (!connection) {
        return;
    }
    // The exact pair of node and input index must be found before anything is cleared. Otherwise a
    // call naming the wrong output would cut an input that is fed by some other connection.
    bool found = false;
    for (unsigned i = 0; i < connection->getNumDestinations() && !found; ++i) {
        unsigned index = 0;
        // The left side runs first and writes `index`, which the right side then compares.
        // Matching the node alone would not do, since one output may feed several inputs of the
        // same node.
        found = connection->getDestination(i, &index) == destination && index == inputIndex;
    }
    if (!found) {
        return;
    }
    destination->inputLinks[inputIndex].reset();
    connection->removeDestination(destination, inputIndex);
    // An empty connection left in the slot would still count as a link in `isComplete` and
    // `isDisconnected`, and would give `disconnectAll` no destination to remove.
    if (connection->getNumDestinations() == 0) {
        outputLinks[outputIndex].reset();
    }
}

namespace
{
// The input index that the first destination entry naming `node` uses.
bool findInputIndex(const ImageOperatorNetworkConnection& connection, const ImageOperatorNetworkNode* node,
                    unsigned* inputIndex)
{
    // The index is written for each entry looked at, matching or not, so it means something only
    // when the result is true. For a connection that feeds inputs 0 and 2 of a node, added in that
    // order, the answer is 0.
    for (unsigned i = 0; i < connection.getNumDestinations(); ++i) {
        if (connection.getDestination(i, inputIndex).get() == node) {
            return true;
        }
    }
    return false;
}
} // namespace

// Sets this node's side only: the connection must already list the node as a destination, and its
// list is not changed. `connectOutput` sets the link by index instead, which stays exact when one
// connection feeds several inputs here.
void ImageOperatorNetworkNode::connectInput(const std::shared_ptr<ImageOperatorNetworkConnection>& connection)
{
    if (!connection) {
        failNullInNode("ProcessingEngine::ImageOperatorNetworkNode::connectInput");
    }
    unsigned inputIndex = 0;
    if (!findInputIndex(*connection, this, &inputIndex)) {
        failInNode(IONE_INTERNAL,
                   "Internal data corruption in ProcessingEngine::ImageOperatorNetworkNode::connectInput");
    }
    // The index comes from the connection's entry and not from the caller, so it is checked before
    // it addresses a link.
    if (inputIndex >= inputLinks.size()) {
        failInNode(IONE_INVALID_PARAMETERS, kNodeNoInput);
    }
    inputLinks[inputIndex] = connection;
}

// Handing the work to the source keeps the type, use and cycle checks in one place and lets the
// owner of the connection update both ends.
void ImageOperatorNetworkNode::connectInput(const std::shared_ptr<ImageOperatorNetworkNode>& source,
                                            unsigned outputIndex, unsigned inputIndex)
{
    if (!source) {
        failNullInNode("ProcessingEngine::ImageOperatorNetworkNode::connectInput");
    }
    source->connectOutput(outputIndex, sharedFromThis(), inputIndex);
}

// Clears the weak link only; the connection keeps its destination entry for this node. The
// overload that takes a source node removes both.
void ImageOperatorNetworkNode::disconnectInput(const std::shared_ptr<ImageOperatorNetworkConnection>& connection)
{
    if (!connection) {
        failNullInNode("ProcessingEngine::ImageOperatorNetworkNode::disconnectInput");
    }
    unsigned inputIndex = 0;
    if (!findInputIndex(*connection, this, &inputIndex)) {
        failInNode(IONE_INTERNAL,
                   "Internal data corruption in ProcessingEngine::ImageOperatorNetworkNode::disconnectInput");
    }
    if (inputIndex >= inputLinks.size()) {
        failInNode(IONE_INVALID_PARAMETERS, kNodeNoInput);
    }
    inputLinks[inputIndex].reset();
}

void ImageOperatorNetworkNode::disconnectInput(const std::shared_ptr<ImageOperatorNetworkNode>& source,
                                               unsigned outputIndex, unsigned inputIndex)
{
    if (!source) {
        failNullInNode("ProcessingEngine::ImageOperatorNetworkNode::disconnectInput");
    }
    source->disconnectOutput(outputIndex, sharedFromThis(), inputIndex);
}

void ImageOperatorNetworkNode::disconnectAll()
{
    // Connections upstream may hold the last strong references to this node, so unlinking the
    // inputs could otherwise destroy it in the middle of the loop.
    const auto self = sharedFromThis();
    for (unsigned o = 0; o < outputLinks.size(); ++o) {
        // Each turn removes destination 0, so an output with three destinations takes three turns.
        // The loop ends because `disconnectOutput` resets the slot once the last destination is
        // gone.
        while (const std::shared_ptr<ImageOperatorNetworkConnection> connection = outputLinks[o]) {
            unsigned inputIndex = 0;
            const auto destination = connection->getDestination(0, &inputIndex);
            disconnectOutput(o, destination, inputIndex);
        }
    }
    for (unsigned k = 0; k < inputLinks.size(); ++k) {
        // A link may be empty here because it was never made or because the loop above has just
        // removed it, as with a boundary output wired to a boundary input.
        if (const auto connection = inputLinks[k].lock()) {
            unsigned outputIndex = 0;
            // Building the pointer from the weak one throws when the source is gone, where `lock`
            // would give null and the next line would call through it.
            const std::shared_ptr<ImageOperatorNetworkNode> source(connection->getSource(&outputIndex));
            source->disconnectOutput(outputIndex, self, k);
        }
    }
}

std::shared_ptr<ImageOperator> ImageOperatorNetworkNode::getOperator()
{
    return op;
}

std::shared_ptr<const ImageOperator> ImageOperatorNetworkNode::getOperator() const
{
    return op;
}

// Without an operator the node answers for the network seen from inside:
// input asks become output asks and the counts are exchanged.

void ImageOperatorNetworkNode::getNumSockets(int* numInputs, int* numOutputs) const
{
    if (op) {
        op->getNumSockets(numInputs, numOutputs);
    } else {
        // The two arguments are passed in swapped order: for a network with 2 inputs and 1 output,
        // the boundary node reports 1 input and 2 outputs.
        network->getNumSockets(numOutputs, numInputs);
    }
}

unsigned ImageOperatorNetworkNode::getNumInputs() const
{
    return op ? op->getNumInputs() : network->getNumOutputs();
}

unsigned ImageOperatorNetworkNode::getNumOutputs() const
{
    return op ? op->getNumOutputs() : network->getNumInputs();
}

std::shared_ptr<DataTypeDescriptor> ImageOperatorNetworkNode::getInputDescriptor(const char* name) const
{
    return op ? op->getInputDescriptor(name) : network->getOutputDescriptor(name);
}

std::shared_ptr<DataTypeDescriptor> ImageOperatorNetworkNode::getInputDescriptor(unsigned index) const
{
    return op ? op->getInputDescriptor(index) : network->getOutputDescriptor(index);
}

const std::string& ImageOperatorNetworkNode::getInputName(unsigned index) const
{
    return op ? op->getInputName(index) : network->getOutputName(index);
}

std::shared_ptr<DataTypeDescriptor> ImageOperatorNetworkNode::getOutputDescriptor(const char* name) const
{
    return op ? op->getOutputDescriptor(name) : network->getInputDescriptor(name);
}

std::shared_ptr<DataTypeDescriptor> ImageOperatorNetworkNode::getOutputDescriptor(unsigned index) const
{
    return op ? op->getOutputDescriptor(index) : network->getInputDescriptor(index);
}

const std::string& ImageOperatorNetworkNode::getOutputName(unsigned index) const
{
    return op ? op->getOutputName(index) : network->getInputName(index);
}

// The caller receives a share in the connection, so it stays alive while in use even if the link
// is removed meanwhile.
std::shared_ptr<ImageOperatorNetworkConnection> ImageOperatorNetworkNode::getInputConnection(unsigned inputIndex) const
{
    if (inputIndex >= inputLinks.size()) {
        failInNode(IONE_INVALID_PARAMETERS, kNodeNoInput);
    }
    return inputLinks[inputIndex].lock();
}

std::shared_ptr<ImageOperatorNetworkConnection>
ImageOperatorNetworkNode::getOutputConnection(unsigned outputIndex) const
{
    if (outputIndex >= outputLinks.size()) {
        failInNode(IONE_INVALID_PARAMETERS, kNodeNoOutput);
    }
    return outputLinks[outputIndex];
}

void ImageOperatorNetworkNode::beginProgressiveProcess(Image* reference, unsigned imageWidth, unsigned imageHeight,
                                                       PixelFormat pixelFormat, PixelElementType elementType,
                                                       int windowX, int windowY, int newWindowWidth,
                                                       int newWindowHeight)
{
    // A node that feeds two consumers is reached once through each of them; the second call must
    // not open the operator's run again.
    if (begun) {
        return;
    }
    // Stands outside the `try` block: if the operator itself refuses the run, no input has been
    // prepared yet and there is nothing to undo.
    if (op) {
        op->beginProgressiveProcess(reference, imageWidth, imageHeight, pixelFormat, elementType, windowX, windowY,
                                    newWindowWidth, newWindowHeight);
    }
    // Kept as doubles for the division in `gridCell`, and taken through unsigned just as the
    // destination coordinate is there.
    windowWidth = static_cast<double>(static_cast<unsigned>(newWindowWidth));
    windowHeight = static_cast<double>(static_cast<unsigned>(newWindowHeight));
    try {
        for (const auto& link : inputLinks) {
            if (const auto connection = link.lock()) {
                connection->prepareBuffer(reference, imageWidth, imageHeight, pixelFormat, elementType, windowX,
                                          windowY, newWindowWidth, newWindowHeight);
            }
        }
    } catch (...) {
        // A run that cannot open leaves nothing open: the inputs prepared so
        // far give their images back and end their sources.
        for (const auto& link : inputLinks) {
            // Goes over all inputs, not just those reached before the failure, because releasing
            // an unprepared connection does nothing.
            if (const auto connection = link.lock()) {
                connection->releaseBuffer();
            }
        }
        if (op) {
            op->endProgressiveProcess();
        }
        // The undoing has to happen in this handler, since `begun` is still false and
        // `endProgressiveProcess` would return at once. Passing the error on lets the consumers
        // downstream undo their own part.
        throw;
    }
    begun = true;
}

void ImageOperatorNetworkNode::endProgressiveProcess()
{
    if (!begun) {
        return;
    }
    // Inputs are released before the operator is told, and releasing ends the sources upstream. A
    // source shared by several consumers ends on the first call and ignores the others, as its
    // `begun` is then false.
    for (const auto& link : inputLinks) {
        if (const auto connection = link.lock()) {
            connection->releaseBuffer();
        }
    }
    if (op) {
        op->endProgressiveProcess();
    }
    begun = false;
}

// There is no guard against repeated visits: a node reached along two paths passes the same cell
// on twice, and the second time stores the same values.
void ImageOperatorNetworkNode::setWindowTile(unsigned column, unsigned row)
{
    if (!begun) {
        return;
    }
    for (const auto& link : inputLinks) {
        if (const auto connection = link.lock()) {
            connection->setWindowTile(column, row);
        }
    }
}

// Touches just the connections directly feeding this node and does not travel upstream, unlike
// `setWindowTile`.
void ImageOperatorNetworkNode::resetInputConnections(bool release)
{
    for (const auto& link : inputLinks) {
        if (const auto connection = link.lock()) {
            connection->resetConsumption(release);
        }
    }
}

// Only the boundary branch opens a new pass. Calling this on an operator node again within one
// pass returns without running its operator.
void ImageOperatorNetworkNode::evaluateWindow(int sourceX, int sourceY, int width, int height, int destX, int destY)
{
    if (boundary) {
        evaluateBoundary(sourceX, sourceY, width, height, destX, destY);
    } else {
        evaluateOperator(sourceX, sourceY, width, height, destX, destY);
    }
}

void ImageOperatorNetworkNode::evaluateBoundary(int sourceX, int sourceY, int width, int height, int destX, int destY)
{
    // A new window: every node may run once more, and every intermediate
    // image counts its readers afresh.
    network->startEvaluationPass();
    // The cell is set before any source runs, because a connection reports it to its buffer
    // manager once its last destination has consumed the image. Outside a run there is no window
    // size to divide by, so the step is left out.
    if (begun) {
        const unsigned column = gridCell(destX, windowWidth);
        const unsigned row = gridCell(destY, windowHeight);
        setWindowTile(column, row);
    }
    // Two network outputs may be fed by the same node. It is then asked twice with the same
    // rectangle, and the second request returns at once.
    for (unsigned j = 0; j < inputLinks.size(); ++j) {
        const auto connection = inputLinks[j].lock();
        if (!connection) {
            failInNode(IONE_INTERNAL, kMissingImage);
        }
        const std::shared_ptr<ImageOperatorNetworkNode> source(connection->getSource(nullptr));
        source->evaluateWindow(sourceX, sourceY, width, height, destX, destY);
    }
}

void ImageOperatorNetworkNode::evaluateOperator(int sourceX, int sourceY, int width, int height, int destX, int destY)
{
    // A node reached along several paths runs once per window; its outputs
    // then hold the window for every reader.
    if (evaluatedPass == network->getEvaluationPass()) {
        return;
    }
    // Recorded before the inputs are pulled and before the operator runs. If anything below
    // throws, the node counts as visited and runs again only in a later pass.
    evaluatedPass = network->getEvaluationPass();

    const unsigned numInputs = static_cast<unsigned>(inputLinks.size());
    const unsigned numOutputs = static_cast<unsigned>(outputLinks.size());
    // Holds the connections for the whole call, so they are still alive for the raw image pointers
    // taken from them and for `consume` at the end.
    ImOpSocketArray<std::shared_ptr<ImageOperatorNetworkConnection>> inputConnections(numInputs);
    ImOpSocketArray<Image*> inputs(numInputs);
    ImOpSocketArray<Image*> outputs(numOutputs);
    for (unsigned i = 0; i < numInputs; ++i) {
        inputConnections[i] = inputLinks[i].lock();
        if (!inputConnections[i]) {
            failInNode(IONE_INTERNAL, kMissingImage);
        }
        const std::shared_ptr<ImageOperatorNetworkNode> source(inputConnections[i]->getSource(nullptr));
        ImOpTIDInputWindow window;
        // A network input carries the caller's image and is never evaluated.
        if (!source->boundary && op->getTiledImageDriver()->getFixedInputWindow(i, &window)) {
            // The source is asked for exactly the rectangle of this window. A border would make
            // the operator read beyond it, for instance at sourceX - 1, where this request
            // produces no pixels.
            if (window.left != 0 || window.right != 0 || window.top != 0 || window.bottom != 0) {
                failInNode(IONE_INTERNAL, "");
            }
            // The producer writes the rectangle this node reads, addressed in
            // source coordinates.
            source->evaluateWindow(sourceX, sourceY, width, height, sourceX, sourceY);
        }
        // Reached for pulled and unpulled inputs alike. A network input, or one without a fixed
        // window, hands over whatever image its connection currently holds.
        inputs[i] = inputConnections[i]->getCurrentImage();
        if (!inputs[i]) {
            failInNode(IONE_INTERNAL, kMissingImage);
        }
    }
    for (unsigned j = 0; j < numOutputs; ++j) {
        const std::shared_ptr<ImageOperatorNetworkConnection>& connection = outputLinks[j];
        // An output without a connection has no image to write into, so an operator with two
        // outputs cannot run while just one of them is linked.
        outputs[j] = connection ? connection->getCurrentImage() : nullptr;
        if (!outputs[j]) {
            failInNode(IONE_INTERNAL, kMissingImage);
        }
    }
    op->processWindowChecked(sourceX, sourceY, width, height, destX, destY, inputs.data(), outputs.data());
    // Consumption is reported after the operator has finished reading, because the last report
    // marks the cell of the intermediate image as done. A connection feeding two inputs of this
    // node appears twice here and is counted twice, matching its two destination entries.
    for (unsigned i = 0; i < numInputs; ++i) {
        inputConnections[i]->consume();
    }
}
} // namespace ProcessingEngine
