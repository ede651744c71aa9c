/*
 * Runs a graph of image operators as if it were a single operator and lets callers edit the links
 * of that graph. The network's own sockets belong to a boundary node without an operator: a
 * network input is one of that node's outputs and a network output one of its inputs, so each link
 * is a plain node-to-node connection. Edits that name operators resolve their sockets to indices,
 * find or make the nodes, and end in the node form, which stamps wiringChanged. Evaluation hangs
 * the caller's images on the boundary connections, asks the boundary node for the window and takes
 * the images off again. Several operators need an open progressive run, while a lone operator is
 * called directly.
 */
#include "engine/operators/ImageOperatorNetwork.h"

#include "engine/operators/ImOpTIDWindowWalk.h"
#include "engine/operators/ImageOperatorNetworkConnection.h"
#include "engine/operators/ImageOperatorNetworkException.h"
#include "engine/operators/ImageOperatorNetworkNode.h"
#include "foundation/Image.h"
#include "foundation/MipMappedImage.h"
#include "foundation/ModificationClock.h"
#include "foundation/TiledImage.h"

#include <algorithm>
#include <string>
#include <utility>

namespace ProcessingEngine
{
namespace
{
// These names are used only in null-pointer messages, to tell the caller which edit refused the
// pointer.
const char* const kConnectToInputSocket = "ProcessingEngine::ImageOperatorNetwork::connectToInputSocket";
const char* const kConnectToOutputSocket = "ProcessingEngine::ImageOperatorNetwork::connectToOutputSocket";
const char* const kConnect = "ProcessingEngine::ImageOperatorNetwork::connect";
const char* const kDisconnectFromInputSocket = "ProcessingEngine::ImageOperatorNetwork::disconnectFromInputSocket";
const char* const kDisconnectFromOutputSocket = "ProcessingEngine::ImageOperatorNetwork::disconnectFromOutputSocket";
const char* const kDisconnect = "ProcessingEngine::ImageOperatorNetwork::disconnect";

// The network's own sockets and an operator's sockets have separate texts, so a refused edit shows
// which of its two ends was wrong.
const char* const kNoNetworkInput = "Attempted to use a non-existant operator network input socket";
const char* const kNoNetworkOutput = "Attempted to use a non-existant operator network output socket";
const char* const kNoInput = "Attempted to use a non-existant operator input socket";
const char* const kNoOutput = "Attempted to use a non-existant operator output socket";
const char* const kNoNetworkOutputToDisconnect =
    "Attempted to disconnect a non-existant operator network output socket";
const char* const kNoOutputToDisconnect = "Attempted to disconnect a non-existant operator output socket";
const char* const kNotPart = "The operator is not part of the operator network";
const char* const kIncomplete = "Cannot use an incomplete operator network";

// Null pointers are reported as a plain Exception with ET_NULL_POINTER, whereas bad sockets and
// states go through fail and carry a network code.
[[noreturn]] void failNull(const char* operation)
{
    throw Exception(ET_NULL_POINTER, std::string("A NULL pointer was passed to") + operation);
}

[[noreturn]] void fail(int code, const std::string& details)
{
    throw ImageOperatorNetworkException(code, details);
}

// Used by the node forms, which get their pointers straight from the caller. The operator forms
// test theirs in resolvedSockets instead.
template <class T>
void requirePointer(const std::shared_ptr<T>& pointer, const char* operation)
{
    if (!pointer) {
        failNull(operation);
    }
}

// Tells which of an operator's two socket lists a name or index refers to. For a network it means
// the sockets as its users see them, not the mirrored ones of the boundary node.
enum class Side
{
    Input,
    Output
};

// A socket given by name or by index, as an index: -1 for an unknown name
// becomes the largest unsigned value and fails the range test below.
unsigned socketIndex(const ImageOperator& op, Side side, const char* name)
{
    return static_cast<unsigned>(side == Side::Input ? op.getInputIndex(name) : op.getOutputIndex(name));
}

// An index passes through unchanged. The overload exists so that checkedSocket can make the same
// call for names and indices; the range is tested there.
unsigned socketIndex(const ImageOperator&, Side, unsigned index)
{
    return index;
}

// Valid indices run from 0 to the count minus 1. With two inputs, 0 and 1 pass and 2 is refused;
// an unknown name arrives as 4294967295 for a 32-bit unsigned and is refused by the same
// comparison.
template <class Socket>
unsigned checkedSocket(const ImageOperator& op, Side side, Socket socket, const char* missing)
{
    const unsigned index = socketIndex(op, side, socket);
    if (index >= (side == Side::Input ? op.getNumInputs() : op.getNumOutputs())) {
        fail(IONE_INVALID_PARAMETERS, missing);
    }
    return index;
}

// One family of name-or-index overloads: the edit's name for a null pointer,
// the sides of its two sockets and the texts for an unknown one.
struct SocketFamily
{
    const char* operation;
    Side firstSide;
    const char* noFirst;
    Side secondSide;
    const char* noSecond;
};

// Both sides are inputs because a network input feeds an operator input, and each is looked up
// among its own operator's inputs. Output links are paired the same way.
const SocketFamily kInputLink{kConnectToInputSocket, Side::Input, kNoNetworkInput, Side::Input, kNoInput};
const SocketFamily kOutputLink{kConnectToOutputSocket, Side::Output, kNoNetworkOutput, Side::Output, kNoOutput};
// Between two operators the data goes from an output to an input, so the two sides differ here and
// the order of the arguments matters.
const SocketFamily kOperatorLink{kConnect, Side::Output, kNoOutput, Side::Input, kNoInput};
const SocketFamily kInputUnlink{kDisconnectFromInputSocket, Side::Input, kNoNetworkInput, Side::Input, kNoInput};
const SocketFamily kOutputUnlink{kDisconnectFromOutputSocket, Side::Output, kNoNetworkOutputToDisconnect, Side::Output,
                                 kNoOutputToDisconnect};
const SocketFamily kOperatorUnlink{kDisconnect, Side::Output, kNoOutput, Side::Input, kNoInput};

// Every name-or-index overload comes down to one edit on socket indices: both
// pointers are checked first, then the first socket, then the second (the
// braced list keeps that order), each refused with its family's text.
template <class FirstSocket, class SecondSocket>
std::pair<unsigned, unsigned> resolvedSockets(const SocketFamily& family, const ImageOperator* first,
                                              FirstSocket firstSocket, const ImageOperator* second,
                                              SecondSocket secondSocket)
{
    // For links to the network's sockets the first pointer is the network itself, so only the
    // operator can be null there. Between two operators either one can be.
    if (!first || !second) {
        failNull(family.operation);
    }
    return {checkedSocket(*first, family.firstSide, firstSocket, family.noFirst),
            checkedSocket(*second, family.secondSide, secondSocket, family.noSecond)};
}

// Called from the constructor's initializer list, where the base class already needs the socket
// counts. A check in the constructor's body would come after the pointer had been used.
const ImageOperator& wrappedOperator(const std::shared_ptr<ImageOperator>& op)
{
    requirePointer(op, "ProcessingEngine::ImageOperatorNetwork::ImageOperatorNetwork");
    return *op;
}

// The callbacks get copies of the image arrays; a null array stays empty.
template <class T>
void copyImages(ImOpSocketArray<Image*>& copy, T* const* images)
{
    // The array must hold at least as many entries as the copy. Pointers are converted one by one
    // because an array of MipMappedImage pointers cannot be passed as an array of Image pointers.
    if (images) {
        for (unsigned i = 0; i < copy.size(); ++i) {
            copy[i] = images[i];
        }
    }
}

// A null array passes only when no images are expected. A null entry counts as not tiled, since
// the cast of a null pointer gives null.
template <class T>
bool allTiled(T* const* images, unsigned count)
{
    if (!images) {
        return count == 0;
    }
    for (unsigned i = 0; i < count; ++i) {
        if (!dynamic_cast<TiledImage*>(images[i])) {
            return false;
        }
    }
    return true;
}
} // namespace

// Wraps one operator: the network gets as many sockets as the operator has, and socket i of the
// network is linked to socket i of the operator. The base class gets no callbacks and no
// tiled-image driver.
ImageOperatorNetwork::ImageOperatorNetwork(std::shared_ptr<ImageOperator> op)
    : ImageOperator(wrappedOperator(op).getNumInputs(), wrappedOperator(op).getNumOutputs(), nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, nullptr)
{
    // Must exist before the first link, because each link to a network socket has this node at one
    // end. It is made without an operator, which keeps it out of operatorNodes.
    boundaryNode = std::make_shared<ImageOperatorNetworkNode>(this, true, nullptr);
    try {
        for (unsigned i = 0; i < op->getNumInputs(); ++i) {
            setSocketType(1, i, op->getInputDescriptor(i), op->getInputName(i).c_str());
            connectToInputSocket(i, op, i);
        }
        for (unsigned j = 0; j < op->getNumOutputs(); ++j) {
            setSocketType(2, j, op->getOutputDescriptor(j), op->getOutputName(j).c_str());
            connectToOutputSocket(j, op, j);
        }
    } catch (...) {
        // The links made so far form a loop of owners through the boundary
        // node; no destructor will break it.
        boundaryNode->disconnectAll();
        throw;
    }
}

// The links are cut before the pointers are dropped, because nodes and connections own each other
// in a loop through the boundary node. Releasing the pointers alone would leave that loop alive.
ImageOperatorNetwork::~ImageOperatorNetwork()
{
    boundaryNode->disconnectAll();
    boundaryNode.reset();
    operatorNodes.clear();
}

// Gives the newest of the network's own stamp, the last wiring edit and the stamps of its
// operators. With 5, 9 and 7 the result is 9. An operator changed directly shows up here without
// telling the network, and removing the newest operator still counts as a change because the edit
// takes a fresh tick.
std::uint64_t ImageOperatorNetwork::getLastChange() const
{
    std::uint64_t latest = std::max(ImageOperator::getLastChange(), wiringChanged);
    for (const auto& entry : operatorNodes)
        if (const auto op = entry.second->getOperator())
            latest = std::max(latest, op->getLastChange());
    return latest;
}

bool ImageOperatorNetwork::isComplete()
{
    return boundaryNode->isComplete();
}

// Accepts whatever it is given, null included, without looking at the image. Whether an image
// suits an operator is left to the processing calls.
bool ImageOperatorNetwork::canUseImage(Image*)
{
    return true;
}

// ---- Wiring helpers

std::shared_ptr<ImageOperatorNetworkNode> ImageOperatorNetwork::nodeOf(const std::shared_ptr<ImageOperator>& op,
                                                                       std::vector<const ImageOperator*>* made)
{
    // The network as its own member would forward or pull into itself.
    if (op.get() == this) {
        fail(IONE_INVALID_PARAMETERS, "An operator network cannot be one of its own operators");
    }
    // Nodes are keyed by the operator's address, so an operator has one node however many links it
    // gets. A node found here is not added to made, so undoing a refused edit cannot drop an
    // earlier member.
    const auto found = operatorNodes.find(op.get());
    if (found != operatorNodes.end()) {
        return found->second;
    }
    auto node = std::make_shared<ImageOperatorNetworkNode>(this, false, op);
    // The node enters the map before it has a link, so the caller must either link it or erase it
    // again through made.
    operatorNodes.emplace(op.get(), node);
    made->push_back(op.get());
    return node;
}

// For edits that make sense only on members: where nodeOf would make a node, this refuses the
// operator.
std::shared_ptr<ImageOperatorNetworkNode>
ImageOperatorNetwork::existingNodeOf(const std::shared_ptr<ImageOperator>& op) const
{
    const auto node = findNode(op);
    if (!node) {
        fail(IONE_INVALID_PARAMETERS, kNotPart);
    }
    return node;
}

std::shared_ptr<ImageOperatorNetworkNode> ImageOperatorNetwork::findNode(const std::shared_ptr<ImageOperator>& op) const
{
    const auto found = operatorNodes.find(op.get());
    return found == operatorNodes.end() ? nullptr : found->second;
}

// An operator that already has an entry keeps it, because emplace does not replace. The boundary
// node has no operator and is passed over.
void ImageOperatorNetwork::enterNode(const std::shared_ptr<ImageOperatorNetworkNode>& node)
{
    if (const auto op = node->getOperator()) {
        operatorNodes.emplace(op.get(), node);
    }
}

// An operator belongs to the network as long as its node has a link.
void ImageOperatorNetwork::removeIfDisconnected(const std::shared_ptr<ImageOperatorNetworkNode>& node)
{
    const auto op = node->getOperator();
    if (!op || !node->isDisconnected()) {
        return;
    }
    const auto found = operatorNodes.find(op.get());
    // The node is compared as well as the key, so that another node for the same operator cannot
    // push the registered one out of the map.
    if (found != operatorNodes.end() && found->second == node) {
        operatorNodes.erase(found);
    }
}

// Runs a linking edit and takes the nodes in made out of the map again if it is refused. An
// unlinked leftover would change how the network runs, because evaluation chooses the direct call
// to a lone operator by the size of operatorNodes.
template <class Core>
void ImageOperatorNetwork::runCore(const std::vector<const ImageOperator*>& made, Core&& core)
{
    try {
        core();
    } catch (const Exception& failure) {
        for (const ImageOperator* op : made) {
            operatorNodes.erase(op);
        }
        // The caller of an operator form sees a plain exception: the network
        // code is not carried over.
        throw Exception(failure);
    }
}

// Expects a non-null operator and indices already in range; resolvedSockets sees to both in the
// overloads that end here.
void ImageOperatorNetwork::linkInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op,
                                           unsigned operatorInput)
{
    std::vector<const ImageOperator*> made;
    const auto node = nodeOf(op, &made);
    runCore(made, [&] { connectToInputSocket(networkInput, node, operatorInput); });
}

void ImageOperatorNetwork::linkOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op,
                                            unsigned operatorOutput)
{
    std::vector<const ImageOperator*> made;
    const auto node = nodeOf(op, &made);
    runCore(made, [&] { connectToOutputSocket(networkOutput, node, operatorOutput); });
}

void ImageOperatorNetwork::linkOperators(const std::shared_ptr<ImageOperator>& source, unsigned output,
                                         const std::shared_ptr<ImageOperator>& destination, unsigned input)
{
    std::vector<const ImageOperator*> made;
    const auto sourceNode = nodeOf(source, &made);
    // Shares made with the source, so a refused link removes both new nodes. If source and
    // destination are the same new operator, this call finds the node just made and made lists it
    // once.
    const auto destinationNode = nodeOf(destination, &made);
    runCore(made, [&] { connect(sourceNode, output, destinationNode, input); });
}

void ImageOperatorNetwork::unlinkInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op,
                                             unsigned operatorInput)
{
    // A node made for an operator that is not part of the network ends up
    // unlinked and leaves the map again.
    std::vector<const ImageOperator*> made;
    const auto node = nodeOf(op, &made);
    try {
        disconnectFromInputSocket(networkInput, node, operatorInput);
    } catch (...) {
        // Takes out only a node made for this call. An operator that was a member before stays one
        // when the edit is refused.
        for (const ImageOperator* madeOp : made) {
            operatorNodes.erase(madeOp);
        }
        // Rethrown as it came, with its network code, unlike the failures that pass through
        // runCore.
        throw;
    }
    removeIfDisconnected(node);
}

void ImageOperatorNetwork::unlinkOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op,
                                              unsigned operatorOutput)
{
    // An operator outside the network is refused here with the text for non-members, while
    // unlinkInputSocket lets the disconnect itself decide.
    const auto node = existingNodeOf(op);
    disconnectFromOutputSocket(networkOutput, node, operatorOutput);
}

void ImageOperatorNetwork::unlinkOperators(const std::shared_ptr<ImageOperator>& source, unsigned output,
                                           const std::shared_ptr<ImageOperator>& destination, unsigned input)
{
    // Both nodes are looked up before anything is cut, so an unknown destination leaves the links
    // as they were.
    const auto sourceNode = existingNodeOf(source);
    const auto destinationNode = existingNodeOf(destination);
    disconnect(sourceNode, output, destinationNode, input);
}

// ---- connectToInputSocket

void ImageOperatorNetwork::connectToInputSocket(unsigned networkInput,
                                                const std::shared_ptr<ImageOperatorNetworkNode>& node,
                                                unsigned nodeInput)
{
    // Counted before the checks: a refused edit at worst costs a run.
    wiringChanged = ModificationClock::tick();
    requirePointer(node, kConnectToInputSocket);
    // The network input is an output of the boundary node, which is the source of this link; the
    // given node is its destination.
    node->connectInput(boundaryNode, networkInput, nodeInput);
    // Entered only once the link stands, so a refused edit adds nothing to the map. When an
    // operator form made the node, it is already there and this changes nothing.
    enterNode(node);
}

void ImageOperatorNetwork::connectToInputSocket(const char* networkInput, const std::shared_ptr<ImageOperator>& op,
                                                const char* operatorInput)
{
    // A null operator or an unknown socket is refused here, before a node is made and before
    // wiringChanged is stamped. The other operator forms of the linking edits follow the same
    // order.
    const auto [i, k] = resolvedSockets(kInputLink, this, networkInput, op.get(), operatorInput);
    linkInputSocket(i, op, k);
}

void ImageOperatorNetwork::connectToInputSocket(const char* networkInput, const std::shared_ptr<ImageOperator>& op,
                                                unsigned operatorInput)
{
    const auto [i, k] = resolvedSockets(kInputLink, this, networkInput, op.get(), operatorInput);
    linkInputSocket(i, op, k);
}

void ImageOperatorNetwork::connectToInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op,
                                                const char* operatorInput)
{
    const auto [i, k] = resolvedSockets(kInputLink, this, networkInput, op.get(), operatorInput);
    linkInputSocket(i, op, k);
}

void ImageOperatorNetwork::connectToInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op,
                                                unsigned operatorInput)
{
    const auto [i, k] = resolvedSockets(kInputLink, this, networkInput, op.get(), operatorInput);
    linkInputSocket(i, op, k);
}

// ---- connectToOutputSocket

void ImageOperatorNetwork::connectToOutputSocket(unsigned networkOutput,
                                                 const std::shared_ptr<ImageOperatorNetworkNode>& node,
                                                 unsigned nodeOutput)
{
    wiringChanged = ModificationClock::tick();
    requirePointer(node, kConnectToOutputSocket);
    // The direction is the reverse of an input link: the given node is the source, and the
    // boundary node receives the result on the input numbered like the network output.
    node->connectOutput(nodeOutput, boundaryNode, networkOutput);
    enterNode(node);
}

void ImageOperatorNetwork::connectToOutputSocket(const char* networkOutput, const std::shared_ptr<ImageOperator>& op,
                                                 const char* operatorOutput)
{
    const auto [j, k] = resolvedSockets(kOutputLink, this, networkOutput, op.get(), operatorOutput);
    linkOutputSocket(j, op, k);
}

void ImageOperatorNetwork::connectToOutputSocket(const char* networkOutput, const std::shared_ptr<ImageOperator>& op,
                                                 unsigned operatorOutput)
{
    const auto [j, k] = resolvedSockets(kOutputLink, this, networkOutput, op.get(), operatorOutput);
    linkOutputSocket(j, op, k);
}

void ImageOperatorNetwork::connectToOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op,
                                                 const char* operatorOutput)
{
    const auto [j, k] = resolvedSockets(kOutputLink, this, networkOutput, op.get(), operatorOutput);
    linkOutputSocket(j, op, k);
}

void ImageOperatorNetwork::connectToOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op,
                                                 unsigned operatorOutput)
{
    const auto [j, k] = resolvedSockets(kOutputLink, this, networkOutput, op.get(), operatorOutput);
    linkOutputSocket(j, op, k);
}

// ---- connect

void ImageOperatorNetwork::connect(const std::shared_ptr<ImageOperatorNetworkNode>& source, unsigned output,
                                   const std::shared_ptr<ImageOperatorNetworkNode>& destination, unsigned input)
{
    wiringChanged = ModificationClock::tick();
    requirePointer(source, kConnect);
    requirePointer(destination, kConnect);
    // The indices are passed on unchecked by this form; only the operator forms have tested them
    // against the socket counts.
    source->connectOutput(output, destination, input);
    // Both ends are entered after the link is made, so neither is added if the connection is
    // refused.
    enterNode(source);
    enterNode(destination);
}

void ImageOperatorNetwork::connect(const std::shared_ptr<ImageOperator>& source, const char* output,
                                   const std::shared_ptr<ImageOperator>& destination, const char* input)
{
    const auto [o, k] = resolvedSockets(kOperatorLink, source.get(), output, destination.get(), input);
    linkOperators(source, o, destination, k);
}

void ImageOperatorNetwork::connect(const std::shared_ptr<ImageOperator>& source, unsigned output,
                                   const std::shared_ptr<ImageOperator>& destination, const char* input)
{
    const auto [o, k] = resolvedSockets(kOperatorLink, source.get(), output, destination.get(), input);
    linkOperators(source, o, destination, k);
}

void ImageOperatorNetwork::connect(const std::shared_ptr<ImageOperator>& source, const char* output,
                                   const std::shared_ptr<ImageOperator>& destination, unsigned input)
{
    const auto [o, k] = resolvedSockets(kOperatorLink, source.get(), output, destination.get(), input);
    linkOperators(source, o, destination, k);
}

void ImageOperatorNetwork::connect(const std::shared_ptr<ImageOperator>& source, unsigned output,
                                   const std::shared_ptr<ImageOperator>& destination, unsigned input)
{
    // The source socket is judged first. Output 1 of a source with a single output is refused as a
    // missing output even if the destination's input is wrong too.
    const auto [o, k] = resolvedSockets(kOperatorLink, source.get(), output, destination.get(), input);
    linkOperators(source, o, destination, k);
}

// ---- disconnectFromInputSocket

void ImageOperatorNetwork::disconnectFromInputSocket(unsigned networkInput,
                                                     const std::shared_ptr<ImageOperatorNetworkNode>& node,
                                                     unsigned nodeInput)
{
    wiringChanged = ModificationClock::tick();
    requirePointer(node, kDisconnectFromInputSocket);
    node->disconnectInput(boundaryNode, networkInput, nodeInput);
    // The operator stays while it has another link. With one input link and one output link it
    // survives this call and leaves the map when the output link goes as well.
    removeIfDisconnected(node);
}

void ImageOperatorNetwork::disconnectFromInputSocket(const char* networkInput, const std::shared_ptr<ImageOperator>& op,
                                                     const char* operatorInput)
{
    const auto [i, k] = resolvedSockets(kInputUnlink, this, networkInput, op.get(), operatorInput);
    unlinkInputSocket(i, op, k);
}

void ImageOperatorNetwork::disconnectFromInputSocket(const char* networkInput, const std::shared_ptr<ImageOperator>& op,
                                                     unsigned operatorInput)
{
    const auto [i, k] = resolvedSockets(kInputUnlink, this, networkInput, op.get(), operatorInput);
    unlinkInputSocket(i, op, k);
}

void ImageOperatorNetwork::disconnectFromInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op,
                                                     const char* operatorInput)
{
    const auto [i, k] = resolvedSockets(kInputUnlink, this, networkInput, op.get(), operatorInput);
    unlinkInputSocket(i, op, k);
}

void ImageOperatorNetwork::disconnectFromInputSocket(unsigned networkInput, const std::shared_ptr<ImageOperator>& op,
                                                     unsigned operatorInput)
{
    const auto [i, k] = resolvedSockets(kInputUnlink, this, networkInput, op.get(), operatorInput);
    unlinkInputSocket(i, op, k);
}

// ---- disconnectFromOutputSocket

void ImageOperatorNetwork::disconnectFromOutputSocket(unsigned networkOutput,
                                                      const std::shared_ptr<ImageOperatorNetworkNode>& node,
                                                      unsigned nodeOutput)
{
    wiringChanged = ModificationClock::tick();
    requirePointer(node, kDisconnectFromOutputSocket);
    // Takes the same source and destination order as connectToOutputSocket, since the boundary
    // node is the receiving end of a network output.
    node->disconnectOutput(nodeOutput, boundaryNode, networkOutput);
    removeIfDisconnected(node);
}

void ImageOperatorNetwork::disconnectFromOutputSocket(const char* networkOutput,
                                                      const std::shared_ptr<ImageOperator>& op,
                                                      const char* operatorOutput)
{
    const auto [j, k] = resolvedSockets(kOutputUnlink, this, networkOutput, op.get(), operatorOutput);
    unlinkOutputSocket(j, op, k);
}

void ImageOperatorNetwork::disconnectFromOutputSocket(const char* networkOutput,
                                                      const std::shared_ptr<ImageOperator>& op, unsigned operatorOutput)
{
    const auto [j, k] = resolvedSockets(kOutputUnlink, this, networkOutput, op.get(), operatorOutput);
    unlinkOutputSocket(j, op, k);
}

void ImageOperatorNetwork::disconnectFromOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op,
                                                      const char* operatorOutput)
{
    const auto [j, k] = resolvedSockets(kOutputUnlink, this, networkOutput, op.get(), operatorOutput);
    unlinkOutputSocket(j, op, k);
}

void ImageOperatorNetwork::disconnectFromOutputSocket(unsigned networkOutput, const std::shared_ptr<ImageOperator>& op,
                                                      unsigned operatorOutput)
{
    const auto [j, k] = resolvedSockets(kOutputUnlink, this, networkOutput, op.get(), operatorOutput);
    unlinkOutputSocket(j, op, k);
}

// ---- disconnect

void ImageOperatorNetwork::disconnect(const std::shared_ptr<ImageOperatorNetworkNode>& source, unsigned output,
                                      const std::shared_ptr<ImageOperatorNetworkNode>& destination, unsigned input)
{
    wiringChanged = ModificationClock::tick();
    requirePointer(source, kDisconnect);
    requirePointer(destination, kDisconnect);
    source->disconnectOutput(output, destination, input);
    // Either end may have lost its last link, so each is tested on its own. One operator can leave
    // the network while the other stays.
    removeIfDisconnected(source);
    removeIfDisconnected(destination);
}

void ImageOperatorNetwork::disconnect(const std::shared_ptr<ImageOperator>& op)
{
    wiringChanged = ModificationClock::tick();
    // A null operator is not in the map either, so this form reports it as a non-member and not as
    // a null pointer. The local pointer also keeps the node alive after its map entry is erased.
    const auto node = existingNodeOf(op);
    // The neighbours whose last link goes with this operator's leave the
    // network too, as they would when unlinked one by one.
    std::vector<std::shared_ptr<ImageOperatorNetworkNode>> neighbours;
    // The neighbours must be collected before the links are cut, because they are reached through
    // the connections. One linked several times is listed several times, which does no harm: once
    // it has left the map, the later calls find nothing.
    for (unsigned o = 0; o < node->getNumOutputs(); ++o) {
        if (const auto connection = node->getOutputConnection(o)) {
            for (unsigned d = 0; d < connection->getNumDestinations(); ++d) {
                neighbours.push_back(connection->getDestination(d, nullptr));
            }
        }
    }
    for (unsigned k = 0; k < node->getNumInputs(); ++k) {
        if (const auto connection = node->getInputConnection(k)) {
            // A connection refers to its source weakly, so the lock can give null; the loop at the
            // end passes over such entries.
            neighbours.push_back(connection->getSource(nullptr).lock());
        }
    }
    node->disconnectAll();
    if (!node->isDisconnected()) {
        fail(IONE_INTERNAL, "Internal data corruption in ProcessingEngine::ImageOperatorNetwork::disconnect");
    }
    operatorNodes.erase(op.get());
    // Taking out the middle of a chain of three whose ends have no other links removes all three
    // operators. A neighbour that is the boundary node is left alone because it has no operator.
    for (const auto& neighbour : neighbours) {
        if (neighbour) {
            removeIfDisconnected(neighbour);
        }
    }
}

void ImageOperatorNetwork::disconnect(const std::shared_ptr<ImageOperator>& source, const char* output,
                                      const std::shared_ptr<ImageOperator>& destination, const char* input)
{
    const auto [o, k] = resolvedSockets(kOperatorUnlink, source.get(), output, destination.get(), input);
    unlinkOperators(source, o, destination, k);
}

void ImageOperatorNetwork::disconnect(const std::shared_ptr<ImageOperator>& source, unsigned output,
                                      const std::shared_ptr<ImageOperator>& destination, const char* input)
{
    const auto [o, k] = resolvedSockets(kOperatorUnlink, source.get(), output, destination.get(), input);
    unlinkOperators(source, o, destination, k);
}

void ImageOperatorNetwork::disconnect(const std::shared_ptr<ImageOperator>& source, const char* output,
                                      const std::shared_ptr<ImageOperator>& destination, unsigned input)
{
    const auto [o, k] = resolvedSockets(kOperatorUnlink, source.get(), output, destination.get(), input);
    unlinkOperators(source, o, destination, k);
}

void ImageOperatorNetwork::disconnect(const std::shared_ptr<ImageOperator>& source, unsigned output,
                                      const std::shared_ptr<ImageOperator>& destination, unsigned input)
{
    const auto [o, k] = resolvedSockets(kOperatorUnlink, source.get(), output, destination.get(), input);
    unlinkOperators(source, o, destination, k);
}

// ---- Evaluation

ImageOperator& ImageOperatorNetwork::singleOperator() const
{
    // Found through network input 0, whose socket is the operator's input 0
    // as the constructor wires it; a network without inputs has none.
    const auto connection = boundaryNode->getOutputConnection(0);
    if (!connection) {
        throw ImageOperatorNetworkException(IONE_INCOMPLETE, kIncomplete);
    }
    // Meant for a network with one operator. If network input 0 feeds several inputs of that
    // operator, each destination leads to the same one, so the first will do. The reference is
    // valid only while the operator is kept alive elsewhere.
    return *connection->getDestination(0, nullptr)->getOperator();
}

// Hands the caller's images to the links at the network's edge: inputs to the boundary node's
// output connections, outputs to its input connections. Unlinked sockets are passed over, and a
// null array attaches null, which replaces an image left there before.
void ImageOperatorNetwork::attachImages(Image** inputs, Image** outputs)
{
    for (unsigned i = 0; i < getNumInputs(); ++i) {
        if (const auto connection = boundaryNode->getOutputConnection(i)) {
            connection->attachImage(inputs ? inputs[i] : nullptr);
        }
    }
    for (unsigned j = 0; j < getNumOutputs(); ++j) {
        if (const auto connection = boundaryNode->getInputConnection(j)) {
            connection->attachImage(outputs ? outputs[j] : nullptr);
        }
    }
}

void ImageOperatorNetwork::detachImages()
{
    // No connection keeps a caller's image past the call.
    for (unsigned i = 0; i < getNumInputs(); ++i) {
        if (const auto connection = boundaryNode->getOutputConnection(i)) {
            connection->attachImage(nullptr);
        }
    }
    // The caller's output images hang on the boundary node's input connections, so those are reset
    // here, with true where startEvaluationPass passes false.
    boundaryNode->resetInputConnections(true);
}

// Gives the pass a new number and resets the links. Each link ends at an input, so going through
// the input connections of the operators and then of the boundary node reaches the links between
// operators as well as those to the network outputs.
void ImageOperatorNetwork::startEvaluationPass()
{
    ++evaluationPass;
    for (const auto& entry : operatorNodes) {
        entry.second->resetInputConnections(false);
    }
    boundaryNode->resetInputConnections(false);
}

void ImageOperatorNetwork::evaluateInRun(int sourceX, int sourceY, int width, int height, int destX, int destY,
                                         Image** inputs, Image** outputs)
{
    // Remembers whether this call opened the run, so that only the opener ends it. Inside a run
    // begun by the caller, the run stays open for the next window.
    const bool opensRun = !progressiveRun;
    if (opensRun) {
        // The run's intermediate images are made like output image 0.
        Image* reference = getNumOutputs() > 0 ? outputs[0] : nullptr;
        if (!reference) {
            fail(IONE_INVALID_PARAMETERS, "Cannot process an operator network without an output image");
        }
        // The size and pixel format are those of the whole output image 0, and the window is the
        // destination rectangle, not the source one. The element type is float whatever the output
        // uses. This stands outside the try block because a run that failed to open must not be
        // ended.
        beginProgressiveProcess(reference, reference->getWidth(), reference->getHeight(), reference->getPixelFormat(),
                                PET_FLOAT, destX, destY, width, height);
    }
    try {
        // Attaching is inside the try block, so a failure halfway through still takes the attached
        // images off again.
        attachImages(inputs, outputs);
        boundaryNode->evaluateWindow(sourceX, sourceY, width, height, destX, destY);
    } catch (...) {
        if (opensRun) {
            endProgressiveProcess();
        }
        detachImages();
        throw;
    }
    if (opensRun) {
        endProgressiveProcess();
    }
    detachImages();
}

void ImageOperatorNetwork::processWindow(int sourceX, int sourceY, int width, int height, int destX, int destY,
                                         Image** inputs, Image** outputs)
{
    if (!isComplete()) {
        throw ImageOperatorNetworkException(IONE_INCOMPLETE, kIncomplete);
    }
    // Copied before the begin callback runs, so the callbacks work on arrays of their own and the
    // caller's arrays keep their entries.
    ImOpSocketArray<Image*> inputCopy(getNumInputs());
    ImOpSocketArray<Image*> outputCopy(getNumOutputs());
    copyImages(inputCopy, inputs);
    copyImages(outputCopy, outputs);
    if (getBeginProcessFunc()) {
        getBeginProcessFunc()(this, inputCopy.data(), outputCopy.data(), uniformParameterList(), getProcessUserData());
    }
    // A lone operator needs no intermediate images and gets the caller's own arrays. The
    // evaluation of several operators uses the copies the callbacks see.
    if (operatorNodes.size() == 1) {
        singleOperator().processWindow(sourceX, sourceY, width, height, destX, destY, inputs, outputs);
    } else {
        evaluateInRun(sourceX, sourceY, width, height, destX, destY, inputCopy.data(), outputCopy.data());
    }
    // Reached only on success: when processing throws, the end callback is not called.
    if (getEndProcessFunc()) {
        getEndProcessFunc()(this, inputCopy.data(), outputCopy.data(), uniformParameterList(), getProcessUserData());
    }
}

void ImageOperatorNetwork::processWindowChecked(int sourceX, int sourceY, int width, int height, int destX, int destY,
                                                Image** inputs, Image** outputs)
{
    // Tiled images need no further type check and take the unchecked path. A network without
    // inputs passes the first test, so its outputs alone decide.
    if (allTiled(inputs, getNumInputs()) && allTiled(outputs, getNumOutputs())) {
        processWindow(sourceX, sourceY, width, height, destX, destY, inputs, outputs);
        return;
    }
    if (!isComplete()) {
        throw ImageOperatorNetworkException(IONE_INCOMPLETE, kIncomplete);
    }
    ImOpSocketArray<Image*> inputCopy(getNumInputs());
    ImOpSocketArray<Image*> outputCopy(getNumOutputs());
    copyImages(inputCopy, inputs);
    copyImages(outputCopy, outputs);
    if (getBeginProcessFunc()) {
        getBeginProcessFunc()(this, inputCopy.data(), outputCopy.data(), uniformParameterList(), getProcessUserData());
    }
    if (operatorNodes.size() == 1) {
        singleOperator().processWindowChecked(sourceX, sourceY, width, height, destX, destY, inputs, outputs);
    } else {
        // Outside a run there is no intermediate image: the evaluation fails
        // before any operator runs.
        const bool inRun = progressiveRun;
        if (inRun) {
            attachImages(inputCopy.data(), outputCopy.data());
        }
        try {
            boundaryNode->evaluateWindow(sourceX, sourceY, width, height, destX, destY);
        } catch (...) {
            if (inRun) {
                detachImages();
            }
            throw;
        }
        if (inRun) {
            detachImages();
        }
    }
    if (getEndProcessFunc()) {
        getEndProcessFunc()(this, inputCopy.data(), outputCopy.data(), uniformParameterList(), getProcessUserData());
    }
}

void ImageOperatorNetwork::processWindowMip(int x, int y, int level, int width, int height, int destX, int destY,
                                            MipMappedImage** inputs, MipMappedImage** outputs, bool fast)
{
    ImOpSocketArray<Image*> inputCopy(getNumInputs());
    ImOpSocketArray<Image*> outputCopy(getNumOutputs());
    copyImages(inputCopy, inputs);
    copyImages(outputCopy, outputs);
    // Level 0 gives 1, level 1 gives 0.5 and level 3 gives 0.25. Only the callbacks get this
    // factor; the operator receives the level itself.
    const double scale = 1.0 / (level + 1);
    if (getBeginPreviewFunc()) {
        getBeginPreviewFunc()(this, inputCopy.data(), outputCopy.data(), scale, uniformParameterList(),
                              getPreviewUserData());
    }
    if (operatorNodes.size() == 1) {
        singleOperator().processWindowMip(x, y, level, width, height, destX, destY, inputs, outputs, fast);
    } else if (progressiveRun) {
        attachImages(inputCopy.data(), outputCopy.data());
        detachImages();
    }
    if (getEndPreviewFunc()) {
        getEndPreviewFunc()(this, inputCopy.data(), outputCopy.data(), scale, uniformParameterList(),
                            getPreviewUserData());
    }
}

void ImageOperatorNetwork::beginProgressiveProcess(Image* reference, unsigned imageWidth, unsigned imageHeight,
                                                   PixelFormat pixelFormat, PixelElementType elementType, int windowX,
                                                   int windowY, int windowWidth, int windowHeight)
{
    // Runs do not nest. A second begin is ignored along with its arguments, so the first reference
    // and window stay in force and a single end closes the run.
    if (progressiveRun) {
        return;
    }
    boundaryNode->beginProgressiveProcess(reference, imageWidth, imageHeight, pixelFormat, elementType, windowX,
                                          windowY, windowWidth, windowHeight);
    // Set only after the boundary node has begun. If that throws, the network still counts as
    // outside a run and a later begin starts afresh.
    progressiveRun = true;
}

void ImageOperatorNetwork::endProgressiveProcess()
{
    // An end without a run does nothing, so it may be called when it is not known whether a run is
    // open.
    if (!progressiveRun) {
        return;
    }
    boundaryNode->endProgressiveProcess();
    progressiveRun = false;
}
} // namespace ProcessingEngine
