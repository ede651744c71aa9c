/*
 * Checks how a network's graph is built and changed. A network starts around one operator with its
 * sockets wired straight through, and a boundary node stands for the outside world: its outputs
 * are the network's inputs, its inputs the network's outputs. Tests connect and disconnect by
 * index, name, operator or node, and compare describe() texts taken before and after to show that
 * a refused call left the graph alone. WiringFixture offers a partly wired graph with free and
 * occupied sockets. Weak pointers and use counts watch who owns connections and operators.
 */
#include "engine/operators/ImageOperatorNetwork.h"
#include "engine/operators/UniformParameter.h"
#include "engine/types/PPDataTypes.h"

#include "NetworkTestOperators.h"
#include "engine/operators/ImageOperatorNetworkConnection.h"
#include "engine/operators/ImageOperatorNetworkException.h"
#include "engine/operators/ImageOperatorNetworkNode.h"
#include "engine/types/DataTypeDescriptor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The wiring of operator networks: construction around one operator, the
// connect and disconnect families with their checks, fan-out, completeness
// and the refusal of cycles.

namespace
{
using namespace ProcessingEngine;
using NetworkTest::NetworkCallLog;
using NetworkTest::NetworkTestOperator;

const char* const kInvalidTitle = "Invalid input parameters were passed to an image operator network.";

std::shared_ptr<NetworkTestOperator> makeOperator(const char* name, unsigned numInputs, unsigned numOutputs,
                                                  NetworkCallLog* log,
                                                  std::shared_ptr<DataTypeDescriptor> inputType = nullptr)
{
    return std::make_shared<NetworkTestOperator>(name, numInputs, numOutputs, log, true, std::move(inputType));
}

/// Every link of the network as text: per node (the boundary as "net", then
/// the named operators that have a node), each output's destinations and
/// each input's source, then the number of operators and completeness. Two
/// equal texts mean an unchanged graph.
std::string describe(ImageOperatorNetwork& network,
                     const std::vector<std::pair<std::string, std::shared_ptr<ImageOperator>>>& operators)
{
    // Nodes are named by address. Starting the map and the list with the boundary keeps it first
    // in the text, and the order of the operators argument fixes the rest, so two calls with the
    // same list can be compared as strings.
    std::map<const ImageOperatorNetworkNode*, std::string> names{{network.getBoundaryNode().get(), "net"}};
    std::vector<std::shared_ptr<ImageOperatorNetworkNode>> nodes{network.getBoundaryNode()};
    for (const auto& [name, op] : operators) {
        // An operator without a node is left out of the text, so one that enters or leaves the
        // network changes the result.
        if (const auto node = network.findNode(op)) {
            names[node.get()] = name;
            nodes.push_back(node);
        }
    }
    const auto nameOf = [&](const ImageOperatorNetworkNode* node) {
        const auto found = names.find(node);
        return found == names.end() ? std::string("?") : found->second;
    };
    std::ostringstream text;
    for (const auto& node : nodes) {
        text << nameOf(node.get()) << ":";
        for (unsigned o = 0; o < node->getNumOutputs(); ++o) {
            text << " out" << o << "->";
            if (const auto connection = node->getOutputConnection(o)) {
                for (unsigned d = 0; d < connection->getNumDestinations(); ++d) {
                    unsigned input = 0;
                    // getDestination returns the node and writes the index of the input there
                    // through its pointer argument. The index is printed in the same expression
                    // that fills it, which relies on the left-to-right evaluation of the shift
                    // operators that C++17 guarantees.
                    text << nameOf(connection->getDestination(d, &input).get()) << ":" << input << ",";
                }
            }
        }
        for (unsigned k = 0; k < node->getNumInputs(); ++k) {
            text << " in" << k << "<-";
            if (const auto connection = node->getInputConnection(k)) {
                unsigned output = 0;
                // The connection refers back to its source weakly, so that node and connection do
                // not own each other. The locked pointer lives to the end of the statement, long
                // enough for the lookup.
                text << nameOf(connection->getSource(&output).lock().get()) << ":" << output;
            }
        }
        text << ";";
    }
    text << " operators=" << network.getNumOperators() << " complete=" << network.isComplete();
    return text.str();
}

TEST(ImageOperatorNetwork, WrapsAnOperatorWithItsSocketsWiredStraightThrough)
{
    NetworkCallLog log;
    const auto op = makeOperator("A", 2, 3, &log);
    // The first argument selects the side: 1 for an input, 2 for an output. The new names and
    // descriptors are set before the network is built, which takes them over for its own sockets.
    op->setSocketType(1, 1u, std::make_shared<DTDImage>(), "mask");
    op->setSocketType(2, 2u, std::make_shared<DTDImage>(), "alpha");
    ImageOperatorNetwork network(op);

    EXPECT_EQ(network.getNumInputs(), 2u);
    EXPECT_EQ(network.getNumOutputs(), 3u);
    const char* const inputNames[] = {"in0", "mask"};
    const char* const outputNames[] = {"out0", "out1", "alpha"};
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_EQ(network.getInputName(i), inputNames[i]);
        EXPECT_EQ(network.getInputDescriptor(i), op->getInputDescriptor(i));
    }
    for (unsigned j = 0; j < 3; ++j) {
        EXPECT_EQ(network.getOutputName(j), outputNames[j]);
        // Without this check two null descriptors would compare equal in the next line and hide an
        // untyped output.
        ASSERT_NE(network.getOutputDescriptor(j), nullptr) << "output " << j;
        EXPECT_EQ(network.getOutputDescriptor(j), op->getOutputDescriptor(j));
    }
    EXPECT_EQ(network.getNumOperators(), 1u);
    EXPECT_TRUE(network.isComplete());
    // In this text, out0->A:0 under net is network input 0 feeding input 0 of A, and in2<-A:2 is
    // network output 2 fed by output 2 of A.
    EXPECT_EQ(describe(network, {{"A", op}}), "net: out0->A:0, out1->A:1, in0<-A:0 in1<-A:1 in2<-A:2;"
                                              "A: out0->net:0, out1->net:1, out2->net:2, in0<-net:0 in1<-net:1;"
                                              " operators=1 complete=1");

    // The boundary node sees the network from the inside.
    const auto& boundary = network.getBoundaryNode();
    EXPECT_TRUE(boundary->isBoundary());
    EXPECT_EQ(boundary->getOperator(), nullptr);
    EXPECT_EQ(boundary->getNumOutputs(), 2u);
    EXPECT_EQ(boundary->getNumInputs(), 3u);
    EXPECT_EQ(boundary->getOutputName(1u), "mask");
    EXPECT_EQ(boundary->getInputName(2u), "alpha");
    EXPECT_EQ(boundary->getInputDescriptor("alpha"), op->getOutputDescriptor(2u));
    int inputs = -1;
    int outputs = -1;
    boundary->getNumSockets(&inputs, &outputs);
    EXPECT_EQ(inputs, 3);
    EXPECT_EQ(outputs, 2);
    EXPECT_TRUE(network.canUseImage(nullptr));
}

/// One input and two outputs; output 1 has no descriptor.
class UntypedSecondOutput : public ImageOperator
{
public:
    // Input 0 and output 0 are given a type. Output 1 stays without a descriptor, which is the
    // state the wrapping network must refuse.
    UntypedSecondOutput() : ImageOperator(1, 2, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
    {
        setSocketType(1, 0u, std::make_shared<DTDImage>(), "in0");
        setSocketType(2, 0u, std::make_shared<DTDImage>(), "out0");
    }
    bool canUseImage(Image*) override { return true; }
};

TEST(ImageOperatorNetwork, RefusesAMissingOperatorOrDescriptor)
{
    try {
        ImageOperatorNetwork network(nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.getKind(), ET_NULL_POINTER);
        EXPECT_EQ(e.getDetails(),
                  "A NULL pointer was passed toProcessingEngine::ImageOperatorNetwork::ImageOperatorNetwork");
    }

    // The failure comes after input 0 and output 0 are linked; those links
    // must not keep the operator alive in a loop of owners.
    const auto op = std::make_shared<UntypedSecondOutput>();
    NetworkTest::expectOperatorFailure(
        [&] { ImageOperatorNetwork network(op); },
        "Bad operator child-class. A NULL pointer was passed to ProcessingEngine::ImageOperator::setSocketType");
    // One owner is left, the local variable: the lambda captured it by reference, and the
    // half-built network has released its share. A loop between nodes and connections would leave
    // the count higher.
    EXPECT_EQ(op.use_count(), 1);
}

/// Network input 0 -> A (inputs in0, in1; in1 free) -> B (in0 fed by A; in1
/// of the base descriptor, free) -> network output 0; network input 1 is
/// unlinked. X and U (input of the base descriptor) are not in the network.
struct WiringFixture
{
    WiringFixture()
    {
        b->setSocketType(1, 1u, std::make_shared<DataTypeDescriptor>(), "in1");
        network = std::make_shared<ImageOperatorNetwork>(a);
        // The network starts with A on all its sockets. Output 0 is moved from A to B, and network
        // input 1 is unlinked last; A stays a member through in0. The graph is left incomplete,
        // with one free input on each operator.
        network->disconnectFromOutputSocket(0u, a, 0u);
        network->connect(a, 0u, b, 0u);
        network->connectToOutputSocket(0u, b, 0u);
        network->disconnectFromInputSocket(1u, a, 1u);
    }

    // The global qualifier is needed because this member hides the free function of the same name.
    // X and U are listed although they are outsiders, so that either of them would appear in the
    // text if a refused call had let it in.
    std::string describe() { return ::describe(*network, {{"A", a}, {"B", b}, {"X", outsider}, {"U", untyped}}); }
    std::shared_ptr<ImageOperatorNetworkNode> node(const std::shared_ptr<ImageOperator>& op)
    {
        return network->findNode(op);
    }

    NetworkCallLog log;
    std::shared_ptr<NetworkTestOperator> a = makeOperator("A", 2, 1, &log);
    std::shared_ptr<NetworkTestOperator> b = makeOperator("B", 2, 1, &log);
    std::shared_ptr<NetworkTestOperator> outsider = makeOperator("X", 1, 1, &log);
    std::shared_ptr<NetworkTestOperator> untyped =
        makeOperator("U", 1, 1, &log, std::make_shared<DataTypeDescriptor>());
    std::shared_ptr<ImageOperatorNetwork> network;
};

TEST(ImageOperatorNetwork, FixtureWiringIsAsDescribed)
{
    WiringFixture f;
    // An arrow with nothing behind it is a free socket: network input 1, in1 of A and in1 of B.
    // With those the network counts as incomplete.
    EXPECT_EQ(f.describe(), "net: out0->A:0, out1-> in0<-B:0;A: out0->B:0, in0<-net:0 in1<-;"
                            "B: out0->net:0, in0<-A:0 in1<-; operators=2 complete=0");
}

TEST(ImageOperatorNetwork, RefusesBadWiringWithoutChangingTheGraph)
{
    const char* const inUseTitle = "Cannot attach the image operators together because the input socket is in use.";
    const char* const typesTitle =
        "Cannot connect image operators together because the input and output sockets have different types";
    const char* const nullTitle = Exception::standardTitle(ET_NULL_POINTER);
    const char* const cycle =
        "Cannot connect these sockets because the connection would create a cycle in the operator network";
    const std::shared_ptr<ImageOperator> noOperator;
    const std::shared_ptr<ImageOperatorNetworkNode> noNode;

    // Node forms and operator forms report some of the same errors differently: the first let the
    // network exception through, the second give a plain Exception with the same title and
    // details. An occupied input, for example, gives code 3 through connect on nodes and kind
    // ET_UNKNOWN through an operator form.
    enum class Thrown
    {
        Network, // ImageOperatorNetworkException with this code
        Plain    // a plain Exception of this kind
    };
    struct Row
    {
        const char* name;
        std::function<void(WiringFixture&)> call;
        Thrown thrown;
        // Compared with getCode() for a network exception and with getKind() for a plain one,
        // depending on which handler catches it.
        int code;
        std::string title;
        std::string details;
    };
    // Some rows depend on the fixture's free sockets. The link closing a cycle goes from B to in1
    // of A, since A already feeds B; in1 is free, so the occupied-input check cannot answer first.
    // The row with the base type uses the free in1 of B for the same reason. A and B have inputs 0
    // and 1, so index 2 is the first one out of range.
    const Row rows[] = {
        {"network input name unknown", [](WiringFixture& f) { f.network->connectToInputSocket("nope", f.b, "in0"); },
         Thrown::Network, 2, kInvalidTitle, "Attempted to use a non-existant operator network input socket"},
        {"operator input index out of range", [](WiringFixture& f) { f.network->connectToInputSocket(1u, f.a, 2u); },
         Thrown::Network, 2, kInvalidTitle, "Attempted to use a non-existant operator input socket"},
        {"network output index out of range",
         [](WiringFixture& f) { f.network->connectToOutputSocket(1u, f.b, "out0"); }, Thrown::Network, 2, kInvalidTitle,
         "Attempted to use a non-existant operator network output socket"},
        {"operator output name unknown",
         [](WiringFixture& f) { f.network->connectToOutputSocket("out0", f.b, "nope"); }, Thrown::Network, 2,
         kInvalidTitle, "Attempted to use a non-existant operator output socket"},
        {"connect: source output name unknown", [](WiringFixture& f) { f.network->connect(f.a, "nope", f.b, "in1"); },
         Thrown::Network, 2, kInvalidTitle, "Attempted to use a non-existant operator output socket"},
        {"connect: destination input out of range", [](WiringFixture& f) { f.network->connect(f.a, 0u, f.b, 2u); },
         Thrown::Network, 2, kInvalidTitle, "Attempted to use a non-existant operator input socket"},
        {"disconnect from network input out of range",
         [](WiringFixture& f) { f.network->disconnectFromInputSocket(2u, f.a, 0u); }, Thrown::Network, 2, kInvalidTitle,
         "Attempted to use a non-existant operator network input socket"},
        {"disconnect from network output name unknown",
         [](WiringFixture& f) { f.network->disconnectFromOutputSocket("nope", f.b, 0u); }, Thrown::Network, 2,
         kInvalidTitle, "Attempted to disconnect a non-existant operator network output socket"},
        {"disconnect from network output: operator output out of range",
         [](WiringFixture& f) { f.network->disconnectFromOutputSocket(0u, f.b, 1u); }, Thrown::Network, 2,
         kInvalidTitle, "Attempted to disconnect a non-existant operator output socket"},
        {"disconnect from network output: operator not in the network",
         [](WiringFixture& f) { f.network->disconnectFromOutputSocket(0u, f.outsider, 0u); }, Thrown::Network, 2,
         kInvalidTitle, "The operator is not part of the operator network"},
        {"disconnect a pair with an operator not in the network",
         [](WiringFixture& f) { f.network->disconnect(f.a, 0u, f.outsider, "in0"); }, Thrown::Network, 2, kInvalidTitle,
         "The operator is not part of the operator network"},
        {"remove an operator not in the network", [](WiringFixture& f) { f.network->disconnect(f.outsider); },
         Thrown::Network, 2, kInvalidTitle, "The operator is not part of the operator network"},
        {"remove an empty operator", [&](WiringFixture& f) { f.network->disconnect(noOperator); }, Thrown::Network, 2,
         kInvalidTitle, "The operator is not part of the operator network"},
        {"null operator joined to a network input",
         [&](WiringFixture& f) { f.network->connectToInputSocket(1u, noOperator, 0u); }, Thrown::Plain, ET_NULL_POINTER,
         nullTitle, "A NULL pointer was passed toProcessingEngine::ImageOperatorNetwork::connectToInputSocket"},
        {"null destination operator", [&](WiringFixture& f) { f.network->connect(f.a, 0u, noOperator, 0u); },
         Thrown::Plain, ET_NULL_POINTER, nullTitle,
         "A NULL pointer was passed toProcessingEngine::ImageOperatorNetwork::connect"},
        {"null operator disconnected from a network output",
         [&](WiringFixture& f) { f.network->disconnectFromOutputSocket(0u, noOperator, 0u); }, Thrown::Plain,
         ET_NULL_POINTER, nullTitle,
         "A NULL pointer was passed toProcessingEngine::ImageOperatorNetwork::disconnectFromOutputSocket"},
        {"null node joined to a network output",
         [&](WiringFixture& f) { f.network->connectToOutputSocket(0u, noNode, 0u); }, Thrown::Plain, ET_NULL_POINTER,
         nullTitle, "A NULL pointer was passed toProcessingEngine::ImageOperatorNetwork::connectToOutputSocket"},
        {"node input in use", [](WiringFixture& f) { f.network->connect(f.node(f.a), 0u, f.node(f.b), 0u); },
         Thrown::Network, 3, inUseTitle, " Input socket 0is already in use"},
        {"operator input in use, through an operator form",
         [](WiringFixture& f) { f.network->connectToInputSocket(0u, f.b, 0u); }, Thrown::Plain, ET_UNKNOWN, inUseTitle,
         " Input socket 0is already in use"},
        {"image output to an input of the base type",
         [](WiringFixture& f) { f.network->connect(f.node(f.a), 0u, f.node(f.b), 1u); }, Thrown::Network, 1, typesTitle,
         "Image and (unknown) are incompatible"},
        {"incompatible operator outside the network, through an operator form",
         [](WiringFixture& f) { f.network->connect(f.b, 0u, f.untyped, "in0"); }, Thrown::Plain, ET_UNKNOWN, typesTitle,
         "Image and (unknown) are incompatible"},
        {"link closing a cycle", [](WiringFixture& f) { f.network->connect(f.node(f.b), 0u, f.node(f.a), 1u); },
         Thrown::Network, 2, kInvalidTitle, cycle},
        {"operator joined to itself, through an operator form",
         [](WiringFixture& f) { f.network->connect(f.a, "out0", f.a, "in1"); }, Thrown::Plain, ET_UNKNOWN,
         kInvalidTitle, cycle},
        {"the network as one of its own operators",
         [](WiringFixture& f) { f.network->connectToInputSocket(1u, f.network, 0u); }, Thrown::Network, 2,
         kInvalidTitle, "An operator network cannot be one of its own operators"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fixture for each row keeps a change made by one call from reaching the next row's
        // starting graph.
        WiringFixture f;
        const std::string before = f.describe();
        // The network exception is caught before Exception, its base class; in the other order the
        // general handler would take both, and the two kinds could not be told apart.
        try {
            row.call(f);
            ADD_FAILURE() << "no exception";
        } catch (const ImageOperatorNetworkException& e) {
            EXPECT_EQ(row.thrown, Thrown::Network) << "got a network exception";
            EXPECT_EQ(e.getCode(), row.code);
            EXPECT_EQ(e.getKind(), ET_UNKNOWN);
            EXPECT_EQ(e.getTitle(), row.title);
            EXPECT_EQ(e.hasDetails() ? e.getDetails() : std::string(), row.details);
        } catch (const Exception& e) {
            EXPECT_EQ(row.thrown, Thrown::Plain) << "got a plain exception";
            EXPECT_EQ(e.getKind(), row.code);
            EXPECT_EQ(e.getTitle(), row.title);
            EXPECT_EQ(e.getDetails(), row.details);
        }
        EXPECT_EQ(f.describe(), before);
    }
}

TEST(ImageOperatorNetwork, DisconnectingAnOutsiderFromANetworkInputChangesNothing)
{
    WiringFixture f;
    const std::string before = f.describe();
    // Unlike the output forms, which the table above expects to throw for an operator outside the
    // network, removing such an operator from a network input is accepted silently.
    f.network->disconnectFromInputSocket(0u, f.outsider, 0u);
    f.network->disconnectFromInputSocket("in0", f.untyped, "in0");
    EXPECT_EQ(f.describe(), before);
    EXPECT_EQ(f.network->findNode(f.outsider), nullptr);
}

TEST(ImageOperatorNetwork, CompletenessFollowsTheLinksOfTheNetworkSockets)
{
    NetworkCallLog log;
    const auto op = makeOperator("A", 1, 1, &log);
    ImageOperatorNetwork network(op);
    ASSERT_TRUE(network.isComplete());

    network.disconnectFromInputSocket(0u, op, "in0");
    EXPECT_FALSE(network.isComplete());
    EXPECT_EQ(network.getNumOperators(), 1u) << "the operator still feeds the network output";
    // Input 0 had a single destination, so its connection is dropped with it instead of staying
    // behind empty.
    EXPECT_EQ(network.getBoundaryNode()->getOutputConnection(0u), nullptr);

    network.connectToInputSocket("in0", op, 0u);
    EXPECT_TRUE(network.isComplete());

    // By now input and output are linked again. Removing one link leaves the operator a member
    // through the other, and removing both takes it out; index and name forms are mixed to cover
    // the overloads.
    network.disconnectFromOutputSocket("out0", op, "out0");
    EXPECT_FALSE(network.isComplete());
    network.disconnectFromInputSocket(0u, op, 0u);
    EXPECT_EQ(network.getNumOperators(), 0u) << "an operator without links leaves the network";
    // The network keeps its own sockets with no operators inside, so the same operator can be
    // linked in again, here output first.
    network.connectToOutputSocket(0u, op, "out0");
    network.connectToInputSocket(0u, op, "in0");
    EXPECT_TRUE(network.isComplete());
    EXPECT_EQ(network.getNumOperators(), 1u);
}

TEST(ImageOperatorNetwork, OneOutputFeedsSeveralInputsUntilTheLastIsRemoved)
{
    WiringFixture f;
    const auto c = makeOperator("C", 2, 1, &f.log);
    // A's output already feeds B in0; it now also feeds both inputs of C.
    f.network->connect(f.a, 0u, c, "in0");
    f.network->connect(f.a, "out0", c, 1u);
    const auto connection = f.node(f.a)->getOutputConnection(0u);
    ASSERT_NE(connection, nullptr);
    // B in0, C in0 and C in1 make 3 destinations on one shared connection; each input holds the
    // same connection object rather than one of its own.
    EXPECT_EQ(connection->getNumDestinations(), 3u);
    EXPECT_EQ(f.node(c)->getInputConnection(0u), connection);
    EXPECT_EQ(f.node(c)->getInputConnection(1u), connection);

    f.network->disconnect(f.a, 0u, c, 0u);
    EXPECT_EQ(f.node(c)->getInputConnection(0u), nullptr);
    EXPECT_EQ(f.node(c)->getInputConnection(1u), connection) << "the other input of the same node stays";
    // B keeps its place through network output 0, so its node can still be looked up below. The
    // destination count falls from 3 to 2 to 1 with the two removals.
    f.network->disconnect(f.a, "out0", f.b, "in0");
    EXPECT_EQ(f.node(f.b)->getInputConnection(0u), nullptr);
    EXPECT_EQ(f.node(f.a)->getOutputConnection(0u), connection);
    EXPECT_EQ(connection->getNumDestinations(), 1u);

    // A weak pointer does not add to the owners. After the last destination goes, the network must
    // have dropped the connection, so the local variable above is the one owner left.
    const std::weak_ptr<ImageOperatorNetworkConnection> watched = connection;
    const auto cNode = f.node(c);
    f.network->disconnect(f.a, 0u, c, "in1");
    EXPECT_EQ(f.node(f.a)->getOutputConnection(0u), nullptr);
    EXPECT_EQ(cNode->getInputConnection(1u), nullptr);
    EXPECT_EQ(f.network->findNode(c), nullptr) << "C has no link left";
    EXPECT_EQ(watched.use_count(), 1) << "only this test still holds the connection";
}

TEST(ImageOperatorNetwork, RefusesANetworkInputJoinedStraightToANetworkOutput)
{
    // The boundary node is both ends of such a wire; pulling the output would
    // evaluate the boundary node from itself without end.
    WiringFixture f;
    // Network output 0 is freed first, so that an occupied socket cannot be the reason for the
    // refusal. Network input 1, used below, is already free in the fixture, and B stays a member
    // through A.
    f.network->disconnectFromOutputSocket(0u, f.b, 0u);
    const std::string before = f.describe();
    const auto& boundary = f.network->getBoundaryNode();
    try {
        f.network->connect(boundary, 1u, boundary, 0u);
        ADD_FAILURE() << "no exception";
    } catch (const ImageOperatorNetworkException& e) {
        EXPECT_EQ(e.getCode(), IONE_INVALID_PARAMETERS);
    }
    EXPECT_EQ(f.describe(), before);
}

TEST(ImageOperatorNetwork, RemovingAnOperatorUnlinksEveryDestination)
{
    WiringFixture f;
    const auto c = makeOperator("C", 1, 1, &f.log);
    const auto d = makeOperator("D", 1, 1, &f.log);
    f.network->connect(f.a, 0u, c, 0u);
    f.network->connect(f.a, 0u, d, 0u);
    // Held weakly, since a strong pointer here would keep the connection alive and expired() could
    // not become true. The nodes are held strongly, because C and D leave the network and findNode
    // would no longer return them.
    std::weak_ptr<ImageOperatorNetworkConnection> fanOut = f.node(f.a)->getOutputConnection(0u);
    const auto bNode = f.node(f.b);
    const auto cNode = f.node(c);
    const auto dNode = f.node(d);

    // A has one connection coming in and one going out to B, C and D. Removing it has to clear
    // both ends of every link, or the other nodes would keep pointing at a connection of a
    // departed operator.
    f.network->disconnect(f.a);
    EXPECT_EQ(f.network->findNode(f.a), nullptr);
    EXPECT_TRUE(fanOut.expired());
    for (const auto& node : {bNode, cNode, dNode}) {
        EXPECT_EQ(node->getInputConnection(0u), nullptr);
    }
    EXPECT_EQ(f.network->getBoundaryNode()->getOutputConnection(0u), nullptr) << "network input 0 fed A";
    // C and D had no other link; B still feeds the network output.
    EXPECT_EQ(f.network->findNode(c), nullptr);
    EXPECT_EQ(f.network->findNode(d), nullptr);
    EXPECT_EQ(f.network->getNumOperators(), 1u);
}

/// A member operator with one float parameter, as a filter's matrix.
class ParameterisedOperator : public NetworkTestOperator
{
public:
    // Two inputs, so that a member already linked at in0 can gain and lose a second link at in1.
    // The test writes the gain through parameter index 0.
    explicit ParameterisedOperator(NetworkCallLog* log) : NetworkTestOperator("P", 2, 1, log, true, nullptr)
    {
        uniformParameterList().push_back(std::make_shared<UniformParameter>(1, "gain", PPDT_SCALAR, 1, PPET_FLOAT));
    }
};

TEST(ImageOperatorNetwork, LastChangeFollowsMemberParametersAndWiring)
{
    WiringFixture f;
    const auto member = std::make_shared<ParameterisedOperator>(&f.log);
    f.network->connect(f.a, 0u, member, 0u);
    const float gain = 1.5f;
    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool changes;
    };
    // The steps build on each other and must keep this order: the link is removed after it was
    // added, and the last step writes to an operator that the step before has taken out of the
    // network, so the write must no longer count.
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"a member's parameter written", [&] { member->getUniformParameter(0u)->setAll(&gain); }, true},
        {"a parameter of an operator outside the network",
         [&] {
             ParameterisedOperator outside(&f.log);
             outside.getUniformParameter(0u)->setAll(&gain);
         },
         false},
        {"a link added", [&] { f.network->connect(f.a, 0u, member, 1u); }, true},
        {"a link removed", [&] { f.network->disconnect(f.a, 0u, member, 1u); }, true},
        {"an operator removed", [&] { f.network->disconnect(member); }, true},
        {"the removed operator's parameter written", [&] { member->getUniformParameter(0u)->setAll(&gain); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Read anew before each step, so earlier changes do not count. Growth is required, not a
        // particular amount.
        const std::uint64_t before = f.network->getLastChange();
        step.change();
        EXPECT_EQ(f.network->getLastChange() > before, step.changes);
    }
}

TEST(ImageOperatorNetwork, NodeLinkLookupsRefuseMissingSockets)
{
    WiringFixture f;
    const auto node = f.node(f.b);
    // B has two inputs and one output, so 2 and 1 are the first indices past the end. The lambdas
    // capture node by reference, which is valid because it outlives the loop.
    for (const auto& lookup : std::vector<std::pair<std::function<void()>, std::string>>{
             {[&] { node->getInputConnection(2u); }, "Attempted to use a non-existant operator input socket"},
             {[&] { node->getOutputConnection(1u); }, "Attempted to use a non-existant operator output socket"}}) {
        try {
            lookup.first();
            ADD_FAILURE() << "no exception";
        } catch (const ImageOperatorNetworkException& e) {
            EXPECT_EQ(e.getCode(), IONE_INVALID_PARAMETERS);
            EXPECT_EQ(e.getDetails(), lookup.second);
        }
    }
}
} // namespace
